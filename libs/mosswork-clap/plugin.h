#pragma once

// The plug-in instance behind the CLAP entry: its descriptor, the factory, and
// the instance split the way the host splits threads:
//  - SharedState, read by every thread (the id map and the processing flag);
//  - MainThreadState, owned by the host's UI thread (the editor state in its
//    single-owner cell, the Link while inactive, the host timer, scale and zoom);
//  - Processor, which exists between activate and deactivate and belongs to the
//    audio thread (the engine and the Link).

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "clap-abi/clap/clap.h"
#include "mosswork-bridge/link.h"
#include "mosswork-clap/engine.h"
#include "mosswork-model/param.h"
#include "mosswork/editor_state.h"
#include "support/cell.h"

namespace mosswork {

inline constexpr const char* plugin_id = "labs.tarvik.korvo7b";
inline constexpr const char* plugin_name = "korvo-7b";
inline constexpr const char* plugin_vendor = "Tarvik Labs";
inline constexpr const char* plugin_version = "0.1.4";

// Sample rates the engine is built for.
inline constexpr double min_sample_rate = 8000.0;
inline constexpr double max_sample_rate = 768000.0;

// Period of the host timer the editor asks for.
inline constexpr std::uint32_t host_timer_period_ms = 16;

// The descriptor every instance points to (static storage).
const clap_plugin_descriptor_t& plugin_descriptor();

// create_plugin: an instance for exactly the descriptor's id, or null.
const clap_plugin_t* create_plugin(const clap_host_t* host, const char* id);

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
  double host_scale = 1.0;
  float zoom = 1.0f;
  // The editor's design size, copied from its faceplate so size questions never need the cell.
  float design_width = 0.0f;
  float design_height = 0.0f;
};

struct Processor {
  std::unique_ptr<AudioEngine> engine;
  Link link;
  std::shared_ptr<SharedState> shared;
};

// The main-thread state of an instance made by create_plugin (null before init).
// For tests and tools that look inside an instance on the UI thread.
MainThreadState* main_thread_state(const clap_plugin_t* plugin);

// The user preset folder for an APPDATA value: APPDATA / "Tarvik Labs" / "korvo-7b" /
// "Presets", or nothing when the value is absent, empty or not an absolute path.
std::optional<std::filesystem::path> user_presets_folder(const std::optional<std::filesystem::path>& appdata);

// The APPDATA environment value (read through the wide API on Windows), or nothing.
std::optional<std::filesystem::path> read_appdata();

// Builds the product's editor state over the parameter table around the GUI end of the bridge.
EditorState build_editor(std::unique_ptr<GuiBridge> bridge);

// The host parameter event in `event`, as (table index, clamped value), or nothing when
// it is not a parameter value for a row or its value is not finite.
std::optional<std::pair<std::uint32_t, float>> read_param_event(const clap_event_header_t& event,
                                                                const ParamIdMap& id_map,
                                                                std::span<const ParamSpec> table) noexcept;

// A host event as an engine event (kind none for anything the engine does not take).
EngineEvent convert_event(const clap_event_header_t& event) noexcept;
// Three MIDI bytes as an engine event.
EngineEvent decode_midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept;

}  // namespace mosswork
