// korvo-7b.clap played through the test host: notes on their frames, pitch,
// release, unison and stealing, the solo note stack, split and layering, the
// pedal, bend and pressure, and the same sound whatever the host's block size.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/params/matrix_slot.h"
#include "engine/params/matrix_slot.h"
#include "fixture.h"
#include "sound_fixture.h"

namespace mosswork::clap_host::testing {
namespace {

using korvo::ParamId;
using mosswork::testing::peak;
using mosswork::testing::rms;

// An instance at 48 kHz, active and processing.
class Sound : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    ASSERT_TRUE(plugin().activate(RATE, 1, 4096));
    ASSERT_TRUE(plugin().start_processing());
  }
  void TearDown() override {
    stop();
    PluginTest::TearDown();
  }
  void stop() {
    if (instance_) {
      plugin().stop_processing();
      plugin().deactivate();
      instance_.reset();
    }
  }
  // A new instance with every value at its default, for the next case of a table.
  void fresh() {
    stop();
    instance_ = Instance::create(*module_, host_);
    ASSERT_NE(instance_, nullptr);
    ASSERT_TRUE(instance_->init());
    ASSERT_TRUE(plugin().activate(RATE, 1, 4096));
    ASSERT_TRUE(plugin().start_processing());
  }
  Take run(const Score& score, double seconds, std::uint32_t block = 128,
           const std::optional<Song>& song = std::nullopt) {
    return play(plugin().plugin(), score, at_seconds(seconds), block, song);
  }
};

TEST_F(Sound, ANoteAtFrame64IsSilentBeforeAndSoundsFromItsFrameInEveryBlockSize) {
  for (const std::uint32_t block : {1u, 32u, 100u, 512u}) {
    fresh();
    Score score;
    score.note_on(64, 60);
    const Take take = run(score, 0.05, block);
    for (std::size_t i = 0; i < 64; ++i) {
      ASSERT_EQ(take.left[i], 0.0f) << "block " << block << " frame " << i;
      ASSERT_EQ(take.right[i], 0.0f) << "block " << block << " frame " << i;
    }
    // Within a millisecond of its frame the note is heard, and it keeps sounding.
    EXPECT_LE(first_above(take, 64, 1e-4f), 64u + 48u) << block;
    EXPECT_GT(rms(take.l(0.01, 0.05)), 0.01) << block;
  }
}

TEST_F(Sound, TheDefaultPatchPlaysItsKeyWithOscillator2AnOctaveBelow) {
  // The table's defaults: both oscillators Saw, Osc 1 at 0 oct, Osc 2 at -1 oct and level 0.6.
  EXPECT_EQ(plugin().value_to_text(row(ParamId::osc1_octave), *plugin().get_value(row(ParamId::osc1_octave))),
            "0 oct");
  EXPECT_EQ(plugin().value_to_text(row(ParamId::osc2_octave), *plugin().get_value(row(ParamId::osc2_octave))),
            "-1 oct");
  EXPECT_EQ(plugin().value_to_text(row(ParamId::osc1_wave), *plugin().get_value(row(ParamId::osc1_wave))), "Saw");
  EXPECT_EQ(plugin().value_to_text(row(ParamId::osc2_wave), *plugin().get_value(row(ParamId::osc2_wave))), "Saw");
  EXPECT_FLOAT_EQ(static_cast<float>(*plugin().get_value(row(ParamId::osc2_level))), 0.6f);

  for (const int key : {45, 57, 69}) {
    fresh();
    Score score;
    score.note_on(0, static_cast<std::int16_t>(key));
    const Take take = run(score, 0.6);
    const auto s = take.l(0.1, 0.6);
    const double f = key_hz(key);
    // The key's own frequency (Osc 1's fundamental) is the strongest partial, and the
    // sound's period is twice the key's: Osc 2 adds the partial an octave below.
    EXPECT_LT(std::fabs(cents(hz(s), f)), 5.0) << key << ": " << hz(s) << " Hz";
    EXPECT_GT(level(s, f / 2.0), 0.5 * level(s, f)) << key;
    EXPECT_GT(level(s, 1.5 * f), 0.2 * level(s, f)) << key << ": the octave-below saw's third partial";
    // Nothing between the partials of f / 2.
    EXPECT_LT(level(s, 0.75 * f), 0.001 * level(s, f)) << key;
  }

  // Osc 2 off: a plain saw on the key, with nothing an octave below.
  fresh();
  Score score;
  score.param(0, row(ParamId::osc2_level), 0.0);
  score.note_on(0, 69);
  const Take take = run(score, 0.6);
  const auto s = take.l(0.1, 0.6);
  EXPECT_LT(std::fabs(cents(hz(s), 440.0)), 5.0) << hz(s);
  EXPECT_LT(level(s, 220.0), 0.001 * level(s, 440.0));
  EXPECT_GT(level(s, 880.0), 0.2 * level(s, 440.0)) << "a saw's second partial";
}

