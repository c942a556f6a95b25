// The editor in a real Win32 window under a test host: sizes, pixels on screen,
// a pointer drag through the system's input queue, ticks and idle frames, and
// opening and closing without leaving GDI or window objects behind.

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mosswork-clap/entry.h"
#include "mosswork-clap/plugin.h"
#include "mosswork-host-native/testing/win32_fixtures.h"
#include "mosswork-host-native/win32/shell.h"
#include "mosswork/editor/overlay.h"
#include "product/faceplate/control_table.h"
#include "product/plugin/description.h"
#include "product/plugin/testing/recording_host.h"
#include "product/plugin/testing/tracing_shell.h"

namespace mosswork {
namespace {

using korvo::testing::OutputRecord;
using korvo::testing::RecordingHost;
using korvo::testing::TracingShell;
using korvo::testing::WindowTrace;
using win32::testing::pump_for;
using win32::testing::pump_until;
using win32::testing::send_key;
using win32::testing::send_mouse;
using namespace std::chrono_literals;

// The product's one CLAP entry. SetUp inits it before every test and TearDown deinits it, so every
// instance below is created between those two calls.
const clap_plugin_entry_t& plugin_entry() { return ProductEntry<korvo::product>::entry; }

// A snapshot of the GDI objects and windows that the test fixtures count as live. The leak tests
// take one before a loop and one after it and require both numbers to be unchanged.
struct GuiCounts {
  std::size_t gdi = 0;
  std::size_t windows = 0;
  static GuiCounts now() { return {win32::testing::live_gdi_objects(), win32::testing::live_windows()}; }
};

// One plug-in instance whose editor opens in windows of the Win32 shell, traced.
struct EditorInstance {
  // Receives the plugin's calls to the host; the tests read its resize_requests, flush_requests
  // and unregistered timer ids.
  RecordingHost host;
  const clap_plugin_t* plugin = nullptr;
  const clap_plugin_gui_t* gui = nullptr;
  const clap_plugin_params_t* params = nullptr;
  const clap_plugin_timer_support_t* timer = nullptr;
  // Shared with every TracingShell that the shell factory creates, so the presents, ticks, events
  // and prompt answers of each editor window land in one record the test can read.
  std::shared_ptr<WindowTrace> trace = std::make_shared<WindowTrace>();

  // Creates and inits the plugin through the entry's factory, fetches the GUI, params and
  // timer-support extensions, then replaces the window-shell factory. scale_source decides the
  // scale the Win32 shell reads for a window; the DPI test passes monitor_scale to steer it.
  explicit EditorInstance(win32::ScaleSource scale_source = &win32::window_scale) {
    const auto* factory =
        static_cast<const clap_plugin_factory_t*>(plugin_entry().get_factory(CLAP_PLUGIN_FACTORY_ID));
    plugin = factory->create_plugin(factory, &host.host, korvo::product.descriptor.id);
    EXPECT_TRUE(plugin->init(plugin));
    gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    timer = static_cast<const clap_plugin_timer_support_t*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
    // Each editor window gets a Win32Shell built from the optional scale it is handed plus
    // scale_source, wrapped in a TracingShell that writes to trace. The factory is installed here,
    // before any test opens the editor.
    main_thread_state(plugin)->window_shell = [trace = trace, scale_source](std::optional<double> scale) {
      return std::make_unique<TracingShell>(std::make_unique<win32::Win32Shell>(scale, scale_source), trace);
    };
  }
  // Destroying the plugin here also covers tests that leave the editor open.
  ~EditorInstance() { plugin->destroy(plugin); }

