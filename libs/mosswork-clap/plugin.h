#pragma once

// The plug-in instance's state, split the way the host splits threads:
//  - SharedState, read by every thread (the id map and the processing flag);
//  - MainThreadState, owned by the host's UI thread (the editor state in its
//    single-owner cell, the Link while inactive, the host timer, scale and zoom);
//  - Processor, which exists between activate and deactivate and belongs to the
//    audio thread (the engine and the Link).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "clap-abi/clap/clap.h"
#include "mosswork-bridge/link.h"
#include "mosswork-clap/engine.h"
#include "mosswork-clap/note_ids.h"
#include "mosswork-clap/product.h"
#include "mosswork-host-native/editor_window.h"
#include "mosswork-host-native/shell.h"
#include "mosswork-model/param.h"
#include "mosswork/editor_state.h"
#include "support/cell.h"

namespace mosswork {

// Period of the host timer the editor asks for.
inline constexpr std::uint32_t HOST_TIMER_PERIOD_MS = 16;

struct SharedState {
  ParamIdMap id_map;
  std::atomic<std::uint8_t> processing{0};
};

struct HostTimer {
  const clap_host_timer_support_t* ext = nullptr;
  const clap_host_t* host = nullptr;
  clap_id id = CLAP_INVALID_ID;
};

struct MainThreadState {
  std::optional<Link> link;  // absent while a Processor holds it
  const clap_host_t* host = nullptr;
  std::shared_ptr<SharedState> shared;
  SharedCell<EditorState> editor;
  std::optional<HostTimer> host_timer;
  // The platform's window shell, for the host's scale when it gave one (set_scale).
  std::function<std::unique_ptr<WindowShell>(std::optional<double> host_scale)> window_shell;
  std::unique_ptr<WindowShell> shell;  // the shell of the open window (outlives it)
  std::optional<EditorWindow> window;  // while the editor is open in a host window
  clap_window_t parent{};              // the host window the open editor lives in
  double host_scale = 1.0;
  bool host_scale_given = false;
  // Without a host scale the window follows its monitor's; this is the scale behind the
  // last size the host could have read, so a change is told to the host once.
  double told_window_scale = 1.0;
  float zoom = 1.0f;
  // The editor's design size, copied from its faceplate so size questions never need the cell.
  float design_width = 0.0f;
  float design_height = 0.0f;
};

struct Processor {
  std::unique_ptr<AudioEngine> engine;
  Link link;
  std::shared_ptr<SharedState> shared;
  NoteIds note_ids{};
};

// The window shell of the platform the module runs on (Win32 on Windows, none elsewhere).
std::unique_ptr<WindowShell> platform_window_shell(std::optional<double> host_scale);

// The main-thread state of an instance made by create_plugin (null before init).
// For tests and tools that look inside an instance on the UI thread.
MainThreadState* main_thread_state(const clap_plugin_t* plugin);

}  // namespace mosswork
