/*
 * Gives tests a clap_host_t whose get_extension serves the log, params, timer and gui host
 * extensions from this one object. Each callback finds the RecordingHost again through host_data
 * and appends to a public vector or counter that tests inspect. OutputRecord is an output event
 * list that copies each pushed event's bytes, so events can be read after the plug-in's own
 * buffers are gone.
 */
#pragma once

// A CLAP host for tests that records what a plug-in asks of it (log lines, flush
// requests, timers, resize requests), and an output event list that keeps copies.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clap-abi/clap/clap.h"

namespace korvo::testing {

// A host that records what the instance asks of it.
struct RecordingHost {
  clap_host_t host{};
  clap_host_log_t log{};
  clap_host_params_t params{};
  clap_host_timer_support_t timers{};
  clap_host_gui_t gui{};
  std::vector<std::string> log_texts;
  std::vector<std::uint32_t> timer_periods;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> resize_requests;
  int flush_requests = 0;
  std::vector<clap_id> unregistered;

  RecordingHost() {
    host.clap_version = CLAP_VERSION_INIT;
    // host_data points at this object, so a RecordingHost must not be moved or copied once a
    // plug-in has been given &host.
    host.host_data = this;
    host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
      auto* self = static_cast<RecordingHost*>(h->host_data);
      // The id is compared by content; any other extension id gets nullptr.
      const std::string_view name(id);
      if (name == CLAP_EXT_LOG) return &self->log;
      if (name == CLAP_EXT_PARAMS) return &self->params;
      if (name == CLAP_EXT_TIMER_SUPPORT) return &self->timers;
      if (name == CLAP_EXT_GUI) return &self->gui;
      return nullptr;
    };
    log.log = [](const clap_host_t* h, clap_log_severity, const char* msg) {
      static_cast<RecordingHost*>(h->host_data)->log_texts.emplace_back(msg);
    };
    // rescan and clear do nothing and are not recorded.
    params.rescan = [](const clap_host_t*, clap_param_rescan_flags) {};
    params.clear = [](const clap_host_t*, clap_id, clap_param_clear_flags) {};
    params.request_flush = [](const clap_host_t* h) { ++static_cast<RecordingHost*>(h->host_data)->flush_requests; };
    timers.register_timer = [](const clap_host_t* h, std::uint32_t period, clap_id* id) {
      static_cast<RecordingHost*>(h->host_data)->timer_periods.push_back(period);
      *id = 7;
      return true;
    };
    gui.request_resize = [](const clap_host_t* h, std::uint32_t w, std::uint32_t hh) {
      static_cast<RecordingHost*>(h->host_data)->resize_requests.emplace_back(w, hh);
      return true;
    };
    timers.unregister_timer = [](const clap_host_t* h, clap_id id) {
      static_cast<RecordingHost*>(h->host_data)->unregistered.push_back(id);
      return true;
    };
  }
};

struct OutputRecord {
  clap_output_events_t list{};
  std::vector<std::vector<std::uint8_t>> events;
  OutputRecord() {
    list.ctx = this;
    list.try_push = [](const clap_output_events_t* l, const clap_event_header_t* e) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(e);
      // Copies exactly e->size bytes, so each stored vector holds one whole event of its own type.
      static_cast<OutputRecord*>(l->ctx)->events.emplace_back(bytes, bytes + e->size);
      return true;
    };
  }
  const clap_event_header_t& at(std::size_t i) const {
    // The stored bytes are read as a header; callers cast further to the concrete event type after
    // checking type.
    return *reinterpret_cast<const clap_event_header_t*>(events[i].data());
  }
};

}  // namespace korvo::testing