  // Creates an embedded (not floating) Win32 editor and parents it to `parent`; returns false if
  // either step is refused.
  bool open(HWND parent) {
    if (!gui->create(plugin, CLAP_WINDOW_API_WIN32, false)) return false;
    clap_window_t window{CLAP_WINDOW_API_WIN32, {parent}};
    return gui->set_parent(plugin, &window);
  }
  // The size the plugin reports to the host, as LONG so it compares directly with a RECT's right
  // and bottom.
  std::pair<LONG, LONG> size() const {
    std::uint32_t w = 0, h = 0;
    gui->get_size(plugin, &w, &h);
    return {static_cast<LONG>(w), static_cast<LONG>(h)};
  }
  // The gesture begins and ends a parameter flush hands the host.
  std::pair<int, int> flushed_gestures() {
    OutputRecord out;
    // No input list is passed, and begins and ends are counted wherever they fall in the output.
    params->flush(plugin, nullptr, &out.list);
    std::pair<int, int> counts{0, 0};
    for (std::size_t i = 0; i < out.events.size(); ++i) {
      counts.first += out.at(i).type == CLAP_EVENT_PARAM_GESTURE_BEGIN;
      counts.second += out.at(i).type == CLAP_EVENT_PARAM_GESTURE_END;
    }
    return counts;
  }
  // Reads the parameter's normalized value from the open editor's model. The borrow is
  // dereferenced without a check, so the editor must exist.
  float normalized(std::uint32_t param) {
    auto editor = main_thread_state(plugin)->editor->try_borrow();
    return (*editor)->model().normalized_value(param);
  }
};

// One top-level host window serves every test; at 2200x1250 it holds the editor even at zoom 2,
// which is 2120x1172.
class Win32Editor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { host_window = new win32::testing::TopLevelWindow(0, 0, 2200, 1250); }
  static void TearDownTestSuite() { delete host_window; }
  // Init per test pairs with the deinit in TearDown; the class-unregistering test deinits on its
  // own and inits again so that this pairing still holds.
  void SetUp() override { ASSERT_TRUE(plugin_entry().init("")); }
  void TearDown() override { plugin_entry().deinit(); }

