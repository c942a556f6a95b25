// The host's view of the parameters: info, values, value texts and the flush.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "mosswork-clap/edit_sink.h"
#include "mosswork-clap/host.h"
#include "mosswork-clap/host_events.h"
#include "mosswork-clap/instance.h"
#include "support/utf8.h"

namespace mosswork {
namespace {

// Narrows a host double for format_value: NaN stays NaN, and anything beyond float range,
// infinities included, clamps to the largest finite float of the same sign, so 1e300 formats as
// about 3.4e38 rather than as infinity.
float narrow(double value) noexcept {
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  constexpr double top = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(value, -top, top));
}

}  // namespace

// Fails before init, for an id outside the table's id map, or when the editor cell is already
// borrowed, so a busy editor gives no value rather than a stale one.
bool Plugin::get_value(clap_id id, double* out) {
  if (!main_ || out == nullptr) return false;
  const auto index = param_index_of(shared_->id_map, id);
  if (!index) return false;
  // The first borrow ends with this statement and lets the editor pull host-side changes before
  // the read; if the cell is busy the pull is skipped and the second borrow decides whether there
  // is any answer.
  if (auto editor = main_->editor->try_borrow()) (*editor)->pull_host_changes();
  auto editor = main_->editor->try_borrow();
  if (!editor) return false;
  *out = static_cast<double>((*editor)->model().value(*index));
  return true;
}

bool Plugin::value_to_text(clap_id id, double value, char* buffer, std::uint32_t capacity) {
  if (!main_ || buffer == nullptr || capacity == 0) return false;
  const auto index = param_index_of(shared_->id_map, id);
  if (!index) return false;
  const std::string text = table()[*index].format_value(narrow(value));
  // capacity - 1 keeps a byte for the terminator written below; capacity 0 is refused above
  // because this subtraction would wrap to the largest uint32.
  const std::string_view cut = utf8::truncate(text, capacity - 1);
  std::memcpy(buffer, cut.data(), cut.size());
  buffer[cut.size()] = '\0';
  return true;
}

bool Plugin::text_to_value(clap_id id, const char* text, double* out) {
  if (!main_) return false;
  // CLAP_INVALID_ID is reported to the host's log, while other unknown ids, null pointers, invalid
  // UTF-8 and unparsable text fail silently.
  if (id == CLAP_INVALID_ID) {
    host_log(host_, "Invalid param_id");
    return false;
  }
  const auto index = param_index_of(shared_->id_map, id);
  if (!index || text == nullptr || out == nullptr) return false;
  const std::string_view view(text);
  if (!utf8::is_valid(view)) return false;
  const std::optional<float> value = table()[*index].parse_value(view);
  if (!value) return false;
  *out = static_cast<double>(*value);
  return true;
}

// While active this works like process without rendering: the Link is synced and every event is
// applied to the engine. While inactive only parameter events count; they are written to the
// Link's audio end as host values and every other event is dropped.
void Plugin::flush(const clap_input_events_t* in, const clap_output_events_t* out) {
  // A null input list counts as empty, so both loops below touch `in` only when count is above
  // zero.
  const std::uint32_t count = in != nullptr ? in->size(in) : 0;
  ClapEditSink host_edits(out);
  if (processor_) {
    Processor& processor = *processor_;
    sync_link(processor.link, table(), host_edits, *processor.engine);
    for (std::uint32_t i = 0; i < count; ++i) {
      if (const clap_event_header_t* e = in->get(in, i)) apply_input_event(processor, *e);
    }
    return;
  }
  if (!main_ || !main_->link) return;
  Link& link = *main_->link;
  sync_link_inactive(link, table(), host_edits);
  for (std::uint32_t i = 0; i < count; ++i) {
    const clap_event_header_t* e = in->get(in, i);
    if (e == nullptr) continue;
    if (const auto param = read_param_event(*e, shared_->id_map, table())) {
      link.audio().set_host_value(param->first, param->second);
    }
  }
  // No audio thread runs while inactive, so the editor pulls the new host values here, if its cell
  // is free.
  if (auto editor = main_->editor->try_borrow()) (*editor)->pull_host_changes();
}

// Count and info read only the static table and take no thread guard; the three value calls go
// through on_main and guarded, answering false if they fail.
const clap_plugin_params_t& Plugin::params_extension() {
  static constexpr clap_plugin_params_t ext{
      [](const clap_plugin_t* p) -> std::uint32_t { return static_cast<std::uint32_t>(self(p).table().size()); },
      [](const clap_plugin_t* p, std::uint32_t index, clap_param_info_t* info) {
        const std::span<const ParamSpec> rows = self(p).table();
        if (info == nullptr || index >= rows.size()) return false;
        const ParamSpec& row = rows[index];
        // Zeroing the struct gives the name its terminator (the copy stops at CLAP_NAME_SIZE - 1
        // bytes) and leaves the module path empty.
        std::memset(info, 0, sizeof *info);
        info->id = row.id;
        info->flags = param_flags(row);
        info->cookie = nullptr;
        const std::string_view name = utf8::truncate(row.name, CLAP_NAME_SIZE - 1);
        std::memcpy(info->name, name.data(), name.size());
        info->min_value = row.min;
        info->max_value = row.max;
        info->default_value = row.default_value;
        return true;
      },
      [](const clap_plugin_t* p, clap_id id, double* out) {
        return guarded(false, [&] { return on_main(p, "params.get_value").get_value(id, out); });
      },
      [](const clap_plugin_t* p, clap_id id, double value, char* buffer, std::uint32_t capacity) {
        return guarded(false, [&] { return on_main(p, "params.value_to_text").value_to_text(id, value, buffer, capacity); });
      },
      [](const clap_plugin_t* p, clap_id id, const char* text, double* out) {
        return guarded(false, [&] { return on_main(p, "params.text_to_value").text_to_value(id, text, out); });
      },
      [](const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
        // An audio-thread call while active, a main-thread one while not.
        if (self(p).processor_) {
          // The guard from on_audio lives to the end of this branch, so it covers the whole flush.
          const auto audio = on_audio(p, "params.flush");
          guarded_void([&] { self(p).flush(in, out); });
        } else {
          guarded_void([&] { on_main(p, "params.flush").flush(in, out); });
        }
      },
  };
  return ext;
}

}  // namespace mosswork
