// Saving and loading the instance's state through the host's streams.

#include <vector>

#include "clap-abi/clap/ext/gui.h"
#include "mosswork-clap/host.h"
#include "mosswork-clap/instance.h"
#include "mosswork-clap/state.h"

namespace mosswork {

bool Plugin::save_state(const clap_ostream_t* stream) {
  if (!main_ || stream == nullptr) return false;
  if (auto editor = main_->editor->try_borrow()) (*editor)->pull_host_changes();
  std::vector<std::uint8_t> blob;
  {
    auto editor = main_->editor->try_borrow();
    if (!editor) {
      host_log(host_, BUSY_TEXT);
      return false;
    }
    std::vector<StatePair> pairs;
    for (auto& [key, value] : (*editor)->save_state_keys()) pairs.push_back({std::move(key), std::move(value)});
    std::vector<std::uint32_t> ids;
    ids.reserve(table().size());
    for (const ParamSpec& row : table()) ids.push_back(row.id);
    blob = encode_state(ids, (*editor)->model().values(), main_->zoom, pairs);
  }
  std::size_t written = 0;
  while (written < blob.size()) {
    const std::int64_t n = stream->write(stream, blob.data() + written, blob.size() - written);
    if (n <= 0 || static_cast<std::uint64_t>(n) > blob.size() - written) {
      host_log(host_, "could not write state");
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

bool Plugin::load_state(const clap_istream_t* stream) {
  if (!main_ || stream == nullptr) return false;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  for (;;) {
    const std::int64_t n = stream->read(stream, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0 || static_cast<std::uint64_t>(n) > sizeof chunk) {
      host_log(host_, "could not read state");
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  const ParamIdMap& id_map = shared_->id_map;
  auto parsed = parse_state(bytes, [&id_map](std::uint32_t id) { return param_index_of(id_map, id); });
  if (!parsed) {
    report(parsed.error().text());
    host_log(host_, "invalid state (details on stderr)");
    return false;
  }
  {
    auto editor = main_->editor->try_borrow();
    if (!editor) {
      host_log(host_, BUSY_TEXT);
      return false;
    }
    (*editor)->pull_host_changes();
    (*editor)->apply_values(parsed->entries);
    std::vector<EditorKey> keys;
    keys.reserve(parsed->pairs.size());
    for (auto& pair : parsed->pairs) keys.emplace_back(std::move(pair.key), std::move(pair.value));
    (*editor)->restore_state_keys(keys);
  }
  host_rescan_values(host_);
  // A stored zoom that differs resizes an open editor; the host is asked for the new size.
  if (parsed->zoom && *parsed->zoom != main_->zoom) {
    set_zoom(*parsed->zoom);
    if (main_->window) {
      const WindowSize size = window_size();
      if (const auto* gui = host_extension<clap_host_gui_t>(host_, CLAP_EXT_GUI); gui && gui->request_resize) {
        gui->request_resize(host_, size.width, size.height);
      }
    }
  }
  request_flush_if_waiting();
  return true;
}

const clap_plugin_state_t& Plugin::state_extension() {
  static constexpr clap_plugin_state_t ext{
      [](const clap_plugin_t* p, const clap_ostream_t* stream) {
        return guarded(false, [&] { return on_main(p, "state.save").save_state(stream); });
      },
      [](const clap_plugin_t* p, const clap_istream_t* stream) {
        return guarded(false, [&] { return on_main(p, "state.load").load_state(stream); });
      },
  };
  return ext;
}

}  // namespace mosswork
