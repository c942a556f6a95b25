// editor-host: opens the plug-in's editor from korvo-7b.clap or the VST3 bundle
// in a top-level window and reports what a host sees.
//
//   editor-host (--clap FILE | --vst3 BUNDLE) [--zoom Z] [--scale S] [--seconds N]
//               [--cycles N] [--idle-cpu SECONDS] [--drag X Y] [--trace]
//
// Prints: the open time (set_parent / attached until the first frame is on
// screen: the editor presents its first frame before the call returns), the size
// the host is told and the editor window's client size, its screen origin, the
// parameter edits the host receives, and with --trace the window's timer ticks
// ("tick"), frame-timer ticks ("frame") and the rectangles each present copies to
// the window ("present x y w h; ..." in window pixels). --drag presses the left
// button at the design point (X, Y), drags 96 design units up in 12 steps and
// releases, between "drag start" and "drag end". --cycles opens and closes the
// editor N times and prints the live GDI objects and windows before and after.
// --idle-cpu measures the process's CPU time while the host runs alone and then
// with the open editor idle, and the time spent inside the plug-in's timer
// handlers. Closing the window or the time running out ends it.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mosswork-host-native/testing/win32_fixtures.h"
#include "tools/editor-host/plugin_hosts.h"
#include "tools/editor-host/present_watch.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::string clap;
  std::string vst3;
  float zoom = 1.0f;
  double scale = 0.0;
  double seconds = 2.0;
  int cycles = 0;
  double idle_cpu_seconds = 0.0;
  std::optional<std::pair<float, float>> drag;
  bool trace = false;
};

Clock::time_point g_start = Clock::now();
double now_ms() { return std::chrono::duration<double, std::milli>(Clock::now() - g_start).count(); }

void say(const std::string& line) {
  std::printf("%.1f %s\n", now_ms(), line.c_str());
  std::fflush(stdout);
}

// Time spent inside the plug-in on the UI thread, for the idle CPU breakdown.
struct Work {
  long long calls = 0;
  double ms = 0.0;
  void add_since(Clock::time_point start) {
    ++calls;
    ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
};
Work g_window_timer_work;  // the editor's window timer and frame timer messages
Work g_host_timer_work;    // the host's timer calls into the plug-in

// The editor's timer messages, seen by subclassing its window.
WNDPROC g_editor_proc = nullptr;
bool g_trace = false;
LRESULT CALLBACK traced_editor_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_TIMER) return CallWindowProcW(g_editor_proc, window, message, wparam, lparam);
  if (g_trace) say(wparam == 1 ? "frame" : "tick");
  const Clock::time_point start = Clock::now();
  const LRESULT result = CallWindowProcW(g_editor_proc, window, message, wparam, lparam);
  g_window_timer_work.add_since(start);
  return result;
}

double process_cpu_ms() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto ms = [](FILETIME t) { return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e4; };
  return ms(kernel) + ms(user);
}

LRESULT CALLBACK top_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND make_top_level() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = top_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = L"EditorHostWindow";
  RegisterClassW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, L"editor-host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 2200,
                         1250, nullptr, nullptr, wc.hInstance, nullptr);
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--trace") {
      o.trace = true;
    } else if ((v = next()) == nullptr) {
      return false;
    } else if (a == "--clap") {
      o.clap = v;
    } else if (a == "--vst3") {
      o.vst3 = v;
    } else if (a == "--zoom") {
      o.zoom = std::strtof(v, nullptr);
    } else if (a == "--scale") {
      o.scale = std::strtod(v, nullptr);
    } else if (a == "--seconds") {
      o.seconds = std::strtod(v, nullptr);
    } else if (a == "--cycles") {
      o.cycles = std::atoi(v);
    } else if (a == "--idle-cpu") {
      o.idle_cpu_seconds = std::strtod(v, nullptr);
    } else if (a == "--drag") {
      const char* y = next();
      if (y == nullptr) return false;
      o.drag = std::pair{std::strtof(v, nullptr), std::strtof(y, nullptr)};
    } else {
      return false;
    }
  }
  return o.clap.empty() != o.vst3.empty();
}

// Runs the message loop for `seconds`, with host idle work every 16 ms.
bool run_for(editor_host::EditorHost& host, double seconds) {
  const Clock::time_point end =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  auto next_idle = Clock::now();
  while (Clock::now() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return false;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (Clock::now() >= next_idle) {
      const Clock::time_point start = Clock::now();
      host.idle();
      g_host_timer_work.add_since(start);
      next_idle += std::chrono::milliseconds(16);
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(next_idle, end) - Clock::now());
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::max<long long>(wait.count(), 0)) + 1,
                              QS_ALLINPUT);
  }
  return true;
}

void log_present(const std::vector<RECT>& copied) {
  std::string line = "present";
  for (const RECT& r : copied) {
    line += (&r == copied.data() ? " " : "; ") + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
            std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top);
  }
  say(line);
}

