// clap-host: drives a CLAP module from the command line.
//
//   clap-host <module.clap> [command ...]
//
// Commands run in order on one instance (created and initialised first):
//   info                 descriptor, extensions and ports
//   params               one line per parameter: index, id, flags, name, min, max, default
//   get <id>             the parameter's value and its text
//   set <id> <value>     a parameter value event through the parameter flush
//   text <id> <value>    the text of a value;   parse <id> <text>   the value of a text
//   save <file>          write the state blob;  load <file>         read one
//   activate <rate>      activate at a sample rate;  deactivate
//   process <frames>     one block, prints the peak of the output

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "clap_host.h"

using namespace mosswork::clap_host;

namespace {

// These are the extensions the info command probes and reports.
const char* extension_ids[] = {CLAP_EXT_GUI,         CLAP_EXT_STATE,   CLAP_EXT_PARAMS,       CLAP_EXT_NOTE_PORTS,
                               CLAP_EXT_AUDIO_PORTS, CLAP_EXT_LATENCY, CLAP_EXT_TIMER_SUPPORT};

// Clears the log after printing, so each command shows only the lines it caused.
void print_log(Host& host) {
  for (const LogLine& line : host.log) std::printf("host log [%d]: %s\n", line.severity, line.text.c_str());
  host.log.clear();
}

// Usage errors exit with 2, while load and create failures exit with 1.
int usage() {
  std::fprintf(stderr, "usage: clap-host <module.clap> [info|params|get ID|set ID V|text ID V|parse ID T|"
                       "save FILE|load FILE|activate RATE|deactivate|process FRAMES] ...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  auto module = Module::load(argv[1]);
  if (!module) {
    std::fprintf(stderr, "%s\n", module.error().c_str());
    return 1;
  }
  // The entry must be initialised before any instance is created; deinit runs only after the inner
  // scope has destroyed the instance and the host.
  if (!(*module)->init()) {
    std::fprintf(stderr, "entry init failed\n");
    return 1;
  }
  int status = 0;
  {
    Host host;
    // The instance is declared after the host, so it is destroyed first and never outlives the
    // host record it holds.
    auto instance = Instance::create(**module, host);
    if (!instance || !instance->init()) {
      print_log(host);
      std::fprintf(stderr, "the plug-in could not be created\n");
      (*module)->deinit();
      return 1;
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    // Past the end it returns an empty string, so a missing number parses as 0 and missing text as
    // empty.
    auto arg = [&](std::size_t i) -> const std::string& {
      static const std::string empty;
      return i < args.size() ? args[i] : empty;
    };
    // The loop stops after the first command that sets a non-zero status.
    for (std::size_t i = 0; i < args.size() && status == 0; ++i) {
      const std::string& command = args[i];
      if (command == "info") {
        const clap_plugin_descriptor_t* d = instance->descriptor();
        std::printf("id: %s\nname: %s\nvendor: %s\nversion: %s\nfeatures:", d->id, d->name, d->vendor, d->version);
        // The feature list ends at a null entry, and a null list prints nothing.
        for (const char* const* f = d->features; f != nullptr && *f != nullptr; ++f) std::printf(" %s", *f);
        std::printf("\nextensions:");
        for (const char* id : extension_ids) std::printf(" %s%s", id, instance->extension(id) ? "" : "(missing)");
        std::printf("\n");
        if (const auto* ports = instance->ext<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS)) {
          // Passing false asks for output ports; the note-port loop below passes true for input
          // ports.
          for (std::uint32_t p = 0; p < ports->count(instance->plugin(), false); ++p) {
            clap_audio_port_info_t info{};
            if (ports->get(instance->plugin(), p, false, &info)) {
              std::printf("audio out %u: id %u \"%s\" %u channels %s\n", p, info.id, info.name, info.channel_count,
                          info.port_type ? info.port_type : "-");
            }
          }
        }
        if (const auto* ports = instance->ext<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS)) {
          for (std::uint32_t p = 0; p < ports->count(instance->plugin(), true); ++p) {
            clap_note_port_info_t info{};
            if (ports->get(instance->plugin(), p, true, &info)) {
              std::printf("note in %u: id %u \"%s\" dialects 0x%x preferred 0x%x\n", p, info.id, info.name,
                          info.supported_dialects, info.preferred_dialect);
            }
          }
        }
      } else if (command == "params") {
        const std::uint32_t count = instance->params()->count(instance->plugin());
        for (std::uint32_t p = 0; p < count; ++p) {
          const auto info = instance->param_info(p);
          if (!info) continue;
          // Flags print as five hex digits, and values use %.9g so a float round-trips.
          std::printf("%u\t%u\t0x%05x\t%s\t%.9g\t%.9g\t%.9g\n", p, info->id, info->flags, info->name, info->min_value,
                      info->max_value, info->default_value);
        }
      } else if (command == "get") {
        // Each ++i consumes one operand, so the next command is read after them.
        const clap_id id = static_cast<clap_id>(std::strtoul(arg(++i).c_str(), nullptr, 10));
        const auto value = instance->get_value(id);
        if (!value) {
          std::printf("get %u: refused\n", id);
        } else {
          const auto text = instance->value_to_text(id, *value);
          std::printf("get %u: %.9g (%s)\n", id, *value, text ? text->c_str() : "?");
        }
      } else if (command == "set") {
        const clap_id id = static_cast<clap_id>(std::strtoul(arg(++i).c_str(), nullptr, 10));
        const double value = std::strtod(arg(++i).c_str(), nullptr);
        // Set goes through the parameter flush with fresh event lists; any events the plug-in
        // sends back are discarded.
        InputEvents in;
        in.param_value(0, id, value);
        OutputEvents out;
        instance->flush(in, out);
        std::printf("set %u: %.9g\n", id, value);
      } else if (command == "text") {
        const clap_id id = static_cast<clap_id>(std::strtoul(arg(++i).c_str(), nullptr, 10));
        const double value = std::strtod(arg(++i).c_str(), nullptr);
        const auto text = instance->value_to_text(id, value);
        std::printf("text %u %.9g: %s\n", id, value, text ? text->c_str() : "refused");
      } else if (command == "parse") {
        const clap_id id = static_cast<clap_id>(std::strtoul(arg(++i).c_str(), nullptr, 10));
        const std::string& text = arg(++i);
        const auto value = instance->text_to_value(id, text.c_str());
        if (value) {
          std::printf("parse %u \"%s\": %.9g\n", id, text.c_str(), *value);
        } else {
          std::printf("parse %u \"%s\": refused\n", id, text.c_str());
        }
      } else if (command == "save") {
        const std::string& path = arg(++i);
        const auto blob = instance->save_state();
        std::ofstream file(path, std::ios::binary);
        // A refused save or a failed write both report failure and set status 1, ending the run.
        if (!blob || !file.write(reinterpret_cast<const char*>(blob->data()), static_cast<std::streamsize>(blob->size()))) {
          std::printf("save %s: failed\n", path.c_str());
          status = 1;
        } else {
          std::printf("save %s: %zu bytes\n", path.c_str(), blob->size());
        }
      } else if (command == "load") {
        const std::string& path = arg(++i);
        std::ifstream file(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Reaching end of file counts as a good read; load_state is called only when the read
        // succeeded.
        const bool ok = file.good() || file.eof();
        std::printf("load %s: %s\n", path.c_str(), ok && instance->load_state(bytes) ? "ok" : "failed");
      } else if (command == "activate") {
        const double rate = std::strtod(arg(++i).c_str(), nullptr);
        std::printf("activate %.9g: %s\n", rate, instance->activate(rate) ? "ok" : "failed");
      } else if (command == "deactivate") {
        instance->deactivate();
        std::printf("deactivate\n");
      } else if (command == "process") {
        const auto frames = static_cast<std::uint32_t>(std::strtoul(arg(++i).c_str(), nullptr, 10));
        InputEvents in;
        OutputEvents out;
        // Processing is started and stopped around a single block, and neither result is checked.
        instance->start_processing();
        const Instance::Block block = instance->process(frames, in, out);
        instance->stop_processing();
        float peak = 0.0f;
        // The peak is the largest absolute sample over both channels. Buffers start at 1.0, so a
        // plug-in that writes nothing shows a peak of 1.
        for (std::uint32_t f = 0; f < frames; ++f) peak = std::fmax(peak, std::fmax(std::fabs(block.left[f]), std::fabs(block.right[f])));
        std::printf("process %u: status %d, peak %.9g, %zu output events\n", frames, block.status, peak, out.size());
      } else {
        // An unknown command prints the usage and sets status 2, which ends the loop.
        status = usage();
      }
      // The host log is printed after every command, including the one that fails.
      print_log(host);
    }
  }
  (*module)->deinit();
  return status;
}
