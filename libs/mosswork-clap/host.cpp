/*
 * Wraps host extension calls: each looks the extension up and calls the function only when both it
 * and the function pointer exist. report_detail writes to stderr instead.
 */
#include "mosswork-clap/host.h"

#include <cstdio>

namespace mosswork {

// The form without a severity logs at error level.
void host_log(const clap_host_t* host, const char* text) { host_log(host, CLAP_LOG_ERROR, text); }

void host_log(const clap_host_t* host, clap_log_severity severity, const char* text) {
  const auto* log = host_extension<clap_host_log_t>(host, CLAP_EXT_LOG);
  if (log != nullptr && log->log != nullptr) log->log(host, severity, text);
}

void host_request_flush(const clap_host_t* host) {
  const auto* params = host_extension<clap_host_params_t>(host, CLAP_EXT_PARAMS);
  if (params != nullptr && params->request_flush != nullptr) params->request_flush(host);
}

void host_rescan_values(const clap_host_t* host) {
  const auto* params = host_extension<clap_host_params_t>(host, CLAP_EXT_PARAMS);
  if (params != nullptr && params->rescan != nullptr) params->rescan(host, CLAP_PARAM_RESCAN_VALUES);
}

void report_detail(const char* plugin_id, std::string_view detail) {
  // %.*s prints exactly detail.size() bytes, since a string_view need not end in a null; the flush
  // puts the line out at once.
  std::fprintf(stderr, "%s: %.*s\n", plugin_id, static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
}

}  // namespace mosswork
