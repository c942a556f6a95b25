#include "support/audio_thread_log.h"

#include <algorithm>
#include <thread>

namespace mosswork {

bool AudioThreadLog::defer(std::int32_t severity, std::string_view message) noexcept {
  // While the main thread reads the text, only the count is kept.
  if (!text_busy_.exchange(true, std::memory_order_acquire)) {
    severity_ = severity;
    text_size_ = std::min(message.size(), TEXT_CAPACITY);
    std::copy_n(message.data(), text_size_, text_.data());
    text_busy_.store(false, std::memory_order_release);
  }
  // Counted after the text, so a count the main thread sees always has a text behind it.
  return count_.fetch_add(1, std::memory_order_release) == 0;
}

std::optional<AudioThreadLog::Line> AudioThreadLog::take() {
  const std::uint32_t count = count_.exchange(0, std::memory_order_acquire);
  if (count == 0) return std::nullopt;
  // The audio thread holds the text only for the copy of one message; the main thread may wait that long.
  while (text_busy_.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
  Line line{severity_, std::string(text_.data(), text_size_)};
  text_busy_.store(false, std::memory_order_release);
  if (count > 1) line.text += " (" + std::to_string(count) + " messages from the audio thread)";
  return line;
}

}  // namespace mosswork