TEST_F(Sound, NoteOffReleasesAndTheOutputFallsToExactlyZero) {
  Score score;
  score.note_on(0, 60);
  score.note_off(at_seconds(0.3), 60);
  const Take take = run(score, 2.0);
  const double held = rms(take.l(0.2, 0.3));
  EXPECT_GT(held, 0.05);
  // Release (0.3 s): quieter soon after the key goes up ...
  EXPECT_LT(rms(take.l(0.5, 0.6)), 0.5 * held);
  // ... and then nothing at all: the voice is free and nothing rings on.
  const std::size_t zero_from = at_seconds(1.5);
  for (std::size_t i = zero_from; i < take.left.size(); ++i) {
    ASSERT_EQ(take.left[i], 0.0f) << i;
    ASSERT_EQ(take.right[i], 0.0f) << i;
  }
}

TEST_F(Sound, UnisonStacksTheNoteAcrossTheDetune) {
  struct Case {
    int width;                    // Width choice: 0 one voice, 1 two, 2 four
    std::vector<double> offsets;  // cents of the stack's voices
  };
  // Each voice of a stack of n sounds at 1 / sqrt(n) of a lone voice, so the stack
  // keeps the loudness of one voice.
  double lone = 0.0;
  for (const Case& c : {Case{0, {0.0}}, Case{1, {-50.0, 50.0}}, Case{2, {-50.0, -50.0 / 3, 50.0 / 3, 50.0}}}) {
    fresh();
    Score score;
    plain_sine(score);
    score.param(0, row(ParamId::stack_width), c.width);
    score.param(0, row(ParamId::unison_detune), 50.0);
    score.note_on(0, 69);
    const Take take = run(score, 1.1);
    const auto s = take.l(0.1, 1.1);  // 1 s: 1 Hz bins, the closest voices are 9 Hz apart
    if (c.width == 0) {
      lone = level(s, 440.0);
      ASSERT_GT(lone, 0.1);
    }
    const double expected = lone / std::sqrt(static_cast<double>(c.offsets.size()));
    for (const double offset : c.offsets) {
      EXPECT_NEAR(level(s, 440.0 * std::pow(2.0, offset / 1200.0)), expected, 0.05 * expected)
          << "width " << c.width << ", voice at " << offset << " ct";
    }
    EXPECT_LT(level(s, 440.0 * std::pow(2.0, 33.0 / 1200.0)), 0.01 * lone)
        << "width " << c.width << ": nothing between the voices";
  }
}

TEST_F(Sound, ANoteBeyondThe32VoicesStealsAWholeStackReleasedFirstThenOldest) {
  // Width 8: four notes take all 32 voices; the fifth steals a stack of 8.
  struct Case {
    bool release_second;  // the second note's key goes up before the fifth note
    int stolen;           // the key whose stack the fifth note takes
  };
  const int keys[] = {48, 55, 62, 69};
  for (const Case& c : {Case{false, 48}, Case{true, 55}}) {
    fresh();
    Score score;
    plain_sine(score);
    score.param(0, row(ParamId::stack_width), 3);
    score.param(0, row(ParamId::unison_detune), 0.0);
    score.param(0, row(ParamId::stack_phase), 0.0);   // a stack's voices start in phase: one full tone
    score.param(0, row(ParamId::env2_release), 3.0);  // a released note keeps ringing
    for (int i = 0; i < 4; ++i) score.note_on(static_cast<std::uint32_t>(at_seconds(0.05 * i)), keys[i]);
    if (c.release_second) score.note_off(at_seconds(0.25), 55);
    score.note_on(at_seconds(0.3), 76);
    const Take take = run(score, 0.8);
    const auto before = take.l(0.31 - 0.25, 0.3);
    const auto after = take.l(0.4, 0.8);
    for (const int key : keys) {
      EXPECT_GT(level(before, key_hz(key)), 0.3) << key;
      if (key == c.stolen) {
        EXPECT_LT(level(after, key_hz(key)), 0.01 * level(before, key_hz(key)))
            << "the stack of " << key << " was taken";
      } else {
        EXPECT_GT(level(after, key_hz(key)), 0.3 * level(before, key_hz(key)))
            << key << " keeps its voices (stolen " << c.stolen << ")";
      }
    }
    EXPECT_GT(level(after, key_hz(76)), 0.05);
  }
}

