#pragma once

// The CLAP host record the stress scenarios hand the plug-in: every callback is
// safe from any thread and never allocates, so it may be called from an audio
// thread; it only counts what it was asked.

#include <atomic>
#include <cstdint>

#include "clap-abi/clap/clap.h"
#include "clap-abi/clap/ext/gui.h"
#include "clap-abi/clap/ext/log.h"
#include "clap-abi/clap/ext/params.h"
#include "clap-abi/clap/ext/timer-support.h"

namespace korvo::stress {

class StressHost {
 public:
  StressHost();
  StressHost(const StressHost&) = delete;
  StressHost& operator=(const StressHost&) = delete;

  const clap_host_t* clap() const { return &host_; }

  std::atomic<std::uint64_t> log_lines{0};
  std::atomic<std::uint64_t> flush_requests{0};
  std::atomic<std::uint64_t> rescans{0};
  std::atomic<std::uint32_t> next_timer{1};

 private:
  clap_host_t host_{};
  clap_host_log_t log_{};
  clap_host_params_t params_{};
  clap_host_timer_support_t timers_{};
  clap_host_gui_t gui_{};
};

}  // namespace korvo::stress
