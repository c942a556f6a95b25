/*
 * Builds each log line as a severity prefix plus the message. It hands the line to the installed
 * sink if there is one, and otherwise writes it with a newline to the Windows debugger or to
 * stderr. The sink is one atomic function pointer, read once per line, so set_log_sink may swap it
 * between lines.
 */
#include "clap-vst3/log.h"

#include <atomic>
#include <cstdio>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace mosswork::vst3 {

namespace {
std::atomic<LogSink> g_sink{nullptr};
}

std::string_view log_prefix(clap_log_severity severity) {
  switch (severity) {
    case CLAP_LOG_DEBUG: return "PLUGIN: DEBUG: ";
    case CLAP_LOG_INFO: return "PLUGIN: INFO: ";
    case CLAP_LOG_WARNING: return "PLUGIN: WARNING: ";
    case CLAP_LOG_ERROR: return "PLUGIN: ERROR: ";
    case CLAP_LOG_FATAL: return "PLUGIN: FATAL: ";
    case CLAP_LOG_HOST_MISBEHAVING: return "PLUGIN: HOST MISBEHAVING: ";
    case CLAP_LOG_PLUGIN_MISBEHAVING: return "PLUGIN: MISBEHAVING: ";
    // Severity values outside the listed cases get the INFO prefix rather than an empty one.
    default: return "PLUGIN: INFO: ";
  }
}

void log_line(clap_log_severity severity, std::string_view message) {
  std::string line(log_prefix(severity));
  line.append(message);
  // A sink receives the line without a trailing newline; only the debugger and stderr paths append
  // '\n'.
  if (const LogSink sink = g_sink.load()) {
    sink(line);
    return;
  }
  line.push_back('\n');
#if defined(_WIN32)
  OutputDebugStringA(line.c_str());
#else
  std::fputs(line.c_str(), stderr);
#endif
}

void set_log_sink(LogSink sink) { g_sink.store(sink); }

}  // namespace mosswork::vst3
