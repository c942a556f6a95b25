// korvo-vst3-host: loads a VST3 module or bundle like a host does and prints
// its class, its parameters and, with --play KEY, the level of one second of
// that key at 48 kHz; with --rates, what setupProcessing, setActive and a block
// answer at the sample rates a VST3 validator tries (and at rates no plug-in
// plays), each refused setup followed by an activation of the previous one.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "clap-vst3/testing/sample_rates.h"
#include "tools/vst3-host/vst3_host.h"

using namespace mosswork::vst3;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: korvo-vst3-host <module or .vst3 bundle> [--play KEY | --rates]\n");
    return 2;
  }
  std::string path = argv[1];
  if (path.size() > 5 && path.ends_with(".vst3")) {
    const std::string inner = host::bundle_binary(path);
    if (FILE* f = std::fopen(inner.c_str(), "rb")) {
      std::fclose(f);
      path = inner;
    }
  }
  auto module = host::Module::load(path);
  if (!module) {
    std::fprintf(stderr, "korvo-vst3-host: %s\n", module.error().c_str());
    return 1;
  }
  PClassInfo2 info{};
  (*module)->factory()->getClassInfo2(0, &info);
  std::printf("class: %s\nvendor: %s\nversion: %s\nsub-categories: %s\nclass id:", info.name, info.vendor,
              info.version, info.subCategories);
  for (unsigned char byte : info.cid) std::printf(" %02X", byte);
  std::printf("\n");

  auto instance = host::Instance::create(**module);
  if (!instance) {
    std::fprintf(stderr, "korvo-vst3-host: %s\n", instance.error().c_str());
    return 1;
  }
  IEditController* controller = (*instance)->controller();
  const int32 count = controller->getParameterCount();
  std::printf("parameters: %d\n", count);
  for (int32 i = 0; i < count; ++i) {
    ParameterInfo p{};
    controller->getParameterInfo(i, p);
    if (p.flags & ParameterInfo::kIsHidden) continue;
    std::printf("%d\t%u\t%s\tsteps=%d\tdefault=%.6f\tflags=%d\n", i, p.id, host::narrow(p.title).c_str(), p.stepCount,
                p.defaultNormalizedValue, p.flags);
  }

  if (argc >= 4 && std::strcmp(argv[2], "--play") == 0) {
    const int key = std::atoi(argv[3]);
    if (!(*instance)->start(48000.0, 512)) {
      std::fprintf(stderr, "korvo-vst3-host: could not start processing\n");
      return 1;
    }
    testing::EventList events;
    events.note(true, 0, static_cast<int16>(key), 0.8f);
    double peak = 0.0;
    double sum = 0.0;
    for (int block = 0; block < 94; ++block) {
      const host::Block out = (*instance)->process(512, block == 0 ? &events : nullptr, nullptr);
      for (float s : out.left) {
        peak = std::fmax(peak, std::fabs(s));
        sum += static_cast<double>(s) * s;
      }
    }
    std::printf("play %d: peak %.4f rms %.4f\n", key, peak, std::sqrt(sum / (94.0 * 512.0)));
  }

  if (argc >= 3 && std::strcmp(argv[2], "--rates") == 0) {
    const auto answer = [](tresult r) { return r == kResultOk ? "ok" : r == kResultFalse ? "false" : "error"; };
    bool consistent = true;
    for (const double rate : testing::checked_sample_rates()) {
      const host::RateCheck check = (*instance)->check_rate(rate, 512);
      std::printf("rate %.8g Hz: setupProcessing %s, setActive %s%s, process %s%s\n", rate, answer(check.setup),
                  answer(check.activate), check.setup == kResultOk ? "" : " (previous setup)", answer(check.process),
                  check.process == kResultOk && !check.finite ? ", not finite" : "");
      consistent = consistent && check.activate == kResultOk && check.process == kResultOk && check.finite;
    }
    if (!consistent) return 1;
  }
  return 0;
}
