/*
 * Builds the CLAP host record a plug-in under stress is handed. The constructor fills the plain
 * host table and four extension tables with captureless lambdas. Each lambda finds its StressHost
 * again through host_data and at most bumps one atomic counter. Because the tables are reached
 * through pointers into the object, it cannot be copied.
 */
#include "tools/stress/stress_host.h"

#include <string_view>

namespace korvo::stress {
namespace {

// Recovers the object the constructor stored in host_data, so it is valid only for records this
// class built.
StressHost& self(const clap_host_t* host) { return *static_cast<StressHost*>(host->host_data); }

}  // namespace

StressHost::StressHost() {
  host_.clap_version = CLAP_VERSION_INIT;
  host_.host_data = this;
  host_.name = "korvo-stress";
  host_.vendor = "Tarvik Labs";
  host_.url = "";
  host_.version = "1";
  host_.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
    StressHost& host = self(h);
    // A null id becomes an empty name, which matches no extension, so the query answers null
    // without reading through the pointer.
    const std::string_view name(id != nullptr ? id : "");
    if (name == CLAP_EXT_LOG) return &host.log_;
    if (name == CLAP_EXT_PARAMS) return &host.params_;
    if (name == CLAP_EXT_TIMER_SUPPORT) return &host.timers_;
    if (name == CLAP_EXT_GUI) return &host.gui_;
    return nullptr;
  };
  host_.request_restart = [](const clap_host_t*) {};
  host_.request_process = [](const clap_host_t*) {};
  host_.request_callback = [](const clap_host_t*) {};
  log_.log = [](const clap_host_t* h, clap_log_severity, const char*) { self(h).log_lines.fetch_add(1); };
  params_.rescan = [](const clap_host_t* h, clap_param_rescan_flags) { self(h).rescans.fetch_add(1); };
  params_.clear = [](const clap_host_t*, clap_id, clap_param_clear_flags) {};
  params_.request_flush = [](const clap_host_t* h) { self(h).flush_requests.fetch_add(1); };
  // The atomic counter hands out ids 1, 2, 3 and so on, so timers registered from several threads
  // never share an id; the requested period is ignored.
  timers_.register_timer = [](const clap_host_t* h, std::uint32_t, clap_id* id) {
    *id = self(h).next_timer.fetch_add(1);
    return true;
  };
  timers_.unregister_timer = [](const clap_host_t*, clap_id) { return true; };
  gui_.resize_hints_changed = [](const clap_host_t*) {};
  gui_.request_resize = [](const clap_host_t*, std::uint32_t, std::uint32_t) { return true; };
  gui_.request_show = [](const clap_host_t*) { return true; };
  gui_.request_hide = [](const clap_host_t*) { return true; };
  gui_.closed = [](const clap_host_t*, bool) {};
}

}  // namespace korvo::stress
