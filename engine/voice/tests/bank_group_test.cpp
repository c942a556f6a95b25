// Banks rendered together (their filter runs interleaved) sound exactly as the
// same banks rendered one after another: the same bits in the shared buffers.

#include "engine/voice/tests/bank_harness.h"
#include "support/testing/alloc_guard.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace korvo::testing {
namespace {

using mosswork::testing::AllocationGuard;

// One configuration for all four banks. factor multiplies each block length, and ring and
// cross_mod are set separately.
struct Case {
  std::uint64_t factor;
  std::uint8_t filter_mode, slope24;
  CrossMod cross_mod;
  std::uint8_t ring;
  float noise;
};

// Four banks with their own seeds and notes; bank `idle` gets none until late.
struct Quartet {
  Quartet(const Case& c, std::size_t idle) {
    for (std::size_t b = 0; b < 4; ++b) {
      // Each bank gets a distinct seed, and both quartets built from the same case get the same
      // seeds.
      h[b] = std::make_unique<BankHarness>(c.factor, 0x5EED0000ull + b);
      BlockSettings& s = h[b]->settings;
      s.filter_mode = c.filter_mode;
      s.slope24 = c.slope24;
      s.cross_mod = c.cross_mod;
      s.ring = c.ring;
      s.fm_amount = c.cross_mod == CrossMod::FM ? 0.4f : 0.0f;
      s.osc2_level = 0.5f;
      s.osc2_offset = 7.0f;
      s.noise_level = c.noise;
      s.noise_colour = 1;
      s.sub_level = 0.2f;
      s.cutoff = 900.0f;
      s.resonance = 0.85f;
      s.drive = 2.5f;
      h[b]->slots[1] = BankHarness::route(ModSource::Env1, ModDest::Cutoff, 0.6f);
      if (b == idle) continue;
      // Bank b starts notes on every (1 + b)th lane at pitch 40 + 5b + 3l. For example, bank 2
      // plays lanes 0, 3, 6 and so on, with note 50 on lane 0.
      for (std::size_t l = 0; l < LANES; l += 1 + b) h[b]->start(l, static_cast<std::uint8_t>(40 + 5 * b + 3 * l));
    }
  }
  std::array<std::unique_ptr<BankHarness>, 4> h;
};

std::array<VoiceSlices, 4> slices_of(Quartet& q) {
  return {q.h[0]->slices(), q.h[1]->slices(), q.h[2]->slices(), q.h[3]->slices()};
}

// Points each bank's settings at its own slots and recompiles its routes before every block,
// identically for both quartets.
void prepare_block(Quartet& q) {
  for (auto& b : q.h) {
    b->settings.slots = &b->slots;
    compile_routes(b->settings.routes, b->slots);
  }
}

TEST(BankGroup, BanksTogetherGiveTheBitsOfBanksInTurn) {
  const Case cases[] = {
      {2, 0, 1, CrossMod::Off, 0, 0.0f},  {2, 0, 0, CrossMod::Sync, 0, 0.3f}, {4, 1, 1, CrossMod::FM, 0, 0.0f},
      {4, 1, 0, CrossMod::Ring1, 1, 0.2f}, {8, 2, 1, CrossMod::Ring2, 2, 0.0f}, {2, 2, 0, CrossMod::Off, 0, 0.5f},
      {8, 3, 1, CrossMod::FM, 0, 0.1f},   {16, 0, 1, CrossMod::Off, 0, 0.1f},
  };
  // Nine lengths, including 1 and odd sizes, are cycled over 60 blocks and scaled by the factor.
  // For example, factor 4 makes the second block 28 samples.
  const std::size_t blocks[] = {32, 7, 1, 32, 19, 3, 32, 32, 11};
  for (const Case& c : cases) {
    // idle 4 matches no bank, so all four play from the start. idle 1 leaves bank 1 silent until
    // block 30.
    for (std::size_t idle : {std::size_t{1}, std::size_t{4}}) {
      SCOPED_TRACE("factor " + std::to_string(c.factor) + " mode " + std::to_string(c.filter_mode) + " slope24 " +
                   std::to_string(c.slope24) + " cross mod " + std::to_string(static_cast<int>(c.cross_mod)) +
                   " idle bank " + std::to_string(idle));
      Quartet in_turn(c, idle), together(c, idle);
      std::vector<float> la, ra, lb, rb;
      double energy = 0.0;
      for (int k = 0; k < 60; ++k) {
        const std::size_t n = blocks[k % 9] * c.factor;
        if (k == 30 && idle < 4) {
          in_turn.h[idle]->start(2, 61);
          together.h[idle]->start(2, 61);
        }
        // Releases every other lane of bank 0 at block 40, in both quartets alike.
        if (k == 40) {
          for (std::size_t l = 0; l < LANES; l += 2) {
            in_turn.h[0]->release(l);
            together.h[0]->release(l);
          }
        }
        prepare_block(in_turn);
        prepare_block(together);
        // Both buffer pairs start from the same offset values, so any difference in what the banks
        // write shows up as differing bits.
        la.assign(n, 0.25f);
        ra.assign(n, -0.5f);
        lb = la;
        rb = ra;
        for (auto& b : in_turn.h) b->bank.render(b->settings, b->slices(), la, ra);
        const std::array<Bank*, 4> banks{&together.h[0]->bank, &together.h[1]->bank, &together.h[2]->bank,
                                         &together.h[3]->bank};
        const auto slices = slices_of(together);
        // render_group takes bank 0's settings for the whole group; all four are built alike here.
        Bank::render_group(banks, together.h[0]->settings, slices, lb, rb);
        // memcmp demands identical bits, not merely close values.
        ASSERT_EQ(std::memcmp(la.data(), lb.data(), n * sizeof(float)), 0) << "block " << k;
        ASSERT_EQ(std::memcmp(ra.data(), rb.data(), n * sizeof(float)), 0) << "block " << k;
        for (std::size_t b = 0; b < 4; ++b) {
          ASSERT_EQ(in_turn.h[b]->active, together.h[b]->active) << "bank " << b << " block " << k;
        }
        // Energy is measured against la's starting value of 0.25.
        for (float v : la) energy += (v - 0.25) * (v - 0.25);
      }
      EXPECT_GT(energy, 1e-3);  // the banks did sound
    }
  }
}

TEST(BankGroup, RenderingTogetherAllocatesNothing) {
  Quartet q({4, 0, 1, CrossMod::Ring2, 2, 0.1f}, 4);
  std::vector<float> l(32 * 4), r(l.size());
  prepare_block(q);
  const std::array<Bank*, 4> banks{&q.h[0]->bank, &q.h[1]->bank, &q.h[2]->bank, &q.h[3]->bank};
  const auto slices = slices_of(q);
  {
    // The guard counts allocations only while in scope. Twenty grouped renders, with Ring 2 and
    // noise on, must allocate nothing.
    AllocationGuard guard;
    for (int k = 0; k < 20; ++k) Bank::render_group(banks, q.h[0]->settings, slices, l, r);
    EXPECT_EQ(guard.allocations(), 0u);
  }
  // Confirms that allocation counting was active, so the zero count above carries weight.
  EXPECT_TRUE(mosswork::testing::allocation_counting_active());
}

}  // namespace
}  // namespace korvo::testing