  static HWND parent() { return host_window->handle(); }
  static HWND editor_window() { return GetWindow(parent(), GW_CHILD); }
  // The screen point of a design point in the open editor at `scale` device pixels per unit.
  static POINT on_screen(float x, float y, float scale, HWND editor = editor_window()) {
    // Design units are scaled, then floored to device pixels, before the client-to-screen
    // conversion. At scale 1.25 the design point (9, 575) becomes client pixel (11, 718).
    POINT p{static_cast<LONG>(std::floor(x * scale)), static_cast<LONG>(std::floor(y * scale))};
    ClientToScreen(editor, &p);
    return p;
  }
  static inline win32::testing::TopLevelWindow* host_window = nullptr;
};

// Reads what the screen shows, not the window's own surface, so the point must be on screen and
// not covered by another window.
COLORREF screen_pixel(POINT p) {
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return c;
}

// Controls on the faceplate's first page and the parameters they drive.
struct PageControl {
  DesignRect rect;
  std::uint32_t param;
};
// Both rects come from the faceplate's control table by control id; the numbers are the parameter
// ids those controls drive.
const PageControl attack_fader{korvo::control_table()[korvo::control_id("env1_attack_l1")].rect, 27};  // "L1 Env 1 Attack"
const PageControl detune_knob{korvo::control_table()[korvo::control_id("layer_detune_l1")].rect, 41};  // "L1 Layer Detune"


TEST_F(Win32Editor, ClientSizeIsTheFrameSizeAndTheScreenShowsTheFrame) {
  // For each zoom the size is set before opening. At 1.25, 1060x586 becomes lround(1325.0) x
  // lround(732.5) = 1325x733; at 2.0 it becomes 2120x1172.
  for (const float zoom : {1.0f, 1.25f, 2.0f}) {
    SCOPED_TRACE(zoom);
    EditorInstance instance;
    // Keeps a copy of the last rendered pixmap so its pixels can be compared with the screen.
    instance.trace->keep_last_frame = true;
    const auto [w, h] = std::pair{std::lround(1060 * zoom), std::lround(586 * zoom)};
    ASSERT_TRUE(instance.gui->set_size(instance.plugin, w, h));
    ASSERT_TRUE(instance.open(parent()));
    // Lets the window be shown and its first frame be rendered and presented.
    pump_for(100ms);
    RECT client{};
    ASSERT_TRUE(GetClientRect(editor_window(), &client));
    EXPECT_EQ(client.right, w);
    EXPECT_EQ(client.bottom, h);
    EXPECT_EQ(instance.size(), (std::pair<LONG, LONG>{w, h}));
    ASSERT_FALSE(instance.trace->presents.empty());
    // The first present of a new window must cover the whole frame.
    EXPECT_TRUE(instance.trace->presents.front().whole);

    // The screen shows the frame: pixels on the backdrop, inside a fader and on the corner label.
    ASSERT_TRUE(instance.trace->last_frame.has_value());
    const raster::Pixmap& frame = *instance.trace->last_frame;
    const PageControl& slider = attack_fader;
    // Four design points: the backdrop, near the top and near the bottom of the attack fader, and
    // the corner label 11 units above the bottom edge.
    const std::pair<float, float> points[] = {{20.0f, 20.0f},
                                              {slider.rect.x + slider.rect.width / 2, slider.rect.y + 10.0f},
                                              {slider.rect.x + slider.rect.width / 2, slider.rect.y + slider.rect.height - 3.0f},
                                              {9.0f, 586.0f - 11.0f}};
    for (const auto& [x, y] : points) {
      // For these non-negative values truncation equals on_screen's floor, so the frame and the
      // screen are sampled at the same device pixel.
      const auto px = static_cast<std::uint32_t>(x * zoom), py = static_cast<std::uint32_t>(y * zoom);
      const raster::PremultipliedColorU8 c = frame.pixel(px, py);
      EXPECT_EQ(screen_pixel(on_screen(x, y, zoom)), RGB(c.r, c.g, c.b)) << "at " << x << ", " << y;
    }
    // Destroyed inside the loop so that the next zoom's editor is again the host window's only
    // child.
    instance.gui->destroy(instance.plugin);
  }
}

// The monitor under the host's window, as the editor reads it.
double g_monitor_scale = 1.0;
// Ignores the window and returns the global, so the test can move the "monitor" by assignment.
double monitor_scale(HWND) { return g_monitor_scale; }

TEST_F(Win32Editor, ADpiChangeAfterTheParentMovedRescalesUnlessTheHostGaveAScale) {
  struct Case {
    const char* name;
    std::optional<double> host_scale;
    double monitor_at_open;
    std::pair<LONG, LONG> before, after;
    bool host_asked_to_resize;  // its size, read before opening, was in another scale
  };
  const Case cases[] = {
      {"system scale", std::nullopt, 1.0, {1060, 586}, {1590, 879}, true},
      {"opened on the 144 dpi monitor", std::nullopt, 1.5, {1590, 879}, {1590, 879}, true},
      {"host scale 1.25", 1.25, 1.0, {1325, 733}, {1325, 733}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the instance exists, so the editor's first scale is read from the opening
    // monitor.
    g_monitor_scale = c.monitor_at_open;
    EditorInstance instance(&monitor_scale);
    instance.trace->keep_last_frame = true;
    if (c.host_scale) {
      // Given before open, so the first window is built at the host's scale.
      ASSERT_TRUE(instance.gui->set_scale(instance.plugin, *c.host_scale));
    }
    ASSERT_TRUE(instance.open(parent()));
    pump_for(50ms);
    const auto client = [] {
      RECT r{};
      GetClientRect(editor_window(), &r);
      return std::pair<LONG, LONG>{r.right, r.bottom};
    };
    // Dereferences last_frame without a check; it relies on keep_last_frame and on a frame having
    // been rendered by the pump above.
    const auto frame = [&] {
      return std::pair<LONG, LONG>{static_cast<LONG>(instance.trace->last_frame->width()),
                                   static_cast<LONG>(instance.trace->last_frame->height())};
    };
    ASSERT_EQ(client(), c.before);
    ASSERT_EQ(frame(), c.before);

    g_monitor_scale = 1.5;  // the host's window moved to a 144 dpi monitor
    // The present count before the change, so the first present after it can be indexed directly.
    const std::size_t presents = instance.trace->presents.size();
    // Sent synchronously to the editor window alone. No real monitor changes; only the value
    // monitor_scale returns does.
    SendMessageW(editor_window(), WM_DPICHANGED_AFTERPARENT, 0, 0);
    pump_for(80ms);
    EXPECT_EQ(client(), c.after);
    EXPECT_EQ(frame(), c.after) << "the frame the view renders follows the window";
    // Only a resize must bring a new present, and that present must cover the whole frame.
    if (c.after != c.before) {
      ASSERT_GT(instance.trace->presents.size(), presents);
      EXPECT_TRUE(instance.trace->presents[presents].whole);
    }
    // The host reads the size the window now has, and the next host tick asks it to resize
    // its own window to match, once.
    EXPECT_EQ(instance.size(), c.after);
    // Two ticks with a single expected request show that the request is made once, not on every
    // tick.
    instance.timer->on_timer(instance.plugin, 0);
    instance.timer->on_timer(instance.plugin, 0);
    using Requests = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // The host-scale case expects no request at all.
    const Requests expected = c.host_asked_to_resize ? Requests{{static_cast<std::uint32_t>(c.after.first),
                                                                  static_cast<std::uint32_t>(c.after.second)}}
                                                     : Requests{};
    EXPECT_EQ(instance.host.resize_requests, expected);
    instance.gui->destroy(instance.plugin);
  }
}

// 1325x733 is the 1060x586 design at 1.25, the zoom used to compute the screen points below.
TEST_F(Win32Editor, APointerDragChangesTheParameterAsTheHostSeesItWithOneGesture) {
  constexpr float zoom = 1.25f;
  EditorInstance instance;
  ASSERT_TRUE(instance.gui->set_size(instance.plugin, 1325, 733));
  ASSERT_TRUE(instance.open(parent()));
  pump_for(100ms);
  const PageControl& knob = detune_knob;
  const float before = instance.normalized(knob.param);
  const float x = knob.rect.x + knob.rect.width / 2, y = knob.rect.y + knob.rect.height / 2;
  // The pointer moves without a button first, so the press lands on a position the editor has
  // already seen.
  send_mouse(on_screen(x, y, zoom), 0);
  pump_for(30ms);
  send_mouse(on_screen(x, y, zoom), MOUSEEVENTF_LEFTDOWN);
  pump_for(30ms);
  const std::size_t presents_before_drag = instance.trace->presents.size();
  // Twelve moves of 8 design units upward, 96 units in total and 10 device pixels each at 1.25.
  // The value must rise by more than 0.2.
  for (int step = 1; step <= 12; ++step) {
    send_mouse(on_screen(x, y - 8.0f * step, zoom), 0);
    pump_for(20ms);
  }
  // The release lands outside the editor: the capture still ends the gesture there.
  send_mouse(on_screen(x, y - 96.0f, zoom), 0);
  pump_for(20ms);
  // x 1200 is 1500 device pixels, past the editor's 1325-pixel width but still inside the host
  // window.
  send_mouse(on_screen(1200.0f, y - 96.0f, zoom), 0);
  pump_for(20ms);
  send_mouse(on_screen(1200.0f, y - 96.0f, zoom), MOUSEEVENTF_LEFTUP);
  pump_for(60ms);
  EXPECT_GT(instance.normalized(knob.param), before + 0.2f);

  // What a drag frame costs the editor (events, render, present), reported as a figure.
  std::vector<double> work = instance.trace->input_frame_work_ms;
  ASSERT_GE(work.size(), 5u);
  std::sort(work.begin(), work.end());
  // work.size() / 2 is the upper median for an even count, for example index 6 of 12. Values are
  // recorded as whole microseconds.
  RecordProperty("drag_frame_median_us", static_cast<int>(work[work.size() / 2] * 1000));
  RecordProperty("drag_frame_max_us", static_cast<int>(work.back() * 1000));
  std::printf("drag frame at zoom 1.25: median %.3f ms, max %.3f ms over %zu frames\n", work[work.size() / 2],
              work.back(), work.size());
  // Only the median is bounded; the maximum is only reported.
  EXPECT_LT(work[work.size() / 2], 8.0);

  // One host tick after the drag must produce exactly one flush request.
  instance.timer->on_timer(instance.plugin, 7);
  EXPECT_EQ(instance.host.flush_requests, 1);
  OutputRecord out;
  instance.params->flush(instance.plugin, nullptr, &out.list);
  // At least a begin, one value and an end.
  ASSERT_GE(out.events.size(), 3u);
  int begins = 0, ends = 0;
  for (std::size_t i = 0; i < out.events.size(); ++i) {
    begins += out.at(i).type == CLAP_EVENT_PARAM_GESTURE_BEGIN;
    ends += out.at(i).type == CLAP_EVENT_PARAM_GESTURE_END;
    // Every value event must carry the knob's parameter, so the release far away must not reach
    // another control.
    if (out.at(i).type == CLAP_EVENT_PARAM_VALUE) {
      EXPECT_EQ(reinterpret_cast<const clap_event_param_value_t&>(out.at(i)).param_id, knob.param);
    }
  }
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  // The begin opens the flushed batch and the end closes it.
  EXPECT_EQ(out.at(0).type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(out.at(out.events.size() - 1).type, CLAP_EVENT_PARAM_GESTURE_END);

  // The drag's frames present the knob (and what else shows its value), not the whole frame
  // (one whole present is allowed: the system may expose the window meanwhile).
  const std::vector<korvo::testing::WindowTrace::Present> drag_presents(
      instance.trace->presents.begin() + static_cast<std::ptrdiff_t>(presents_before_drag), instance.trace->presents.end());
  ASSERT_GE(drag_presents.size(), 3u);
  std::size_t whole = 0, with_knob = 0;
  for (const auto& p : drag_presents) {
    whole += p.whole;
    // A partial present counts only if one of its rects is exactly the knob's rect in device
    // pixels at this zoom.
    with_knob += !p.whole && std::find(p.rects.begin(), p.rects.end(), to_pixel_rect(knob.rect, zoom)) != p.rects.end();
  }
  EXPECT_LE(whole, 1u);
  // At most one present may lack the knob, which is the one whole present allowed above.
  EXPECT_GE(with_knob, drag_presents.size() - 1);
}

TEST_F(Win32Editor, TheWindowTimerRunsEvery16MsAndAnIdleEditorPresentsNothing) {
  EditorInstance instance;
  ASSERT_TRUE(instance.open(parent()));
  // 150 ms lets the opening frames finish before the idle period begins.
  pump_for(150ms);
  const std::size_t presents = instance.trace->presents.size();
  const std::size_t first_tick = instance.trace->ticks.size();
  // At a 16 ms interval, 600 ms holds about 37 ticks; at least 20 are required.
  pump_for(600ms);
  EXPECT_EQ(instance.trace->presents.size(), presents) << "frames while idle";
  const std::vector<double> ticks(instance.trace->ticks.begin() + static_cast<std::ptrdiff_t>(first_tick),
                                  instance.trace->ticks.end());
  ASSERT_GE(ticks.size(), 20u);
  // The window timer's deliveries; the 8 ms guard between accepted ticks is the window's own
  // rule, tested with the headless shell's exact clock.
  const double mean = (ticks.back() - ticks.front()) / static_cast<double>(ticks.size() - 1);
  // The mean interval is the span divided by the number of gaps: 21 ticks over 320 ms give 16 ms.
  EXPECT_GE(mean, 12.0);
  EXPECT_LE(mean, 24.0);
}

TEST_F(Win32Editor, ALostMouseCaptureEndsTheDragAsFocusLost) {
  EditorInstance instance;
  ASSERT_TRUE(instance.open(parent()));
  pump_for(50ms);
  const PageControl& slider = attack_fader;
  const float x = slider.rect.x + slider.rect.width / 2, y = slider.rect.y + slider.rect.height / 2;
  // Points are computed at one device pixel per design unit.
  send_mouse(on_screen(x, y, 1.0f), 0);
  pump_for(20ms);
  send_mouse(on_screen(x, y, 1.0f), MOUSEEVENTF_LEFTDOWN);
  pump_for(20ms);
  send_mouse(on_screen(x, y - 30.0f, 1.0f), 0);
  pump_for(20ms);
  // The press must have given the editor window the mouse capture; the test stops here if it did
  // not.
  ASSERT_EQ(GetCapture(), editor_window());
  SetCapture(parent());  // the host takes the mouse mid-drag
  pump_for(20ms);
  // With the capture on the host window, this release goes there, so the editor never receives its
  // own button-up.
  send_mouse(on_screen(x, y - 30.0f, 1.0f), MOUSEEVENTF_LEFTUP);
  // Frees the host's capture so that later tests start with no window holding the mouse.
  ReleaseCapture();
  pump_for(30ms);

  bool focus_lost = false;
  // The editor's shell must have received an Unfocused event for the lost capture.
  for (const auto& [event, answer] : instance.trace->events) focus_lost |= std::holds_alternative<shell::Unfocused>(event);
  EXPECT_TRUE(focus_lost);
  instance.timer->on_timer(instance.plugin, 7);
  // The gesture is still closed with one begin and one end, although the editor saw no button-up.
  EXPECT_EQ(instance.flushed_gestures(), (std::pair{1, 1}));
}

// Records the key messages the host's window receives.
std::vector<UINT> g_host_keys;
// The host window's own procedure, kept both to chain to and to restore.
WNDPROC g_host_proc = nullptr;
// Records key-down and character messages, then hands every message to the saved procedure so the
// host window keeps working.
LRESULT CALLBACK recording_host_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_KEYDOWN || m == WM_CHAR) g_host_keys.push_back(m);
  return CallWindowProcW(g_host_proc, w, m, wp, lp);
}


TEST_F(Win32Editor, KeysTheEditorDoesNotUseGoOnToTheHost) {
  EditorInstance instance;
  ASSERT_TRUE(instance.open(parent()));
  pump_for(50ms);
  send_mouse(on_screen(20.0f, 20.0f, 1.0f), MOUSEEVENTF_LEFTDOWN);  // a click gives the editor the focus
  send_mouse(on_screen(20.0f, 20.0f, 1.0f), MOUSEEVENTF_LEFTUP);
  // Waits until focus has reached the editor window before any key is sent.
  ASSERT_TRUE(pump_until([] { return GetFocus() == editor_window(); }));
  g_host_keys.clear();
  // The subclass goes in only after focus has moved, so only the key that follows is recorded.
  g_host_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(parent(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&recording_host_proc)));
  send_key('A');
  pump_for(50ms);
  // Restored at once, before the checks, so the suite's window has its own procedure back for the
  // tests that follow.
  SetWindowLongPtrW(parent(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_host_proc));
  // The host window receiving both the key-down and its translated character shows that the editor
  // passed the key on.
  EXPECT_THAT(g_host_keys, ::testing::ElementsAre(WM_KEYDOWN, WM_CHAR));
  bool ignored = false;
  for (const auto& [event, answer] : instance.trace->events) {
    // The last key-down of "a" in the trace decides the result; it must have been answered as
    // ignored.
    if (const auto* key = std::get_if<shell::KeyChanged>(&event); key && key->key == "a" && key->down) {
      ignored = answer == EventAnswer::ignored;
    }
  }
  EXPECT_TRUE(ignored);
}

