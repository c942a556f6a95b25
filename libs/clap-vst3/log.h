#pragma once

#include <array>
#include <atomic>
#include <cstdint>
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

// Log lines the plug-in sends from the audio thread, where writing one would
// allocate and call into the system: counted there, with the newest kept in a
// fixed buffer, and written from the main thread.
class AudioThreadLog {
 public:
  // Audio thread: never allocates, locks or waits.
  void defer(clap_log_severity severity, std::string_view message) noexcept;
  // Main thread: writes one line for what arrived since the last call, if anything.
  void report();

 private:
  static constexpr std::size_t TEXT_CAPACITY = 256;
  std::atomic<std::uint32_t> count_{0};
  std::atomic<bool> text_busy_{false};  // whoever sets it owns the text for a moment
  clap_log_severity severity_ = CLAP_LOG_INFO;
  std::array<char, TEXT_CAPACITY> text_{};
  std::size_t text_size_ = 0;
};

}  // namespace mosswork::vst3