// A left-button drag from the design point `from` (at `scale` window pixels per unit),
// posted to the editor window as the system would send it.
void drag(editor_host::EditorHost& host, HWND editor, float scale, std::pair<float, float> from) {
  const auto at = [&](float dy) {
    return MAKELPARAM(static_cast<int>(from.first * scale), static_cast<int>((from.second + dy) * scale));
  };
  PostMessageW(editor, WM_MOUSEMOVE, 0, at(0.0f));
  run_for(host, 0.05);
  say("drag start");
  PostMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at(0.0f));
  run_for(host, 0.03);
  for (int step = 1; step <= 12; ++step) {
    PostMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, at(-8.0f * static_cast<float>(step)));
    run_for(host, 0.03);
  }
  PostMessageW(editor, WM_LBUTTONUP, 0, at(-96.0f));
  run_for(host, 0.1);
  say("drag end");
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: editor-host (--clap FILE | --vst3 BUNDLE) [--zoom Z] [--scale S] [--seconds N] "
                 "[--cycles N] [--idle-cpu SECONDS] [--drag X Y] [--trace]\n");
    return 2;
  }
  g_trace = o.trace;
  auto loaded = o.clap.empty() ? editor_host::load_vst3(o.vst3, say) : editor_host::load_clap(o.clap, say);
  if (!loaded) {
    std::fprintf(stderr, "editor-host: %s\n", loaded.error().c_str());
    return 1;
  }
  editor_host::EditorHost& host = **loaded;
  if (o.trace && !editor_host::watch_presents(host.module(), log_present)) say("presents cannot be watched");
  HWND top = make_top_level();
  mosswork::win32::testing::pump_for(std::chrono::milliseconds(50));

  if (o.cycles > 0) {
    const std::size_t gdi = mosswork::win32::testing::live_gdi_objects();
    const std::size_t windows = mosswork::win32::testing::live_windows();
    const double started = now_ms();
    for (int i = 0; i < o.cycles; ++i) {
      if (!host.open(top, o.zoom, o.scale)) return 1;
      run_for(host, 0.0);
      host.close();
    }
    mosswork::win32::testing::pump_for(std::chrono::milliseconds(50));
    say("cycles " + std::to_string(o.cycles) + " in " + std::to_string(now_ms() - started) + " ms; gdi " +
        std::to_string(gdi) + " -> " + std::to_string(mosswork::win32::testing::live_gdi_objects()) + "; windows " +
        std::to_string(windows) + " -> " + std::to_string(mosswork::win32::testing::live_windows()));
  }

  if (o.idle_cpu_seconds > 0.0) {  // the host's own idle loop, for comparison
    const double cpu = process_cpu_ms();
    const double wall = now_ms();
    run_for(host, o.idle_cpu_seconds);
    say("host without editor: cpu " + std::to_string(100.0 * (process_cpu_ms() - cpu) / (now_ms() - wall)) +
        " % of one core");
  }

  const double before = now_ms();
  if (!host.open(top, o.zoom, o.scale)) {
    std::fprintf(stderr, "editor-host: the editor did not open\n");
    return 1;
  }
  say("open " + std::to_string(now_ms() - before) + " ms");
  HWND editor = GetWindow(top, GW_CHILD);
  RECT client{};
  GetClientRect(editor, &client);
  POINT origin{0, 0};
  ClientToScreen(editor, &origin);
  const auto [w, h] = host.size();
  say("size " + std::to_string(w) + " " + std::to_string(h) + "; client " + std::to_string(client.right) + " " +
      std::to_string(client.bottom) + "; origin " + std::to_string(origin.x) + " " + std::to_string(origin.y));
  g_editor_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&traced_editor_proc)));

  if (o.idle_cpu_seconds > 0.0) {
    run_for(host, 0.3);
    const double cpu = process_cpu_ms();
    const double wall = now_ms();
    g_window_timer_work = g_host_timer_work = Work{};
    run_for(host, o.idle_cpu_seconds);
    const double span = now_ms() - wall;
    say("host with idle editor: cpu " + std::to_string(100.0 * (process_cpu_ms() - cpu) / span) + " % of one core");
    // Wall time inside the plug-in's handlers: what the editor itself spends, apart from
    // the system's cost of delivering the messages.
    for (const auto& [name, work] : {std::pair{"window timer", &g_window_timer_work}, std::pair{"host timer", &g_host_timer_work}}) {
      say(std::string("inside the plug-in, ") + name + ": " + std::to_string(work->calls) + " calls, " +
          std::to_string(work->calls > 0 ? 1000.0 * work->ms / static_cast<double>(work->calls) : 0.0) +
          " us each, " + std::to_string(100.0 * work->ms / span) + " % of one core");
    }
  }
  if (o.drag) drag(host, editor, o.zoom * (o.scale > 0.0 ? static_cast<float>(o.scale) : 1.0f), *o.drag);
  run_for(host, o.seconds);
  SetWindowLongPtrW(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_editor_proc));
  host.close();
  DestroyWindow(top);
  loaded->reset();
  say("closed");
  return 0;
}
