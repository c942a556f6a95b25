#pragma once

// Log lines raised on an audio thread, where writing one would allocate and
// call into the system (or into a host's logger): counted there, with the
// newest text kept in a fixed buffer, and written as one line from the main
// thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mosswork {

class AudioThreadLog {
 public:
  struct Line {
    std::int32_t severity;
    std::string text;
  };

  // Audio thread: never allocates, locks or waits. Answers true for the first
  // message since the last take(): the caller may then ask the main thread to
  // come and write it.
  bool defer(std::int32_t severity, std::string_view message) noexcept;

  // Main thread: the newest text of what arrived since the last call, followed by
  // " (N messages from the audio thread)" when there were several; nothing when
  // nothing arrived.
  std::optional<Line> take();

 private:
  static constexpr std::size_t TEXT_CAPACITY = 256;
  std::atomic<std::uint32_t> count_{0};
  std::atomic<bool> text_busy_{false};  // whoever sets it owns the text for a moment
  std::int32_t severity_ = 0;
  std::array<char, TEXT_CAPACITY> text_{};
  std::size_t text_size_ = 0;
};

}  // namespace mosswork
