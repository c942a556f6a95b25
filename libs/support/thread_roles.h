#pragma once

// Debug checks of a plug-in's thread contract. A host calls some functions on
// its main (UI) thread only and others on an audio thread only; a call on the
// wrong thread races silently. In the sanitizer builds these checks stop the
// process at the call instead; elsewhere they compile to nothing.
//
// - A main-thread call must come from the thread that created the object.
// - Audio-thread calls never overlap: two threads inside them at once is a
//   host (or layer) fault. The main thread may itself act as the audio thread
//   (offline renderers and single-threaded hosts do), one call at a time.

#include <atomic>
#include <thread>

#include "support/fatal.h"

namespace mosswork {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool THREAD_CHECKS = true;
#else
inline constexpr bool THREAD_CHECKS = false;
#endif

class ThreadRoles {
 public:
  ThreadRoles() noexcept {
    if constexpr (THREAD_CHECKS) main_ = std::this_thread::get_id();
  }

  // Stops the process when the calling thread is not the main thread.
  void expect_main(const char* where) const noexcept {
    if constexpr (THREAD_CHECKS) {
      if (std::this_thread::get_id() != main_) fail("main-thread call on another thread: ", where);
    }
  }

  // Marks the calling thread as inside an audio-thread call for the guard's
  // lifetime; stops the process when another thread is inside one.
  class AudioScope {
   public:
    AudioScope(const AudioScope&) = delete;
    AudioScope& operator=(const AudioScope&) = delete;
    ~AudioScope() {
      if constexpr (THREAD_CHECKS) {
        if (owner_ != nullptr && --owner_->depth_ == 0) owner_->audio_.store(std::thread::id{});
      }
    }

   private:
    friend class ThreadRoles;
    explicit AudioScope(ThreadRoles* owner) noexcept : owner_(owner) {}
    ThreadRoles* owner_;
  };

  [[nodiscard]] AudioScope enter_audio(const char* where) noexcept {
    if constexpr (THREAD_CHECKS) {
      const std::thread::id self = std::this_thread::get_id();
      std::thread::id none{};
      if (!audio_.compare_exchange_strong(none, self) && none != self) {
        fail("audio-thread call while another thread is inside one: ", where);
      }
      ++depth_;  // only the owning thread gets here
      return AudioScope(this);
    } else {
      (void)where;
      return AudioScope(nullptr);
    }
  }

 private:
  [[noreturn]] static void fail(const char* what, const char* where) noexcept {
    char line[160] = {};
    std::size_t n = 0;
    for (const char* part : {what, where}) {
      for (; *part != 0 && n + 1 < sizeof line; ++part) line[n++] = *part;
    }
    fatal(std::string_view(line, n));
  }

  std::thread::id main_{};
  std::atomic<std::thread::id> audio_{};
  int depth_ = 0;
};

}  // namespace mosswork
