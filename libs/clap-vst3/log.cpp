#include "clap-vst3/log.h"

#include <algorithm>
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
    default: return "PLUGIN: INFO: ";
  }
}

void log_line(clap_log_severity severity, std::string_view message) {
  std::string line(log_prefix(severity));
  line.append(message);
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

void AudioThreadLog::defer(clap_log_severity severity, std::string_view message) noexcept {
  count_.fetch_add(1, std::memory_order_relaxed);
  // The main thread is reading the text: keep the count only.
  if (text_busy_.exchange(true, std::memory_order_acquire)) return;
  severity_ = severity;
  text_size_ = std::min(message.size(), TEXT_CAPACITY);
  std::copy_n(message.data(), text_size_, text_.data());
  text_busy_.store(false, std::memory_order_release);
}

void AudioThreadLog::report() {
  const std::uint32_t count = count_.exchange(0, std::memory_order_relaxed);
  if (count == 0) return;
  std::string last;
  clap_log_severity severity = CLAP_LOG_INFO;
  if (!text_busy_.exchange(true, std::memory_order_acquire)) {
    last.assign(text_.data(), text_size_);
    severity = severity_;
    text_busy_.store(false, std::memory_order_release);
  }
  std::string line = last;
  if (count > 1) line += " (" + std::to_string(count) + " messages from the audio thread)";
  log_line(severity, line);
}

}  // namespace mosswork::vst3