TEST_F(Sound, SoloKeepsItsNoteStackAndLegatoDoesNotRestart) {
  Score score;
  plain_sine(score);
  score.param(0, row(ParamId::voice_mode), 1.0);  // Solo
  score.note_on(0, 60);
  score.note_on(at_seconds(0.25), 67);
  score.note_on(at_seconds(0.5), 64);
  score.note_off(at_seconds(0.75), 64);  // back to 67
  score.note_off(at_seconds(1.0), 60);   // not the newest: 67 plays on
  score.note_off(at_seconds(1.25), 67);  // the last key: silence
  const Take take = run(score, 1.5);
  struct Window {
    double from;
    int key;
  };
  const std::vector<Window> windows = {{0.05, 60}, {0.3, 67}, {0.55, 64}, {0.8, 67}, {1.05, 67}};
  for (const Window& w : windows) {
    const auto s = take.l(w.from, w.from + 0.2);
    EXPECT_LT(std::fabs(cents(hz(s), key_hz(w.key))), 3.0) << w.from << " s: " << hz(s) << " Hz";
    for (const int other : {60, 64, 67}) {
      if (other != w.key) {
        EXPECT_LT(level(s, key_hz(other)), 0.01 * level(s, key_hz(w.key))) << w.from << " " << other;
      }
    }
  }
  EXPECT_LT(peak(take.l(1.3, 1.5)), 1e-3) << "the last key up ends the note";

  // An envelope that decays to nothing shows a restart: without legato the second key
  // starts the envelope again, with legato it carries on falling.
  for (const bool legato : {false, true}) {
    fresh();
    Score decay;
    plain_sine(decay);
    decay.param(0, row(ParamId::voice_mode), 1.0);
    decay.param(0, row(ParamId::legato), legato ? 1.0 : 0.0);
    decay.param(0, row(ParamId::env2_sustain), 0.0);
    decay.param(0, row(ParamId::env2_decay), 0.3);
    decay.note_on(0, 60);
    decay.note_on(at_seconds(0.3), 67);
    const Take t = run(decay, 0.4);
    const double before = rms(t.l(0.28, 0.3));
    const double after = rms(t.l(0.32, 0.34));
    EXPECT_LT(std::fabs(cents(hz(t.l(0.31, 0.4)), key_hz(67))), 15.0) << legato;
    if (legato) {
      EXPECT_LT(after, before) << "legato glides into the new key without a new attack";
    } else {
      EXPECT_GT(after, 3.0 * before) << "a new attack";
    }
  }
}

TEST_F(Sound, SplitAndLayerRouteByKey) {
  struct Case {
    bool layer2, split;
    int key;
    bool left, right;  // layer 1 is panned hard left, layer 2 hard right
  };
  const Case cases[] = {
      {true, true, 60, true, false},   // at the split point: layer 1
      {true, true, 59, false, true},   // below it: layer 2
      {true, false, 59, true, true},   // layered: both
      {false, true, 59, true, false},  // Layer 2 off: Split does nothing
  };
  for (const Case& c : cases) {
    fresh();
    Score score;
    score.param(0, LAYER2_SWITCH, c.layer2 ? 1.0 : 0.0);
    score.param(0, SPLIT_SWITCH, c.split ? 1.0 : 0.0);
    score.param(0, SPLIT_POINT, 60.0);
    score.param(0, row(ParamId::layer_pan, 0), -1.0);
    score.param(0, row(ParamId::layer_pan, 1), 1.0);
    score.note_on(0, static_cast<std::int16_t>(c.key));
    const Take take = run(score, 0.3);
    const double l = rms(take.l(0.05, 0.3)), r = rms(take.r(0.05, 0.3));
    const std::string what = "Layer 2 " + std::to_string(c.layer2) + ", Split " + std::to_string(c.split) +
                             ", key " + std::to_string(c.key) + ": " + std::to_string(l) + " / " + std::to_string(r);
    EXPECT_EQ(l > 0.02, c.left) << what;
    EXPECT_EQ(r > 0.02, c.right) << what;
    if (c.left != c.right) {
      EXPECT_LT(std::min(l, r), 0.01 * std::max(l, r)) << what;
    }
  }
}

