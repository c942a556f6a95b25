#pragma once

#include <string_view>

#include "clap-abi/clap/ext/log.h"

namespace mosswork::vst3 {

// The prefix a log line of the given severity carries ("PLUGIN: ERROR: " ...).
std::string_view log_prefix(clap_log_severity severity);

// Writes one prefixed line to the debugger (stderr outside Windows), or to the
// sink a test installed.
void log_line(clap_log_severity severity, std::string_view message);

using LogSink = void (*)(std::string_view line);
// Routes log lines to `sink` (nullptr restores the debugger). For tests.
void set_log_sink(LogSink sink);

}  // namespace mosswork::vst3
