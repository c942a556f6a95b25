// An instance seen from inside: the editor cell while busy, edits waiting, and the host timer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "mosswork-clap/entry.h"
#include "mosswork-clap/plugin.h"
#include "mosswork-host-native/headless/headless_shell.h"
#include "mosswork-host-native/preset_dialogs.h"
#include "product/faceplate/control_table.h"
#include "product/params/param_table.h"
#include "product/plugin/description.h"
#include "product/plugin/testing/recording_host.h"

namespace mosswork {
namespace {

using ::testing::ElementsAre;
using korvo::testing::OutputRecord;
using korvo::testing::RecordingHost;

// A fader on the faceplate's first page and the parameter it drives ("L1 Env 1 Attack").
struct PageFader {
  DesignRect rect;
  std::uint32_t param;
};
// The rect is read from the product's control table, so clicks follow the faceplate layout; param
// 27 must agree with how that control is bound.
const PageFader attack_fader{korvo::control_table()[korvo::control_id("env1_attack_l1")].rect, 27};

const clap_plugin_entry_t& plugin_entry() { return ProductEntry<korvo::product>::entry; }
const char* const plugin_id = korvo::product.descriptor.id;

// Each test gets a fresh plug-in over its own RecordingHost, initialised but neither activated nor
// processing. The main-thread state and the params, state and timer extensions are already
// fetched.
class Instance : public ::testing::Test {
 protected:
  void SetUp() override {
    // Paired with deinit in TearDown, so every test starts from an initialised entry.
    ASSERT_TRUE(plugin_entry().init(""));
    const auto* factory =
        static_cast<const clap_plugin_factory_t*>(plugin_entry().get_factory(CLAP_PLUGIN_FACTORY_ID));
    plugin_ = factory->create_plugin(factory, &host_.host, plugin_id);
    ASSERT_NE(plugin_, nullptr);
    ASSERT_TRUE(plugin_->init(plugin_));
    main_ = main_thread_state(plugin_);
    ASSERT_NE(main_, nullptr);
    params_ = static_cast<const clap_plugin_params_t*>(plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
    state_ = static_cast<const clap_plugin_state_t*>(plugin_->get_extension(plugin_, CLAP_EXT_STATE));
    timer_ = static_cast<const clap_plugin_timer_support_t*>(plugin_->get_extension(plugin_, CLAP_EXT_TIMER_SUPPORT));
  }
  void TearDown() override {
    // A test that destroys the plug-in itself sets plugin_ to null, so it is not destroyed twice.
    if (plugin_ != nullptr) plugin_->destroy(plugin_);
    plugin_entry().deinit();
  }

  // A GUI gesture on one parameter, flushed to the bridge as the editor would.
  void gui_edit(std::uint32_t index, float value) {
    auto editor = main_->editor->try_borrow();
    ASSERT_TRUE(editor.has_value());
    // Edits through a gui-origin handle are bracketed by begin and end. flush hands them to the
    // bridge, where the timer tick and params flush later find them.
    ModelHandle gui = (*editor)->model().handle(Origin::gui);
    gui.begin_gesture(index);
    gui.set_value(index, value);
    gui.end_gesture(index);
    (*editor)->flush();
  }

  std::vector<std::uint8_t> save() {
    std::vector<std::uint8_t> bytes;
    clap_ostream_t stream{};
    stream.ctx = &bytes;
    // Every write is taken whole and reported as fully written.
    stream.write = [](const clap_ostream_t* s, const void* data, std::uint64_t size) -> std::int64_t {
      auto* out = static_cast<std::vector<std::uint8_t>*>(s->ctx);
      out->insert(out->end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
      return static_cast<std::int64_t>(size);
    };
    EXPECT_TRUE(state_->save(plugin_, &stream));
    return bytes;
  }

  bool load(const std::vector<std::uint8_t>& bytes) {
    struct Source {
      const std::vector<std::uint8_t>* bytes;
      std::size_t at = 0;
    } source{&bytes};
    clap_istream_t stream{};
    stream.ctx = &source;
    stream.read = [](const clap_istream_t* s, void* data, std::uint64_t size) -> std::int64_t {
      auto* src = static_cast<Source*>(s->ctx);
      // Reads stop at the end of the vector and return 0 once everything has been consumed.
      const std::size_t n = std::min<std::size_t>(size, src->bytes->size() - src->at);
      std::memcpy(data, src->bytes->data() + src->at, n);
      src->at += n;
      return static_cast<std::int64_t>(n);
    };
    return state_->load(plugin_, &stream);
  }

  RecordingHost host_;
  const clap_plugin_t* plugin_ = nullptr;
  MainThreadState* main_ = nullptr;
  const clap_plugin_params_t* params_ = nullptr;
  const clap_plugin_state_t* state_ = nullptr;
  const clap_plugin_timer_support_t* timer_ = nullptr;
};

TEST_F(Instance, TheEditorHasTheProductAndTheServicesOfTheDescription) {
  auto editor = main_->editor->try_borrow();
  ASSERT_TRUE(editor && (*editor)->product);
  EXPECT_EQ((*editor)->product->name, "korvo-7b");
  EXPECT_EQ((*editor)->product->version, "0.1.4");
  const CommandTargets& targets = (*editor)->targets;
  EXPECT_TRUE(targets.step && targets.save && targets.save_as && targets.init && targets.random &&
              targets.import_text)
      << "the preset actions";
  EXPECT_TRUE(targets.open_browser) << "the preset browser";
  EXPECT_TRUE(targets.open_dropdown) << "the dropdown list";
}

// While the test holds the editor cell, every main-thread path that needs it must give up at once
// instead of blocking.
TEST_F(Instance, ABusyEditorStateRefusesWithoutWaitingAndChangesNothing) {
  const std::vector<std::uint8_t> fresh = save();
  // Parameter 19 is set to 440 so the saved states before and after the edit differ.
  gui_edit(19, 440.0f);
  const std::vector<std::uint8_t> edited = save();
  {
    auto held = main_->editor->try_borrow();
    ASSERT_TRUE(held.has_value());
    double value = 0.0;
    // get_value is refused while the editor is borrowed.
    EXPECT_FALSE(params_->get_value(plugin_, 19, &value));
    std::vector<std::uint8_t> ignored;
    clap_ostream_t stream{};
    // This writer accepts everything, so a failed save can only come from the busy editor.
    stream.write = [](const clap_ostream_t*, const void*, std::uint64_t size) -> std::int64_t {
      return static_cast<std::int64_t>(size);
    };
    EXPECT_FALSE(state_->save(plugin_, &stream));
    // Loading the fresh state is refused; the final comparison shows the edited state stayed in
    // place.
    EXPECT_FALSE(load(fresh));
    timer_->on_timer(plugin_, 7);  // skipped, never waits
    EXPECT_EQ(host_.flush_requests, 0);
  }
  // Exactly two busy messages are logged across all the refused calls.
  EXPECT_THAT(host_.log_texts, ElementsAre("editor state is busy", "editor state is busy"));
  // Saving after the borrow ends gives the edited state, so none of the refused calls changed
  // anything.
  EXPECT_EQ(save(), edited);
}

TEST_F(Instance, EditsWaitingAskForOneFlushOnlyWhileNotProcessing) {
  gui_edit(4, 0.5f);
  // 7 is the id RecordingHost hands out for every timer. A tick with an edit waiting asks the host
  // for one flush.
  timer_->on_timer(plugin_, 7);
  EXPECT_EQ(host_.flush_requests, 1);
  // A second tick with nothing new waiting asks for nothing.
  timer_->on_timer(plugin_, 7);
  EXPECT_EQ(host_.flush_requests, 1) << "the flag was taken";

  // The inactive flush hands the edit to the host: gesture begin, value, gesture end.
  OutputRecord out;
  params_->flush(plugin_, nullptr, &out.list);
  ASSERT_EQ(out.events.size(), 3u);
  EXPECT_EQ(out.at(0).type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  // The sizes are those of clap_event_param_gesture_t (20 bytes) and clap_event_param_value_t (56
  // bytes).
  EXPECT_EQ(out.at(0).size, 20u);
  EXPECT_EQ(out.at(1).type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(out.at(1).size, 56u);
  const auto& value = reinterpret_cast<const clap_event_param_value_t&>(out.at(1));
  EXPECT_EQ(value.param_id, 4u);
  EXPECT_EQ(value.value, 0.5);
  EXPECT_EQ(out.at(2).type, CLAP_EVENT_PARAM_GESTURE_END);
  EXPECT_EQ(out.at(2).size, 20u);

  // While processing the next process call carries the edits: the flag is cleared, nothing is asked.
  ASSERT_TRUE(plugin_->activate(plugin_, 48000.0, 1, 512));
  ASSERT_TRUE(plugin_->start_processing(plugin_));
  gui_edit(4, 0.25f);
  timer_->on_timer(plugin_, 7);
  EXPECT_EQ(host_.flush_requests, 1);
  plugin_->stop_processing(plugin_);
  // Stopping processing does not bring the cleared flag back, so no flush is asked for.
  timer_->on_timer(plugin_, 7);
  EXPECT_EQ(host_.flush_requests, 1);
  plugin_->deactivate(plugin_);
}

TEST_F(Instance, AnEditWaitingAtActivationComesOutOfTheFirstProcessCall) {
  // The edit is made before activation, while the Link is still held on the main thread.
  gui_edit(19, 2000.0f);
  ASSERT_TRUE(plugin_->activate(plugin_, 48000.0, 1, 512));
  EXPECT_FALSE(main_->link.has_value()) << "the Link moved to the processor";
  ASSERT_TRUE(plugin_->start_processing(plugin_));
  std::vector<float> left(64), right(64);
  float* channels[2] = {left.data(), right.data()};
  // Only output buffers and an output event list are given, with no input events or transport.
  clap_audio_buffer_t output{};
  output.data32 = channels;
  output.channel_count = 2;
  OutputRecord out;
  clap_process_t process{};
  process.frames_count = 64;
  process.audio_outputs = &output;
  process.audio_outputs_count = 1;
  process.out_events = &out.list;
  EXPECT_EQ(plugin_->process(plugin_, &process), CLAP_PROCESS_CONTINUE);
  plugin_->stop_processing(plugin_);
  // Begin, value and end: the edit waiting at activation comes out of this call's output events.
  ASSERT_EQ(out.events.size(), 3u);
  EXPECT_EQ(out.at(1).type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(reinterpret_cast<const clap_event_param_value_t&>(out.at(1)).value, 2000.0);
  plugin_->deactivate(plugin_);
  ASSERT_TRUE(main_->link.has_value()) << "deactivate brings the Link back";
  // After deactivation, the Link's audio side holds the value 2000 that the process call applied.
  EXPECT_EQ(main_->link->audio().current_value(19), 2000.0f);
}

TEST_F(Instance, DestroyUnregistersAHostTimerStillRegistered) {
  // A timer registered by hand with id 7, which destroy must unregister.
  main_->host_timer = HostTimer{&host_.timers, &host_.host, 7};
  ASSERT_TRUE(plugin_->activate(plugin_, 48000.0, 1, 512));  // destroy also deactivates first
  plugin_->destroy(plugin_);
  plugin_ = nullptr;
  EXPECT_THAT(host_.unregistered, ElementsAre(7u));
}

// The editor seen through clap.gui, in windows of the headless shell (any parent handle
// opens one, the system scale is 1 unless the host gives its own).
class Editor : public Instance {
 protected:
  // The window shell is swapped in before gui create, so every window the editor opens is headless
  // and shares dialogs_.
  void SetUp() override {
    Instance::SetUp();
    gui_ = static_cast<const clap_plugin_gui_t*>(plugin_->get_extension(plugin_, CLAP_EXT_GUI));
    main_->window_shell = [this](std::optional<double> host_scale) -> std::unique_ptr<WindowShell> {
      // Only a window that opens becomes the one the test drives.
      struct Recording final : WindowShell {
        headless::HeadlessShell shell;
        std::shared_ptr<headless::HeadlessWindow>* last;
        Recording(double scale, std::shared_ptr<FileDialogFacility> dialogs,
                  std::shared_ptr<headless::HeadlessWindow>* last)
            : shell(scale, 0.0, std::move(dialogs)), last(last) {}
        std::expected<std::shared_ptr<ShellWindow>, std::string> open_child(NativeHandle parent,
                                                                           const OpenOptions& options,
                                                                           const WindowBuilder& builder) override {
          auto opened = shell.open_child(parent, options, builder);
          // Only successful opens replace window_, so after a failed reopen it still points at the
          // old window.
          if (opened) *last = shell.last_window();
          return opened;
        }
      };
      // Without a host scale, the system scale of 1 is used.
      return std::make_unique<Recording>(host_scale.value_or(1.0), dialogs_, &window_);
    };
    ASSERT_TRUE(gui_->create(plugin_, CLAP_WINDOW_API_WIN32, false));
  }

  bool open() {
    clap_window_t parent{CLAP_WINDOW_API_WIN32, {reinterpret_cast<void*>(std::uintptr_t{0x1234})}};
    return gui_->set_parent(plugin_, &parent);
  }
  std::pair<std::uint32_t, std::uint32_t> size() {
    std::uint32_t w = 0, h = 0;
    EXPECT_TRUE(gui_->get_size(plugin_, &w, &h));
    return {w, h};
  }
  std::pair<std::uint32_t, std::uint32_t> window_size() const {
    // The physical size of the last window that opened, compared with what get_size tells the
    // host.
    return {window_->info().physical_width, window_->info().physical_height};
  }

  // The services the editor uses now, as Import, Export, paste and text prompts reach them.
  std::shared_ptr<const WindowServices> services() {
    auto editor = main_->editor->try_borrow();
    // Null while the editor is borrowed elsewhere.
    return editor ? (*editor)->window_services() : nullptr;
  }

  // File dialogs that only record which window parents them.
  struct RecordedDialogs final : FileDialogFacility {
    std::vector<std::uintptr_t> parents;
    std::unique_ptr<PendingFileDialog> start(const FileDialogRequest& request) override {
      parents.push_back(request.parent.value);
      // Returning no pending dialog means nothing is ever shown; only the parent handle is kept.
      return nullptr;
    }
  };

  const clap_plugin_gui_t* gui_ = nullptr;
  std::shared_ptr<RecordedDialogs> dialogs_ = std::make_shared<RecordedDialogs>();
  std::shared_ptr<headless::HeadlessWindow> window_;
};

// Import, Export and paste reach the open window: the one a new scale opened, or the
// old one still open when the new scale could not be taken.
TEST_F(Editor, TheEditorUsesTheServicesOfTheWindowThatIsOpen) {
  ASSERT_TRUE(open());
  const std::shared_ptr<headless::HeadlessWindow> first = window_;
  // The new scale closes the first window and opens another, which window_ now names.
  ASSERT_TRUE(gui_->set_scale(plugin_, 2.0));
  ASSERT_FALSE(first->is_open());
  // The clipboard is set on the new window, so reading "pasted" shows that the services follow it.
  window_->set_clipboard("pasted");
  std::shared_ptr<const WindowServices> in_use = services();
  ASSERT_TRUE(in_use && in_use->preset_io && in_use->clipboard);
  in_use->preset_io->import_file();
  // The import dialog is parented by the new window's handle.
  EXPECT_THAT(dialogs_->parents, ElementsAre(window_->handle().value));
  EXPECT_EQ(in_use->clipboard(), "pasted");
}

TEST_F(Editor, AScaleTheEditorCannotTakeLeavesItWhollyAtTheOldOne) {
  ASSERT_TRUE(open());
  const std::shared_ptr<headless::HeadlessWindow> first = window_;
  first->set_clipboard("pasted");
  const auto told = size();
  // A frame 40 times the faceplate is more than the editor draws: the new window fails to open.
  EXPECT_FALSE(gui_->set_scale(plugin_, 40.0));
  // window_ still names the first window, because a failed open does not replace it.
  ASSERT_EQ(window_, first);
  EXPECT_TRUE(first->is_open());
  // The size told to the host is unchanged.
  EXPECT_EQ(size(), told);
  EXPECT_EQ(window_size(), told);
  // The host fits its window to the size it is told; the zoom stays.
  ASSERT_TRUE(gui_->set_size(plugin_, told.first, told.second));
  EXPECT_EQ(window_size(), told);

  std::shared_ptr<const WindowServices> in_use = services();
  ASSERT_TRUE(in_use && in_use->preset_io && in_use->clipboard);
  EXPECT_EQ(in_use->clipboard(), "pasted");
  in_use->preset_io->export_file("A.preset", "name = A\n", {});
  EXPECT_THAT(dialogs_->parents, ElementsAre(first->handle().value));

  // A click on the fader lands on the fader.
  const DesignRect& fader = attack_fader.rect;
  // Aims at the fader's horizontal centre, three quarters of the way down, then drags up 30 units.
  const double x = fader.x + fader.width / 2, y = fader.y + fader.height * 0.75;
  first->feed(shell::PointerMoved{{x, y}, {}});
  first->feed(shell::ButtonPressed{});
  first->feed(shell::PointerMoved{{x, y - 30.0}, {}});
  first->feed(shell::ButtonReleased{});
  // The tick turns the waiting edit into a flush request before params flush collects it.
  timer_->on_timer(plugin_, 7);
  OutputRecord out;
  params_->flush(plugin_, nullptr, &out.list);
  ASSERT_GE(out.events.size(), 3u);
  // The gesture begins on the fader's parameter, so input still maps onto the faceplate at the old
  // scale.
  EXPECT_EQ(reinterpret_cast<const clap_event_param_gesture_t&>(out.at(0)).param_id, attack_fader.param);

  // A scale it can take still opens the editor again.
  EXPECT_TRUE(gui_->set_scale(plugin_, 2.0));
  // The successful rescale replaces the old window.
  EXPECT_FALSE(first->is_open());
  EXPECT_EQ(window_size(), size());
}

TEST_F(Editor, TheWindowHasTheSizeTheHostIsToldAtEveryZoomAndScale) {
  ASSERT_TRUE(gui_->set_scale(plugin_, 1.5));
  ASSERT_TRUE(open());
  EXPECT_EQ(window_size(), size());
  // At scale 1.5 the 1060 by 586 faceplate becomes 1590 by 879 (586 x 1.5 = 879).
  EXPECT_EQ(size(), (std::pair<std::uint32_t, std::uint32_t>{1590, 879}));
  ASSERT_TRUE(gui_->set_size(plugin_, 3180, 1758));  // zoom 2
  // Advancing 20 ms lets the window deliver a frame, so the capture reflects the new size.
  window_->advance(20.0);
  EXPECT_EQ(window_size(), size());
  // The capture width shows the editor draws at the full new size, not just that the window was
  // resized.
  EXPECT_EQ(window_->capture()->width(), 3180u);
  // A single host timer, registered with a 16 ms period, serves the whole run.
  EXPECT_THAT(host_.timer_periods, ElementsAre(16u));
}

TEST_F(Editor, ANewHostScaleWhileOpenRescalesTheWindow) {
  ASSERT_TRUE(open());
  // At scale 1 the window is the faceplate's own 1060 by 586.
  EXPECT_EQ(window_size(), (std::pair<std::uint32_t, std::uint32_t>{1060, 586}));
  ASSERT_TRUE(gui_->set_scale(plugin_, 2.0));
  EXPECT_EQ(window_size(), size());
  // Scale 2 doubles both dimensions.
  EXPECT_EQ(size(), (std::pair<std::uint32_t, std::uint32_t>{2120, 1172}));
  EXPECT_THAT(host_.timer_periods, ElementsAre(16u));
}

TEST_F(Editor, OpeningAgainReplacesTheWindowAndKeepsOneHostTimer) {
  ASSERT_TRUE(open());
  const std::shared_ptr<headless::HeadlessWindow> first = window_;
  // A second set_parent closes the first window and opens a new one without registering another
  // timer.
  ASSERT_TRUE(open());
  EXPECT_FALSE(first->is_open());
  EXPECT_TRUE(window_->is_open());
  EXPECT_THAT(host_.timer_periods, ElementsAre(16u));
  gui_->destroy(plugin_);
  EXPECT_FALSE(window_->is_open());
  // Destroying the gui unregisters the one timer, id 7.
  EXPECT_THAT(host_.unregistered, ElementsAre(7u));
}

TEST_F(Editor, ADragOnASliderReachesTheHostAsOneGesture) {
  ASSERT_TRUE(open());
  const PageFader& slider = attack_fader;
  // Starts at the horizontal centre, three quarters of the way down, then drags up 6 units per
  // step for 10 steps, 60 units in all.
  const double x = slider.rect.x + slider.rect.width / 2, y = slider.rect.y + slider.rect.height * 0.75;
  window_->feed(shell::PointerMoved{{x, y}, {}});
  window_->feed(shell::ButtonPressed{});
  for (int step = 1; step <= 10; ++step) window_->feed(shell::PointerMoved{{x, y - 6.0 * step}, {}});
  window_->feed(shell::ButtonReleased{});
  timer_->on_timer(plugin_, 7);
  EXPECT_EQ(host_.flush_requests, 1);
  OutputRecord out;
  params_->flush(plugin_, nullptr, &out.list);
  ASSERT_GE(out.events.size(), 3u);
  EXPECT_EQ(out.at(0).type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(out.at(out.events.size() - 1).type, CLAP_EVENT_PARAM_GESTURE_END);
  // Every event between the two ends is a value for the fader's parameter.
  for (std::size_t i = 1; i + 1 < out.events.size(); ++i) {
    ASSERT_EQ(out.at(i).type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ(reinterpret_cast<const clap_event_param_value_t&>(out.at(i)).param_id, slider.param);
  }
  double value = 0.0;
  ASSERT_TRUE(params_->get_value(plugin_, slider.param, &value));
  // The last value, in the second-to-last event, equals the plug-in's current value.
  EXPECT_EQ(reinterpret_cast<const clap_event_param_value_t&>(out.at(out.events.size() - 2)).value, value);
}

TEST_F(Editor, ClosingMidDragEndsTheGesture) {
  ASSERT_TRUE(open());
  const PageFader& slider = attack_fader;
  // Presses near the fader's left edge, 60 units down, drags 40 up, then destroys the gui with the
  // button still held.
  const double x = slider.rect.x + 5, y = slider.rect.y + 60;
  window_->feed(shell::PointerMoved{{x, y}, {}});
  window_->feed(shell::ButtonPressed{});
  window_->feed(shell::PointerMoved{{x, y - 40}, {}});
  gui_->destroy(plugin_);
  OutputRecord out;
  params_->flush(plugin_, nullptr, &out.list);
  ASSERT_GE(out.events.size(), 2u);
  // The gesture is still ended, so the host never sees one left open.
  EXPECT_EQ(out.at(out.events.size() - 1).type, CLAP_EVENT_PARAM_GESTURE_END);
  EXPECT_EQ(host_.flush_requests, 1);  // destroy asks for the flush itself
}

TEST_F(Editor, AStoredZoomThatDiffersAsksTheHostToResizeTheOpenEditor) {
  // The saved state now carries zoom 2, at 2120 by 1172.
  ASSERT_TRUE(gui_->set_size(plugin_, 2120, 1172));  // zoom 2
  const std::vector<std::uint8_t> zoom2 = save();
  // The editor opens back at zoom 1, so loading zoom2 differs from the open editor.
  ASSERT_TRUE(gui_->set_size(plugin_, 1060, 586));
  ASSERT_TRUE(open());
  ASSERT_TRUE(load(zoom2));
  // Loading asks the host exactly once to resize to the stored size.
  EXPECT_THAT(host_.resize_requests, ElementsAre(std::pair<std::uint32_t, std::uint32_t>{2120, 1172}));
  EXPECT_EQ(window_size(), size());
}

TEST_F(Editor, TheDropdownCommandOpensTheOptionListAndAChoiceReachesTheHost) {
  ASSERT_TRUE(open());
  const std::span<const ParamSpec> table = korvo::param_table();
  // The parameter index is its position in the table, while the event's param_id is compared with
  // the spec's own id.
  const auto shape = std::ranges::find(table, std::string("L1 LFO 1 Shape"), &ParamSpec::name);
  ASSERT_NE(shape, table.end());
  const auto param = static_cast<std::uint32_t>(shape - table.begin());
  const ControlId knob = korvo::control_id("lfo1_shape_l1");
  {
    auto editor = main_->editor->try_borrow();
    ASSERT_TRUE(editor);
    (*editor)->model().handle(Origin::gui).queue_command(
        {.code = static_cast<std::uint8_t>(EditorCommand::dropdown), .arg = static_cast<std::uint16_t>(knob),
         .param = param});
  }
  window_->feed(shell::PointerMoved{{5.0, 5.0}, {}});  // the next input runs the queued command
  // The list opens below the knob, 18-pixel rows after a 3-pixel margin: the third row is "Saw+".
  const DesignRect at = korvo::control_table()[knob].rect;
  // Below the knob's rect there is a 2-pixel gap, then the 3-pixel margin and two full rows;
  // adding 9, half a row, lands mid-row.
  const double x = at.x + 10.0, y = at.y + at.height + 2.0 + 3.0 + 18.0 * 2 + 9.0;
  window_->feed(shell::PointerMoved{{x, y}, {}});
  window_->feed(shell::ButtonPressed{});
  window_->feed(shell::ButtonReleased{});

  OutputRecord out;
  params_->flush(plugin_, nullptr, &out.list);
  ASSERT_EQ(out.events.size(), 3u);
  EXPECT_EQ(out.at(0).type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  ASSERT_EQ(out.at(1).type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(out.at(2).type, CLAP_EVENT_PARAM_GESTURE_END);
  const auto& value = reinterpret_cast<const clap_event_param_value_t&>(out.at(1));
  EXPECT_EQ(value.param_id, shape->id);
  // The third option has index 2, which is the value the host receives.
  EXPECT_EQ(value.value, 2.0);
}

TEST_F(Editor, AHostWindowWithoutAHandleIsRefused) {
  clap_window_t none{CLAP_WINDOW_API_WIN32, {nullptr}};
  // A null handle is refused before any window or timer is made, and the reason is logged.
  EXPECT_FALSE(gui_->set_parent(plugin_, &none));
  EXPECT_THAT(host_.log_texts, ElementsAre("host window has no usable handle"));
  EXPECT_TRUE(host_.timer_periods.empty());
}

#if defined(_WIN32)
void set_appdata(const wchar_t* value) { SetEnvironmentVariableW(L"APPDATA", value); }
#else
// A null value removes the variable; any other value overwrites it.
void set_appdata(const char* value) {
  if (value == nullptr) {
    unsetenv("APPDATA");
  } else {
    setenv("APPDATA", value, 1);
  }
}
#endif

// Makes and destroys a separate instance, so each call reads the store root as set up by init
// under the current APPDATA. nullopt means the store has no folder.
std::optional<std::filesystem::path> store_root_after_init() {
  RecordingHost host;
  const auto* factory = static_cast<const clap_plugin_factory_t*>(plugin_entry().get_factory(CLAP_PLUGIN_FACTORY_ID));
  const clap_plugin_t* plugin = factory->create_plugin(factory, &host.host, plugin_id);
  EXPECT_TRUE(plugin->init(plugin));
  std::optional<std::filesystem::path> root;
  {
    auto editor = main_thread_state(plugin)->editor->try_borrow();
    // Both borrows are released before the plug-in is destroyed.
    auto store = (*editor)->preset_store()->try_borrow();
    root = (**store)->root();
  }
  plugin->destroy(plugin);
  return root;
}

TEST(PresetStore, TheUserFolderComesFromAnAbsoluteAppData) {
  // The entry is initialised once for the whole test, while each store_root_after_init makes its
  // own instance.
  ASSERT_TRUE(plugin_entry().init(""));
#if defined(_WIN32)
  const wchar_t* absolute = L"C:\\Users\\J\u00f6rg\\AppData\\Roaming";
  // Unset, empty and relative values are unusable, and on Windows so is a rooted path without a
  // drive.
  const wchar_t* unusable[] = {nullptr, L"", L"relative\\dir", L"\\no-drive"};
#else
  const char* absolute = "/home/j\xC3\xB6rg/.config";
  const char* unusable[] = {nullptr, "", "relative/dir"};
#endif
  set_appdata(absolute);
  // An absolute value gets the vendor folder, product folder and Presets appended.
  EXPECT_EQ(store_root_after_init(),
            std::filesystem::path(absolute) / "Tarvik Labs" / "korvo-7b" / "Presets");
  for (const auto* value : unusable) {
    set_appdata(value);
    EXPECT_EQ(store_root_after_init(), std::nullopt) << "an unusable APPDATA means the store lives in memory";
  }
  // APPDATA is left removed afterwards, whatever it was before the test.
  set_appdata(nullptr);
  plugin_entry().deinit();
}

}  // namespace
}  // namespace mosswork