TEST_F(Sound, TheSustainPedalHoldsReleasedKeysUntilItGoesUp) {
  // Notes as CLAP note events and as MIDI bytes; the pedal is controller 64.
  for (const bool as_midi : {false, true}) {
    for (const bool pedal : {false, true}) {
      fresh();
      Score score;
      if (as_midi) {
        score.midi(0, 0x90, 60, 100);
      } else {
        score.note_on(0, 60, 100.0 / 127.0);
      }
      if (pedal) score.midi(at_seconds(0.1), 0xB0, 64, 127);
      if (as_midi) {
        score.midi(at_seconds(0.2), 0x80, 60, 0);
      } else {
        score.note_off(at_seconds(0.2), 60);
      }
      if (pedal) score.midi(at_seconds(1.0), 0xB0, 64, 0);
      const Take take = run(score, 2.2);
      const double held = rms(take.l(0.1, 0.2));
      const double late = rms(take.l(0.8, 1.0));
      const std::string what = std::string(as_midi ? "MIDI" : "CLAP") + (pedal ? " with pedal" : " without pedal");
      EXPECT_GT(held, 0.05) << what;
      if (pedal) {
        EXPECT_GT(late, 0.5 * held) << what << ": the pedal holds the note";
      } else {
        EXPECT_EQ(peak(take.l(0.8, 1.0)), 0.0) << what;
      }
      EXPECT_EQ(peak(take.l(2.0, 2.2)), 0.0) << what << ": the pedal going up releases it";
    }
  }
}

TEST_F(Sound, PitchBendFollowsTheBendRangeInBothLayers) {
  struct Case {
    double range;         // Bend Range in semitones
    std::uint8_t lo, hi;  // 14-bit bend
    double semitones;
    bool layered;  // Layer 2 on, panned right, layer 1 panned left
  };
  const Case cases[] = {{2.0, 0x7F, 0x7F, 2.0, false}, {2.0, 0x00, 0x00, -2.0, false},
                        {12.0, 0x7F, 0x7F, 12.0, false}, {12.0, 0x00, 0x60, 6.0, false},
                        {2.0, 0x00, 0x40, 0.0, false},  {12.0, 0x00, 0x20, -6.0, true}};
  for (const Case& c : cases) {
    fresh();
    Score score;
    plain_sine(score, 0);
    score.param(0, row(ParamId::pitch_bend_range), c.range);
    if (c.layered) {
      plain_sine(score, 1);
      score.param(0, LAYER2_SWITCH, 1.0);
      score.param(0, row(ParamId::layer_pan, 0), -1.0);
      score.param(0, row(ParamId::layer_pan, 1), 1.0);
    }
    score.note_on(0, 69);
    score.midi(at_seconds(0.2), 0xE0, c.lo, c.hi);
    const Take take = run(score, 0.6);
    const double expected = 440.0 * std::pow(2.0, c.semitones / 12.0);
    for (const bool right : {false, true}) {
      if (right && !c.layered) continue;
      auto cut = [&](double from, double to) { return right ? take.r(from, to) : take.l(from, to); };
      EXPECT_LT(std::fabs(cents(hz(cut(0.0, 0.2)), 440.0)), 2.0);
      const double measured = hz(cut(0.3, 0.6));
      EXPECT_LT(std::fabs(cents(measured, expected)), 2.0)
          << "range " << c.range << ", bend " << int{c.hi} * 128 + c.lo << (right ? ", layer 2: " : ", layer 1: ")
          << measured << " Hz";
    }
  }
}

