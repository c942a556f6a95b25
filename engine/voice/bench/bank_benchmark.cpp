// Cost of one voice bank: nanoseconds per voice per oversampled sample, eight
// sounding voices rendered in 32-frame sub-blocks at 48 kHz.
//
//   DefaultPatch/F: two saws (osc 2 an octave down), LP 24 at 1 kHz, Env 2 on the
//                   amplitude, LFO 1 on pitch, Spread on pan.
//   AllSources/F:   the same plus the sub oscillator and pink noise, LP 24.
//   AllSourcesRing2/F: all sources with Ring 2 on a sine osc 2 (the lane-by-lane squarer).

#include "engine/params/matrix_slot.h"
#include "engine/voice/bank.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <vector>

namespace korvo {
namespace {

constexpr float RATE = 48000.0f;
constexpr std::size_t BLOCK = 32;

struct Rig {
  Rig(std::uint64_t factor, bool all_sources, bool ring2) : bank(RATE, 0x1B00000001ull) {
    const LayerPatch patch = default_patch();
    slots = patch.slots;
    s.factor = factor;
    s.oversampled_rate = RATE * static_cast<float>(factor);
    s.osc1_level = 0.8f;
    s.osc2_level = 0.6f;
    s.osc2_offset = -12.0f;
    s.cutoff = 1000.0f;
    s.resonance = 0.2f;
    s.slope24 = 1;
    s.lfo1_rate = 5.0f;
    s.spread = 0.5f;
    if (all_sources) {
      s.sub_level = 0.5f;
      s.noise_level = 0.2f;
      s.noise_colour = 1;
    }
    if (ring2) {
      s.cross_mod = CrossMod::Ring2;
      s.ring = 2;
      s.osc2_wave = Waveform::Sine;
    }
    s.slots = &slots;
    compile_routes(s.routes, slots);
    bank.set_envelopes({0.005f, 0.3f, 0.0f, 0.3f}, 0, {0.005f, 0.2f, 0.8f, 0.3f}, 1, 0.0f);
    for (std::size_t l = 0; l < LANES; ++l) {
      key[l] = static_cast<std::uint8_t>(48 + 5 * l);
      gate[l] = 1;
      active[l] = 1;
      velocity[l] = 1.0f;
      stack[l] = static_cast<float>(l) / 3.5f - 1.0f;
      bank.start_slot(l, 0);
    }
    left.assign(BLOCK * factor, 0.0f);
    right.assign(BLOCK * factor, 0.0f);
  }

  void block() {
    bank.render(s, VoiceSlices{key, gate, velocity, pressure, note_random, detune, stack, active}, left, right);
  }

  Bank bank;
  BlockSettings s;
  std::array<Slot, MATRIX_SLOTS> slots{};
  std::array<std::uint8_t, LANES> key{}, gate{}, active{};
  std::array<float, LANES> velocity{}, pressure{}, note_random{}, detune{}, stack{};
  std::vector<float> left, right;
};

void run(benchmark::State& state, bool all_sources, bool ring2) {
  const unsigned csr = _mm_getcsr();
  _mm_setcsr(csr | 0x8040);  // flush-to-zero and denormals-are-zero, as the processor runs
  const auto factor = static_cast<std::uint64_t>(state.range(0));
  Rig rig(factor, all_sources, ring2);
  for (int i = 0; i < 100; ++i) rig.block();  // past the attack: envelopes in sustain
  for (auto _ : state) {
    rig.block();
    benchmark::DoNotOptimize(rig.left.data());
  }
  const double voice_samples = static_cast<double>(LANES * BLOCK * factor);
  state.counters["ns_per_voice_sample"] = benchmark::Counter(
      voice_samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  _mm_setcsr(csr);
}

void DefaultPatch(benchmark::State& state) { run(state, false, false); }
void AllSources(benchmark::State& state) { run(state, true, false); }
void AllSourcesRing2(benchmark::State& state) { run(state, true, true); }

BENCHMARK(DefaultPatch)->Arg(2)->Arg(4)->Arg(8);
BENCHMARK(AllSources)->Arg(2)->Arg(4)->Arg(8);
BENCHMARK(AllSourcesRing2)->Arg(2)->Arg(4)->Arg(8);

}  // namespace
}  // namespace korvo
