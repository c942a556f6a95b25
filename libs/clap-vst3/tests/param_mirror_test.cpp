/*
 * Tests the MIDI mirror. midi_bytes turns a channel, a controller and a normalised value into a
 * three-byte MIDI message, and midi_param and midi_target map a channel and controller to a
 * parameter id and back.
 */
#include "clap-vst3/param_mirror.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mosswork::vst3 {
namespace {

TEST(MidiBytes, ControllersPressureAndBendBecomeTheirMessages) {
  struct Case {
    int channel, controller;
    double value;
    MidiBytes expected;
  };
  // Each case traces one rule. The status byte carries the channel in its low nibble, so channel
  // 15 gives 0xBF. Pitch bend 0.5 becomes 8192, sent low seven bits first. NaN sends 0, and 4.0
  // clamps to 127.
  const Case cases[] = {
      {0, 1, 1.0, {{0xB0, 1, 127}}},
      {15, 64, 0.0, {{0xBF, 64, 0}}},
      {3, kAfterTouch, 0.5, {{0xD3, 64, 0}}},
      {0, kPitchBend, 0.5, {{0xE0, 0x00, 0x40}}},  // 8192 is the centre
      {1, kPitchBend, 1.0, {{0xE1, 0x7F, 0x7F}}},
      {0, 7, std::numeric_limits<double>::quiet_NaN(), {{0xB0, 7, 0}}},
      {0, 7, 4.0, {{0xB0, 7, 127}}},
  };
  for (const Case& c : cases) {
    const MidiBytes got = midi_bytes({c.channel, c.controller}, c.value);
    EXPECT_EQ(got.data[0], c.expected.data[0]) << c.controller;
    EXPECT_EQ(got.data[1], c.expected.data[1]) << c.controller;
    EXPECT_EQ(got.data[2], c.expected.data[2]) << c.controller;
  }
}

TEST(MidiParams, IdsRoundTripAndStayOutsideThePluginRange) {
  for (int channel : {0, 7, 15}) {
    for (int controller : {0, 64, int{kAfterTouch}, int{kPitchBend}}) {
      const ParamID id = ParamMirror::midi_param(channel, controller);
      const auto target = ParamMirror::midi_target(id);
      ASSERT_TRUE(target.has_value());
      EXPECT_EQ(target->channel, channel);
      EXPECT_EQ(target->controller, controller);
    }
  }
  EXPECT_FALSE(ParamMirror::midi_target(394).has_value());
  // The id one past channel 15's pitch bend must not decode, so the MIDI id range ends there.
  EXPECT_FALSE(ParamMirror::midi_target(ParamMirror::midi_param(15, kPitchBend) + 1).has_value());
}

}  // namespace
}  // namespace mosswork::vst3
