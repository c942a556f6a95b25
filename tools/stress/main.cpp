// korvo-stress: drives korvo-7b as restless, careless and crowded hosts do.
//
//   korvo-stress [legal|abuse|soak|all] [--face clap|vst3|both] [--seconds S]
//                [--instances N] [--seed N] [--max-growth-kib K] [--max-heap-growth-kib H]
//                [--memory-at M[,M...]]
//
// Faces run one after the other, each for S seconds per scenario. --memory-at
// prints the soak's resident memory and heap in use at those minutes from its
// start (a minute at the very end of the run is read there), e.g. a 30-minute
// soak with --seconds 1800 --memory-at 2,30.
//
// Prints one line per scenario and face with what was done and found; exits 1
// when any fault was found (a legal call refused, a sample that is not finite, an
// allocation on an audio thread, a hostile input taken, no sound afterwards, or,
// after the soak settled, resident memory growing by more than K KiB or the heap
// in use by more than H KiB). Resident memory also counts what the allocator
// keeps for itself; the heap in use is what the program holds.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/testing/alloc_guard.h"
#include "tools/stress/faces.h"
#include "tools/stress/scenarios.h"

namespace {

using namespace korvo::stress;

int usage() {
  std::fprintf(stderr,
               "usage: korvo-stress [legal|abuse|soak|all] [--face clap|vst3|both] [--seconds S] [--instances N] "
               "[--seed N] [--max-growth-kib K] [--max-heap-growth-kib H] [--memory-at M[,M...]]\n");
  return 2;
}

// "2,30" as minutes; empty when a minute is not a positive number or they do not ascend.
std::vector<double> parse_minutes(const char* text) {
  std::vector<double> minutes;
  for (const char* p = text; *p != 0;) {
    char* end = nullptr;
    const double minute = std::strtod(p, &end);
    if (end == p || !(minute > 0.0) || !std::isfinite(minute) || (!minutes.empty() && minute <= minutes.back())) {
      return {};
    }
    minutes.push_back(minute);
    if (*end == ',') {
      p = end + 1;
    } else if (*end == 0) {
      p = end;
    } else {
      return {};
    }
  }
  return minutes;
}

void print_readings(const StressReport& report) {
  for (const MemoryReading& reading : report.memory_readings) {
    std::printf("  minute %g: resident memory %llu KiB, heap in use %s\n", reading.minute,
                static_cast<unsigned long long>(reading.sample.resident_kib),
                reading.sample.heap_kib ? (std::to_string(*reading.sample.heap_kib) + " KiB").c_str() : "unknown");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string scenario = "all";
  std::vector<Face> faces{Face::clap, Face::vst3};
  StressOptions options;
  std::uint64_t max_growth_kib = 8192;
  std::uint64_t max_heap_growth_kib = 1024;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--face" && has_value) {
      const std::string_view face = argv[++i];
      if (face == "clap") faces = {Face::clap};
      else if (face == "vst3") faces = {Face::vst3};
      else if (face != "both") return usage();
    } else if (arg == "--seconds" && has_value) {
      options.seconds = std::atof(argv[++i]);
    } else if (arg == "--instances" && has_value) {
      options.instances = std::atoi(argv[++i]);
    } else if (arg == "--seed" && has_value) {
      options.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--max-growth-kib" && has_value) {
      max_growth_kib = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--max-heap-growth-kib" && has_value) {
      max_heap_growth_kib = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--memory-at" && has_value) {
      options.memory_minutes = parse_minutes(argv[++i]);
      if (options.memory_minutes.empty()) return usage();
    } else if (arg == "legal" || arg == "abuse" || arg == "soak" || arg == "all") {
      scenario = arg;
    } else {
      return usage();
    }
  }
  if (!(options.seconds > 0.0) || options.instances < 1) return usage();
  if (!options.memory_minutes.empty() && options.memory_minutes.back() * 60.0 > options.seconds) {
    std::fprintf(stderr, "korvo-stress: --memory-at asks for a minute past the end of the run\n");
    return 2;
  }
  if (!mosswork::testing::allocation_counting_active()) {
    std::fprintf(stderr, "korvo-stress: allocation counting is not linked in\n");
    return 2;
  }

  PluginModule module;
  bool clean = true;
  for (const Face face : faces) {
    options.face = face;
    for (const std::string_view name : {"legal", "abuse", "soak"}) {
      if (scenario != "all" && scenario != name) continue;
      const StressReport report = name == "legal"   ? run_legal(options)
                                  : name == "abuse" ? run_abuse(options)
                                                    : run_soak(options);
      bool ok = report.clean();
      std::printf("stress %.*s %s: %s\n", static_cast<int>(name.size()), name.data(), face_name(face).c_str(),
                  report.summary().c_str());
      if (name == "soak") {
        print_readings(report);
        const MemorySample& settled = report.memory_settled;
        const MemorySample& end = report.memory_end;
        if (end.resident_kib > settled.resident_kib + max_growth_kib) {
          std::printf("  fault: resident memory grew by %llu KiB after it settled\n",
                      static_cast<unsigned long long>(end.resident_kib - settled.resident_kib));
          ok = false;
        }
        if (settled.heap_kib && end.heap_kib && *end.heap_kib > *settled.heap_kib + max_heap_growth_kib) {
          std::printf("  fault: the heap in use grew by %llu KiB after it settled\n",
                      static_cast<unsigned long long>(*end.heap_kib - *settled.heap_kib));
          ok = false;
        }
      }
      for (const std::string& fault : report.faults) std::printf("  fault: %s\n", fault.c_str());
      std::fflush(stdout);
      clean = clean && ok;
    }
  }
  return clean ? 0 : 1;
}