TEST_F(Sound, ChannelPressureReachesTheVoicesOfItsChannel) {
  // Pressure bends the pitch through a matrix slot: Aftertouch to Pitch at full depth
  // is 12 semitones at full pressure.
  struct Case {
    std::uint8_t channel;  // of the pressure message; the note plays on channel 0
    bool moves;
  };
  for (const Case& c : {Case{0, true}, Case{1, false}}) {
    fresh();
    Score score;
    plain_sine(score);
    score.param(0, korvo::matrix_row(0, 3, 0), 1.0);                                    // On
    score.param(0, korvo::matrix_row(0, 3, 1), static_cast<double>(korvo::ModSource::Aftertouch));
    score.param(0, korvo::matrix_row(0, 3, 2), static_cast<double>(korvo::ModDest::Pitch));
    score.param(0, row(ParamId::matrix_slot3_depth), 1.0);
    score.note_on(0, 69);
    score.midi(at_seconds(0.3), static_cast<std::uint8_t>(0xD0 | c.channel), 127, 0);
    score.midi(at_seconds(0.6), static_cast<std::uint8_t>(0xD0 | c.channel), 0, 0);
    const Take take = run(score, 0.9);
    const double before = cents(hz(take.l(0.05, 0.3)), 440.0);
    const double pressed = cents(hz(take.l(0.4, 0.6)), 440.0);
    const double after = cents(hz(take.l(0.7, 0.9)), 440.0);
    EXPECT_LT(std::fabs(before), 2.0);
    EXPECT_LT(std::fabs(after), 2.0) << "pressure 0 takes the bend away";
    EXPECT_NEAR(pressed, c.moves ? 1200.0 : 0.0, 2.0) << "pressure on channel " << int{c.channel};
  }
}

// The same phrase rendered in blocks of 1, 32, 100 and 512 frames. The engine cuts
// each rendered stretch into sub-blocks of at most 32 frames from its start and
// reads its block-rate controls (envelopes, LFOs, filter settings) once per
// sub-block, so two block sizes agree exactly only where their sub-blocks fall
// on the same frames:
// - events on the 32-frame grid: 512-frame blocks give the very same samples as
//   32-frame blocks; 100-frame blocks shift the sub-blocks between events (about
//   -68 dB, held below -60 dB); 1-frame blocks run the block-rate control every
//   frame (about -46 dB, held below -40 dB);
// - events between grid frames start a shifted run of sub-blocks up to the next
//   host block edge, so 512 and 100 differ alike (about -56 dB, held below -50 dB).
TEST_F(Sound, TheSoundIsTheSameWhateverTheHostsBlockSize) {
  auto phrase = [](std::uint32_t grid) {
    auto at = [grid](std::uint32_t frame) { return frame / grid * grid; };
    Score score;
    score.param(0, row(ParamId::stack_width), 1);
    score.note_on(at(10), 60, 0.8);
    score.note_on(at(777), 64, 0.6);
    score.note_on(at(4001), 67, 0.9);
    score.midi(at(6000), 0xE0, 0x00, 0x50);
    score.midi(at(9000), 0xB0, 1, 90);
    score.note_off(at(12345), 64);
    score.note_on(at(15000), 72, 0.7);
    score.note_off(at(18000), 60);
    return score;
  };
  struct Case {
    std::uint32_t grid;  // event frames are multiples of this
    std::uint32_t block;
    double bound_db;  // difference to the 32-frame render, relative to its level
  };
  const Case cases[] = {{32, 512, -300.0}, {32, 100, -60.0}, {32, 1, -40.0},
                        {1, 512, -50.0},   {1, 100, -50.0},  {1, 1, -40.0}};
  const double seconds = 0.5;
  std::uint32_t reference_grid = 0;
  Take reference;
  for (const Case& c : cases) {
    if (c.grid != reference_grid) {
      fresh();
      reference = run(phrase(c.grid), seconds, 32);
      reference_grid = c.grid;
      ASSERT_GT(rms(reference.left), 0.05);
    }
    fresh();
    const Take take = run(phrase(c.grid), seconds, c.block);
    std::vector<float> diff, both;
    for (std::size_t i = 0; i < take.left.size(); ++i) {
      diff.push_back(take.left[i] - reference.left[i]);
      diff.push_back(take.right[i] - reference.right[i]);
      both.push_back(reference.left[i]);
      both.push_back(reference.right[i]);
    }
    const double error = db(rms(diff) / rms(both));
    EXPECT_LT(error, c.bound_db) << "grid " << c.grid << ", block " << c.block;
    RecordProperty("difference_db_grid_" + std::to_string(c.grid) + "_block_" + std::to_string(c.block),
                   std::to_string(error));
  }
}

}  // namespace
}  // namespace mosswork::clap_host::testing
