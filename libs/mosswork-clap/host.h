#pragma once

// Small calls into the host's extensions; each does nothing when the host
// lacks the extension or the function.

#include <string_view>

#include "clap-abi/clap/clap.h"

namespace mosswork {

template <typename Ext>
const Ext* host_extension(const clap_host_t* host, const char* id) {
  if (host == nullptr || host->get_extension == nullptr) return nullptr;
  return static_cast<const Ext*>(host->get_extension(host, id));
}

// A failure text for the host's log (a host without "clap.log" does not get it).
void host_log(const clap_host_t* host, const char* text);
void host_log(const clap_host_t* host, clap_log_severity severity, const char* text);
void host_request_flush(const clap_host_t* host);
void host_rescan_values(const clap_host_t* host);

// One detail line on the standard error stream: "{plug-in id}: {detail}".
void report_detail(const char* plugin_id, std::string_view detail);

}  // namespace mosswork
