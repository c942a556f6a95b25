/*
 * Holds the steps the recipes share: Osc 2 intervals, mod-matrix routes, hard sync, FM and ring
 * setups, glide, vibrato, unison voicing, picks from route tables, and tempo-division lookup. Each
 * step writes through PatchBuilder and draws from b.rng. Whether a draw is taken often depends on
 * an earlier draw, so each branch's draw count shifts every later value. Routes take matrix slots
 * from b.next_slot upward, while add_vibrato writes slot 1 directly. Octave and coarse rows hold
 * offsets added to hv::OCTAVE_ZERO and hv::COARSE_ZERO.
 */
#include "product/random/steps.h"

#include <array>
#include <cmath>
#include <string>

#include "product/random/draws.h"
#include "support/convert.h"
#include "support/fatal.h"
#include "tarvik-dsp/sync.h"

namespace korvo {
namespace {

namespace draw = random_draw;
namespace hv = host_value;

// Each entry is octaves, semitones and weight. For sync, these raise Osc 1 above Osc 2; for FM and
// ring, they place Osc 2 relative to Osc 1.
constexpr Interval SYNC_INTERVALS[] = {{0, 5, 1}, {0, 7, 2}, {1, -3, 1}, {1, 0, 3}, {1, 4, 1}, {1, 7, 1}};
constexpr Interval FM_INTERVALS[] = {{0, 0, 3}, {1, 0, 3}, {1, 7, 1}, {2, 0, 1}, {-1, 0, 1}};
constexpr Interval RING_INTERVALS[] = {{0, 7, 1}, {1, 0, 2}, {1, 7, 1}};

// Adds in int and narrows to int8, without the saturation osc1_octaves applies.
std::int8_t sum8(int a, int b) { return static_cast<std::int8_t>(a + b); }

// Osc 1's octave in octaves (the host row counts from -4).
std::int8_t osc1_octaves(PatchBuilder& b) {
  // For example, osc1_octave at OCTAVE_ZERO + 1 gives 1.
  return mosswork::saturating_cast<std::int8_t>(b[ParamId::osc1_octave] - static_cast<float>(hv::OCTAVE_ZERO));
}

}  // namespace

// Turns relative octaves and semitones into host rows by adding the zero offsets. It draws
// nothing.
void set_osc2_interval(PatchBuilder& b, std::int8_t octaves, std::int8_t semitones, float fine) {
  b[ParamId::osc2_octave] = sum8(octaves, hv::OCTAVE_ZERO);
  b[ParamId::osc2_coarse] = sum8(semitones, hv::COARSE_ZERO);
  b[ParamId::osc2_fine] = fine;
}

void add_route(PatchBuilder& b, ModSource source, ModDest dest, ModCurve curve, ModSource scale_by, float depth) {
  // Sixteen slots, 0..15. Once they are used, further routes are dropped without a trace and
  // next_slot stops advancing.
  if (b.next_slot > 15) return;
  const std::uint64_t s = b.next_slot++;
  b.slot(s, SlotField::On) = 1;
  b.slot(s, SlotField::Source) = static_cast<float>(source);
  b.slot(s, SlotField::Dest) = static_cast<float>(dest);
  b.slot(s, SlotField::Curve) = static_cast<float>(curve);
  b.slot(s, SlotField::ScaleBy) = static_cast<float>(scale_by);
  b.slot(s, SlotField::ScaleCurve) = static_cast<float>(ModCurve::Lin);
  // Holds the depth to -1..1; for example, 1.3 is stored as 1.
  b.slot_depth(s) = depth < -1.0f ? -1.0f : (depth > 1.0f ? 1.0f : depth);
}

void setup_hard_sync(PatchBuilder& b, float x, bool sweep_by_lfo2) {
  b[ParamId::cross_mod_type] = hv::XMOD_SYNC;
  // Osc 1's octave is read before it is overwritten below. Osc 2 is then placed at that octave
  // with no detune.
  const std::int8_t o1 = osc1_octaves(b);
  set_osc2_interval(b, o1, 0, 0.0f);
  // The synced oscillator is raised by the interval.
  const Interval& interval = draw::choose(b.rng, SYNC_INTERVALS);
  // For example, o1 = 0 with the {1, 7} interval puts Osc 1 at OCTAVE_ZERO + 1 with coarse
  // COARSE_ZERO + 7.
  b[ParamId::osc1_octave] = sum8(sum8(o1, interval.octaves), hv::OCTAVE_ZERO);
  b[ParamId::osc1_coarse] = sum8(interval.semitones, hv::COARSE_ZERO);
  b[ParamId::osc1_level] = draw::range(b.rng, 0.7f, 0.9f);
  b[ParamId::osc2_level] = draw::range(b.rng, 0.0f, 0.2f);
  // When the interval has no octave shift, the sweep always happens and the chance is never drawn.
  // Otherwise it happens with 80% chance, and one extra draw is taken.
  const bool sweep = interval.octaves == 0 || draw::chance(b.rng, 0.8f);
  if (!sweep) return;
  const float t = draw::jitter(b.rng, x);
  if (sweep_by_lfo2) {
    add_route(b, ModSource::Lfo2, ModDest::CrossModSweep, ModCurve::Lin, ModSource::None, draw::lerp(0.05f, 0.15f, t));
  } else {
    add_route(b, ModSource::Env1, ModDest::CrossModSweep, ModCurve::Lin, ModSource::None, draw::lerp(0.12f, 0.4f, t));
  }
}

void random_glide(PatchBuilder& b, float chance, float shortest, float longest, float legato_chance) {
  // The chance is always drawn; the time is drawn only when it passes. Legato is drawn only when
  // voice_mode is at least 0.5.
  if (draw::chance(b.rng, chance)) b[ParamId::portamento_time] = draw::log_range(b.rng, shortest, longest);
  if (b[ParamId::voice_mode] >= 0.5f) b[ParamId::legato] = draw::chance(b.rng, legato_chance) ? 1.0f : 0.0f;
}

void add_random_routes(PatchBuilder& b, std::span<const RouteTemplate> table, float x, float most) {
  const float u = draw::unit(b.rng);
  // The count is round(u * 0.6 - 0.3 + x * most). For example, u = 0.5, x = 0.6 and most = 2 give
  // 0 + 1.2, which rounds to 1.
  const float wanted = std::round((u * 0.6f - 0.3f) + x * most);
  const float limited = wanted < 0.0f ? 0.0f : (wanted > most ? most : wanted);
  std::size_t n = static_cast<std::size_t>(limited);
  // The count is capped by the table size too.
  if (n > table.size()) n = table.size();

  // Each template at most once: a chosen one is replaced by the pool's last.
  std::array<const RouteTemplate*, 8> pool{};
  // The pool holds eight pointers, so only a table's first eight templates can be picked.
  std::size_t left = table.size() < pool.size() ? table.size() : pool.size();
  for (std::size_t i = 0; i < left; ++i) pool[i] = &table[i];
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = static_cast<std::size_t>(draw::index(b.rng, left));
    const RouteTemplate& route = *pool[i];
    // Swap-remove: the live entry at the end fills the picked place and the pool shrinks. For
    // example, with left = 3 and i = 0, pool[0] takes pool[2] and left becomes 2.
    pool[i] = pool[--left];
    float depth = draw::lerp(route.min_depth, route.max_depth, draw::jitter(b.rng, x));
    // The sign chance is drawn only for templates with the bipolar flag set.
    if (route.bipolar && draw::chance(b.rng, 0.5f)) depth = -depth;
    add_route(b, route.source, route.dest, route.curve, ModSource::None, depth);
  }
}