TEST_F(Win32Editor, DroppedFilesReachTheEditorWithTheirPlace) {
  EditorInstance instance;
  ASSERT_TRUE(instance.open(parent()));
  pump_for(30ms);
  // Two wide paths, each ended by a null, plus one more null that ends the list.
  const std::wstring paths = std::wstring(L"C:\\presets\\Bright Pad.preset") + L'\0' +
                             L"C:\\presets\\Gr\u00fc\u00dfe.preset" + L'\0' + L'\0';
  // GHND gives movable, zeroed memory. The path list follows the header directly, so pFiles is
  // sizeof(DROPFILES); fNC stays zero, which makes pt a client point.
  HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + paths.size() * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = {150, 75};
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), paths.data(), paths.size() * sizeof(wchar_t));
  GlobalUnlock(block);
  // Posted, so the editor handles it inside pump_for as it would a real drop.
  PostMessageW(editor_window(), WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
  pump_for(50ms);
  const shell::Dropped* dropped = nullptr;
  for (const auto& [event, answer] : instance.trace->events) {
    // Keeps the last Dropped event.
    if (const auto* d = std::get_if<shell::Dropped>(&event)) dropped = d;
  }
  ASSERT_NE(dropped, nullptr);
  ASSERT_TRUE(dropped->files.has_value());
  // The names arrive as UTF-8. The expected literal is split after its escapes so the following
  // "e" is not read as another hex digit.
  EXPECT_THAT(*dropped->files, ::testing::ElementsAre("C:\\presets\\Bright Pad.preset",
                                                      "C:\\presets\\Gr\xc3\xbc\xc3\x9f" "e.preset"));
  // The drop point arrives unchanged as the event's position.
  EXPECT_EQ(dropped->position.x, 150.0);
  EXPECT_EQ(dropped->position.y, 75.0);
}

