/*
 * Checks the table of tempo-synced note divisions. It tests each label and length in beats in
 * table order, the plain, dotted and triplet pattern inside every group of three, and the
 * conversion of a length in beats to seconds and to a rate in hertz at a tempo.
 */
#include "tarvik-dsp/sync.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tarvik::dsp {
namespace {

TEST(SyncDivisions, LabelsAndLengthsInOrder) {
  struct Row {
    const char* label;
    float beats;
  };
  // Expected rows in table order, grouped plain, dotted, triplet per note; triplet values are
  // float literals of two thirds of the plain length, e.g. 1/4T is 0.6666667 beats.
  const Row rows[SYNC_DIVISION_COUNT] = {
      {"1/1", 4.0f},       {"1/1.", 6.0f},       {"1/1T", 2.6666667f},  {"1/2", 2.0f},        {"1/2.", 3.0f},
      {"1/2T", 1.3333334f}, {"1/4", 1.0f},       {"1/4.", 1.5f},        {"1/4T", 0.6666667f}, {"1/8", 0.5f},
      {"1/8.", 0.75f},     {"1/8T", 0.33333334f}, {"1/16", 0.25f},      {"1/16.", 0.375f},    {"1/16T", 0.16666667f},
      {"1/32", 0.125f},    {"1/32.", 0.1875f},   {"1/32T", 0.083333336f},
  };
  ASSERT_EQ(SYNC_DIVISIONS.size(), 18u);
  for (std::size_t i = 0; i < SYNC_DIVISION_COUNT; ++i) {
    EXPECT_EQ(SYNC_DIVISIONS[i].label, rows[i].label) << i;
    // Exact float comparison, so the table must hold these literals bit for bit.
    EXPECT_EQ(SYNC_DIVISIONS[i].beats, rows[i].beats) << i;
  }
}

TEST(SyncDivisions, DottedIsLongerAndTripletShorterThanPlain) {
  std::set<std::string> labels;
  // Six notes from 1/1 to 1/32; note k's group starts at index 3k.
  for (std::size_t note = 0; note < 6; ++note) {
    const SyncDivision& plain = SYNC_DIVISIONS[3 * note];
    const SyncDivision& dotted = SYNC_DIVISIONS[3 * note + 1];
    const SyncDivision& triplet = SYNC_DIVISIONS[3 * note + 2];
    // Plain lengths halve per note: 4 beats at note 0 down to 4/32 = 0.125 at note 5.
    EXPECT_EQ(plain.beats, 4.0f / static_cast<float>(1 << note));
    EXPECT_EQ(dotted.beats, plain.beats * 1.5f);
    // Within a few ulps only, since two thirds has no exact float.
    EXPECT_FLOAT_EQ(triplet.beats, plain.beats * 2.0f / 3.0f);
    EXPECT_EQ(std::string(dotted.label), std::string(plain.label) + ".");
    EXPECT_EQ(std::string(triplet.label), std::string(plain.label) + "T");
    labels.insert(std::string(plain.label));
    labels.insert(std::string(dotted.label));
    labels.insert(std::string(triplet.label));
  }
  // Eighteen distinct labels means no label repeats.
  EXPECT_EQ(labels.size(), 18u);
}

TEST(SyncDivisions, TimesAndRatesAtATempo) {
  // At 120 BPM a beat lasts 0.5 s, so one beat gives 0.5 s and the dotted whole note's 6 beats
  // give 3 s.
  EXPECT_DOUBLE_EQ(division_seconds(SYNC_DIVISIONS[6].beats, 120.0), 0.5);  // "1/4"
  EXPECT_DOUBLE_EQ(division_seconds(SYNC_DIVISIONS[1].beats, 120.0), 3.0);  // "1/1."
  EXPECT_DOUBLE_EQ(division_rate_hz(SYNC_DIVISIONS[6].beats, 120.0), 2.0);
  // 1/32T is 1/12 beat; at 2 beats per second that repeats 24 times a second.
  EXPECT_NEAR(division_rate_hz(SYNC_DIVISIONS[17].beats, 120.0), 24.0, 1e-5);  // "1/32T"
  EXPECT_DOUBLE_EQ(division_seconds(SYNC_DIVISIONS[0].beats, 60.0), 4.0);
}

}  // namespace
}  // namespace tarvik::dsp