void add_vibrato(PatchBuilder& b, float depth, float lowest_rate, float highest_rate, float delay, bool mod_wheel) {
  // Only ScaleBy and depth of slot 1 are written; its On, Source and Dest stay as they are.
  constexpr std::uint64_t vibrato_slot = 1;
  b.slot(vibrato_slot, SlotField::ScaleBy) = static_cast<float>(mod_wheel ? ModSource::ModWheel : ModSource::None);
  b.slot_depth(vibrato_slot) = depth;
  b[ParamId::lfo1_shape] = hv::LFO_SINE;
  b[ParamId::lfo1_rate] = draw::range(b.rng, lowest_rate, highest_rate);
  b[ParamId::lfo1_delay_time] = delay;
  // The fade is set equal to the delay only when there is a delay, which the Brass and String
  // traits check.
  if (delay > 0.0f) b[ParamId::lfo1_fade] = delay;
}

void random_voicing(PatchBuilder& b, float voice, WidthTable widths, float x) {
  b[ParamId::voice_mode] = voice;
  const float width = mosswork::pick_weighted(b.rng, widths);
  b[ParamId::stack_width] = width;
  // Detune and spread are drawn only for a nonzero width, and the distribution only for a width of
  // 2 or more, with 30% chance.
  if (width > 0.0f) {
    b[ParamId::unison_detune] = draw::lerp(6.0f, 22.0f, draw::jitter(b.rng, x));
    b[ParamId::spread] = draw::lerp(0.3f, 0.9f, draw::jitter(b.rng, x));
  }
  if (width >= 2.0f && draw::chance(b.rng, 0.3f)) {
    b[ParamId::stack_distrib] = draw::chance(b.rng, 0.5f) ? hv::DISTRIB_GEO : hv::DISTRIB_RND;
  }
}