TEST_F(Win32Editor, TheLastEntryDeinitUnregistersTheWindowClasses) {
  {
    // Scoped, so the instance and its editor are destroyed before the class is looked up.
    EditorInstance instance;
    ASSERT_TRUE(instance.open(parent()));
    pump_for(20ms);
  }
  WNDCLASSEXW info{sizeof(info)};
  HINSTANCE module = nullptr;
  // Finds the module that holds the entry's code without adding a reference; the editor's window
  // class is looked up in that module.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&plugin_entry), &module);
  // The class is registered while the entry is initialized and gone after deinit.
  EXPECT_TRUE(GetClassInfoExW(module, win32::editor_class_name().c_str(), &info));
  plugin_entry().deinit();
  EXPECT_FALSE(GetClassInfoExW(module, win32::editor_class_name().c_str(), &info));
  ASSERT_TRUE(plugin_entry().init(""));  // for TearDown
}

// The host destroys its window under the open editor at an awkward moment: the editor
// window, its timers and the prompt go with it, the drag's gesture is closed, the prompt
// answers once, and nothing is left behind.
TEST_F(Win32Editor, TheHostWindowClosingUnderTheEditorLeavesNothingBehind) {
  enum class Moment { idle, dragging, prompt_open };
  // Each call builds its own instance and its own 1200x700 host window. An ASSERT that fails
  // inside returns from this lambda only, so the remaining moments still run.
  const auto close_host_window_at = [](Moment moment) {
    EditorInstance instance;
    auto host = std::make_unique<win32::testing::TopLevelWindow>(0, 0, 1200, 700);
    ASSERT_TRUE(instance.open(host->handle()));
    // Taken now because the editor is a child of this local window, not of the suite's, and the
    // handle is needed after the host window is gone.
    HWND editor = GetWindow(host->handle(), GW_CHILD);
    pump_for(50ms);
    PromptSlot slot;  // stands in for the text field that asked
    if (moment == Moment::dragging) {
      const float x = detune_knob.rect.x + detune_knob.rect.width / 2, y = detune_knob.rect.y + detune_knob.rect.height / 2;
      // Points are computed against this editor, since on_screen's default looks at the suite's
      // window.
      send_mouse(on_screen(x, y, 1.0f, editor), 0);
      pump_for(20ms);
      send_mouse(on_screen(x, y, 1.0f, editor), MOUSEEVENTF_LEFTDOWN);
      pump_for(20ms);
      send_mouse(on_screen(x, y - 40.0f, 1.0f, editor), 0);
      pump_for(30ms);
      ASSERT_EQ(GetCapture(), editor);
    } else if (moment == Moment::prompt_open) {
      // Borrows the editor state to ask its window services for a prompt; the returned slot is
      // where the answer lands.
      auto state = main_thread_state(instance.plugin)->editor->try_borrow();
      ASSERT_TRUE(state);
      const auto services = (*state)->window_services();
      ASSERT_TRUE(services && services->prompt_host);
      slot = services->prompt_host("Preset name", "Init");
      ASSERT_TRUE(slot);
      // The borrow is released before any message is pumped.
      state.reset();
      pump_for(30ms);
    }
    host.reset();  // DestroyWindow on the host's window
    // The button is released after the host window is gone, so the system's button state does not
    // stay down into later cases; the point lies on the suite's window.
    if (moment == Moment::dragging) send_mouse(on_screen(0.0f, 0.0f, 1.0f, parent()), MOUSEEVENTF_LEFTUP);
    pump_for(30ms);
    // The tick count once the window is gone; neither the host's tick nor 80 ms of messages may
    // add to it.
    const std::size_t ticks = instance.trace->ticks.size();
    instance.timer->on_timer(instance.plugin, 7);  // the host's timer may still fire before it learns
    pump_for(80ms);
    EXPECT_EQ(instance.trace->ticks.size(), ticks) << "a window timer outlived its window";
    if (moment == Moment::prompt_open) {
      // The prompt is answered exactly once, with no text, and the slot holds an answer whose text
      // is empty.
      EXPECT_EQ(instance.trace->prompt_answers, std::vector<std::optional<std::string>>{std::nullopt});
      auto held = slot->try_borrow();
      ASSERT_TRUE(held);
      ASSERT_TRUE((*held)->answer.has_value());
      EXPECT_FALSE((*held)->answer->text.has_value());
    }
    if (moment == Moment::dragging) {
      EXPECT_EQ(instance.flushed_gestures(), (std::pair{1, 1}));
    }
    instance.gui->destroy(instance.plugin);
    // In every moment, destroying the GUI unregisters the host timer with id 7 exactly once.
    EXPECT_EQ(instance.host.unregistered, std::vector<clap_id>{7});
  };
  const Moment moments[] = {Moment::idle, Moment::dragging, Moment::prompt_open};
  for (const Moment moment : moments) close_host_window_at(moment);  // warm-up: classes, cursors, caches
  pump_for(30ms);
  // Counted after the warm-up; three more closings, one per moment, must end at the same counts.
  const GuiCounts start = GuiCounts::now();
  for (const Moment moment : moments) {
    SCOPED_TRACE(static_cast<int>(moment));
    close_host_window_at(moment);
  }
  pump_for(30ms);
  const GuiCounts end = GuiCounts::now();
  EXPECT_EQ(end.gdi, start.gdi);
  EXPECT_EQ(end.windows, start.windows);
}