void random_cross_mod(PatchBuilder& b, CrossModWeights w, float x) {
  // Off is 1 minus the other three weights, floored at 0. For example, 0.1, 0.15 and 0.1 leave
  // 0.65.
  const float off = std::fmax(0.0f, ((1.0f - w.sync) - w.fm) - w.ring);
  const mosswork::WeightedItem types[] = {
      {hv::XMOD_OFF, off}, {hv::XMOD_SYNC, w.sync}, {hv::XMOD_FM, w.fm}, {hv::XMOD_RING1, w.ring}};
  const float type = draw::choose(b.rng, types).value;
  // When Off is picked, none of the branches runs and this step writes nothing.
  if (type == hv::XMOD_SYNC) {
    setup_hard_sync(b, x, w.sweep_by_lfo2);
  } else if (type == hv::XMOD_FM) {
    b[ParamId::cross_mod_type] = hv::XMOD_FM;
    // With 50% chance, Osc 1 becomes a sine (2 in 3) or a triangle. Osc 2, the modulator, is a
    // sine 3 in 4 times.
    if (draw::chance(b.rng, 0.5f)) b[ParamId::osc1_wave] = draw::unit(b.rng) * 3.0f < 2.0f ? hv::SINE : hv::TRIANGLE;
    b[ParamId::osc2_wave] = draw::unit(b.rng) * 4.0f < 3.0f ? hv::SINE : hv::TRIANGLE;
    const std::int8_t o1 = osc1_octaves(b);
    const Interval& interval = draw::choose(b.rng, FM_INTERVALS);
    const float fine = draw::chance(b.rng, 0.3f) ? draw::range(b.rng, -4.0f, 4.0f) : 0.0f;
    set_osc2_interval(b, sum8(o1, interval.octaves), interval.semitones, fine);
    b[ParamId::osc2_level] = 0;  // the modulator is not heard
    b[ParamId::cross_mod_amount] = draw::lerp(0.03f, 0.25f, draw::jitter(b.rng, x));
    if (draw::chance(b.rng, 0.7f)) {
      add_route(b, ModSource::Env1, ModDest::CrossModAmt, ModCurve::Lin, ModSource::None,
                draw::lerp(0.03f, 0.1f, draw::jitter(b.rng, x)));
    }
  } else if (type == hv::XMOD_RING1) {
    // The ring weight is split evenly between the two ring types.
    b[ParamId::cross_mod_type] = draw::chance(b.rng, 0.5f) ? hv::XMOD_RING1 : hv::XMOD_RING2;
    const std::int8_t o1 = osc1_octaves(b);
    const Interval& interval = draw::choose(b.rng, RING_INTERVALS);
    const float fine = draw::range(b.rng, -3.0f, 3.0f);
    set_osc2_interval(b, sum8(o1, interval.octaves), interval.semitones, fine);
    b[ParamId::osc1_level] = 1;
    b[ParamId::osc2_level] = draw::range(b.rng, 0.2f, 0.45f);
  }
}

float division_value(ParamId rate, std::string_view label) {
  for (std::size_t d = 0; d < tarvik::dsp::SYNC_DIVISIONS.size(); ++d) {
    if (tarvik::dsp::SYNC_DIVISIONS[d].label != label) continue;
    // The division's index becomes a position capped at 1: index 8 gives 8 / 17, about 0.47, and
    // index 17 or above gives 1.
    const float p = std::fmin(static_cast<float>(d) / 17.0f, 1.0f);
    return value_at_position(param_def(rate), p);
  }
  // An unknown label stops the program here instead of returning a value.
  mosswork::fatal("no subdivision \"" + std::string(label) + "\"");
}

}  // namespace korvo