// Two editors of two instances open at once, then closed.
void open_two_and_close(EditorInstance& instance, HWND parent, std::size_t windows_before) {
  EditorInstance other;
  ASSERT_TRUE(instance.open(parent));
  ASSERT_TRUE(other.open(parent));
  pump_for(50ms);
  EXPECT_EQ(win32::testing::live_windows(), windows_before + 2);
  other.gui->destroy(other.plugin);
  instance.gui->destroy(instance.plugin);
}

TEST_F(Win32Editor, OpeningAndClosingLeavesNoWindowsOrGdiObjects) {
  {
    // Warm-up: the window class, cursors and the system's device-context cache settle.
    EditorInstance warm;
    open_two_and_close(warm, parent(), win32::testing::live_windows());
  }
  pump_for(30ms);
  const GuiCounts start = GuiCounts::now();
  // Checks that GDI objects are counted at all, so the equal counts below mean something.
  ASSERT_GT(start.gdi, 0u);
  EditorInstance instance;
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(instance.open(parent()));
    // Messages are pumped only on cycles 0, 50, 100 and 150; every other cycle opens and destroys
    // with nothing pumped in between.
    pump_for(i % 50 == 0 ? 20ms : 0ms);
    instance.gui->destroy(instance.plugin);
  }
  // Ends with two editors open at once, counted against the starting window count.
  open_two_and_close(instance, parent(), start.windows);
  pump_for(30ms);
  // No editor child may be left on the suite's window.
  EXPECT_EQ(GetWindow(parent(), GW_CHILD), nullptr);
  const GuiCounts end = GuiCounts::now();
  EXPECT_EQ(end.gdi, start.gdi);
  EXPECT_EQ(end.windows, start.windows);
}

}  // namespace
}  // namespace mosswork
