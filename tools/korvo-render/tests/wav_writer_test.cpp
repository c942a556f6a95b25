// The WAV writer: its header byte for byte, sizes, and samples read back bit for bit.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "../wav_writer.h"
#include "test_files.h"
#include "wav_read.h"

namespace korvo::render::testing {
namespace {

// The expected bytes are the 58-byte header for 3 frames at 48000 Hz: the data size is 3 × 8 = 24
// and the RIFF size is 24 + 50 = 74. The byte rate 48000 × 8 = 384000 is 0x0005DC00, stored low
// byte first as 00 DC 05 00.
TEST(WavHeader, IsLittleEndianFloatStereoWithFactAndDataSizes) {
  const auto header = wav_header(48000, 3);
  const std::uint8_t expected[WAV_HEADER_BYTES] = {
      'R', 'I', 'F', 'F', 74, 0, 0, 0,                    // 50 + 3 frames * 8 bytes
      'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 18, 0, 0, 0,  //
      3, 0, 2, 0,                                          // IEEE float, two channels
      0x80, 0xBB, 0, 0,                                    // 48000 Hz
      0x00, 0xDC, 0x05, 0,                                 // 384000 bytes per second
      8, 0, 32, 0, 0, 0,                                   // 8 bytes a frame, 32 bits, no extension
      'f', 'a', 'c', 't', 4, 0, 0, 0, 3, 0, 0, 0,          // 3 frames
      'd', 'a', 't', 'a', 24, 0, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(header.begin(), header.end()),
            std::vector<std::uint8_t>(std::begin(expected), std::end(expected)));
}

// MAX_WAV_FRAMES is (0xFFFFFFFF − 50) / 8 = 536870905, so the data size 4294967240 plus 50 is
// 4294967290, the largest multiple of whole frames that still fits the 32-bit RIFF size.
TEST(WavHeader, SizesAtTheLargestFileDoNotWrap) {
  const auto header = wav_header(44100, MAX_WAV_FRAMES);
  const std::string bytes(header.begin(), header.end());
  // MAX_WAV_FRAMES is 64-bit, so this product and the sums below cannot wrap while checking that
  // the header's own 32-bit fields did not.
  const std::uint64_t data = MAX_WAV_FRAMES * WAV_BYTES_PER_FRAME;
  // Offsets 4, 54 and 46 are the RIFF size, the data chunk size and the fact chunk's frame count
  // within the 58 header bytes.
  EXPECT_EQ(le32(bytes, 4), data + (WAV_HEADER_BYTES - 8));
  EXPECT_EQ(le32(bytes, 54), data);
  EXPECT_EQ(le32(bytes, 46), static_cast<std::uint32_t>(MAX_WAV_FRAMES));
  // One frame more would not fit: the limit is as far as the format goes.
  EXPECT_GT((MAX_WAV_FRAMES + 1) * WAV_BYTES_PER_FRAME + (WAV_HEADER_BYTES - 8), 0xFFFFFFFFull);
}

TEST(WavWriter, SamplesReadBackBitForBitAcrossWrites) {
  ScratchFolder folder;
  // Values whose bytes tell byte order apart, signed zero, subnormals, the largest floats and
  // a NaN payload all survive unchanged; more frames than the writer converts at a time.
  std::vector<float> left, right;
  // Each special value goes to the left channel and its negation to the right, so the right
  // channel carries the sign-flipped bit patterns, including a negated NaN and -0.0.
  const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                            std::bit_cast<float>(0x7FC12345u), std::bit_cast<float>(0x01020304u)};
  for (const float s : specials) {
    left.push_back(s);
    right.push_back(-s);
  }
  // The 10000 added frames bring the total to 10010, well beyond the writer's 4096-frame
  // conversion buffer.
  for (int i = 0; i < 10000; ++i) {
    left.push_back(std::sin(0.01f * static_cast<float>(i)));
    right.push_back(static_cast<float>(i) / 10000.0f);
  }
  const std::string path = folder.file("round-trip.wav");
  auto writer = WavWriter::create(path, 96000, left.size());
  ASSERT_TRUE(writer.has_value()) << writer.error();
  // The first write of 4099 frames fills one 4096-frame chunk and leaves 3 over. The second write
  // of 5911 frames is 4096 + 1815, so both calls end on a partial chunk.
  const std::size_t first = 4099;  // splits the samples unevenly
  ASSERT_TRUE(writer->write(left.data(), right.data(), first).has_value());
  ASSERT_TRUE(writer->write(left.data() + first, right.data() + first, left.size() - first).has_value());
  ASSERT_TRUE(writer->finish().has_value());

  auto bytes = read_file(path, 1 << 20);
  ASSERT_TRUE(bytes.has_value());
  // The expected size is 58 + 10010 × 8 = 80138 bytes, under the 1 << 20 limit handed to
  // read_file.
  EXPECT_EQ(bytes->size(), WAV_HEADER_BYTES + left.size() * 8);
  std::string why;
  const auto wav = parse_wav(*bytes, &why);
  ASSERT_TRUE(wav.has_value()) << why;
  EXPECT_EQ(wav->format, 3);
  EXPECT_EQ(wav->channels, 2);
  EXPECT_EQ(wav->sample_rate, 96000u);
  EXPECT_EQ(wav->byte_rate, 96000u * 8);
  EXPECT_EQ(wav->block_align, 8);
  EXPECT_EQ(wav->fact_frames, std::optional<std::uint32_t>(static_cast<std::uint32_t>(left.size())));
  ASSERT_EQ(wav->frames(), left.size());
  for (std::size_t i = 0; i < left.size(); ++i) {
    // Comparing bit patterns rather than floats tells -0.0 from 0.0 and lets a NaN match itself,
    // payload included. Streaming `<< i` names the first frame that differs.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(wav->samples[2 * i]), std::bit_cast<std::uint32_t>(left[i])) << i;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(wav->samples[2 * i + 1]), std::bit_cast<std::uint32_t>(right[i])) << i;
  }
}

TEST(WavWriter, ANonAsciiPathWorks) {
  ScratchFolder folder;
  // The name is spelled as explicit UTF-8 byte escapes, so the test does not depend on the source
  // file's encoding. It mixes two- and three-byte sequences.
  const std::string name = "kl\xC3\xA4nge \xE2\x80\x94 \xE6\xB3\xA2.wav";  // "klänge — 波.wav"
  const float samples[2] = {0.25f, -0.25f};
  auto writer = WavWriter::create(folder.file(name), 44100, 2);
  ASSERT_TRUE(writer.has_value()) << writer.error();
  // The same two floats serve as both channels, so the file holds 2 frames of 8 bytes, hence the
  // 16 data bytes checked below.
  ASSERT_TRUE(writer->write(samples, samples, 2).has_value());
  ASSERT_TRUE(writer->finish().has_value());
  EXPECT_TRUE(folder.exists(name));
  const auto bytes = read_file(folder.file(name), 1024);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->size(), WAV_HEADER_BYTES + 16);
}

TEST(WavWriter, WrongFrameCountsFailAndLeaveNoFileBehind) {
  ScratchFolder folder;
  const float samples[4] = {};
  {
    auto writer = WavWriter::create(folder.file("over.wav"), 48000, 3);
    ASSERT_TRUE(writer.has_value());
    // Four frames exceed the three announced, and the writer refuses before writing anything, so
    // the following write of exactly three still succeeds.
    EXPECT_FALSE(writer->write(samples, samples, 4).has_value());
    ASSERT_TRUE(writer->write(samples, samples, 3).has_value());
    // After three frames none remain, so even one more is refused.
    EXPECT_FALSE(writer->write(samples, samples, 1).has_value());
    EXPECT_TRUE(writer->finish().has_value());
    EXPECT_FALSE(writer->finish().has_value());  // only once
  }
  // The writer finished successfully, so its destructor leaves the file in place.
  EXPECT_TRUE(folder.exists("over.wav"));
  {
    auto writer = WavWriter::create(folder.file("short.wav"), 48000, 3);
    ASSERT_TRUE(writer.has_value());
    ASSERT_TRUE(writer->write(samples, samples, 2).has_value());
    // finish refuses with 2 of 3 frames and leaves the writer unfinished, so destroying it at the
    // end of the scope removes short.wav.
    const auto finished = writer->finish();
    ASSERT_FALSE(finished.has_value());
    EXPECT_EQ(finished.error(), "only 2 of 3 frames written");
  }
  EXPECT_FALSE(folder.exists("short.wav"));
  {
    auto writer = WavWriter::create(folder.file("dropped.wav"), 48000, 3);
    ASSERT_TRUE(writer.has_value());
    // create has already made the file on disk. Dropping the writer without finish deletes it
    // again.
    EXPECT_TRUE(folder.exists("dropped.wav"));
  }
  EXPECT_FALSE(folder.exists("dropped.wav"));
}

TEST(WavWriter, RefusesWhatAWavFileCannotHold) {
  ScratchFolder folder;
  // The frame count is checked before the file is opened, so a refused length leaves no file at
  // all.
  const auto too_long = WavWriter::create(folder.file("long.wav"), 48000, MAX_WAV_FRAMES + 1);
  ASSERT_FALSE(too_long.has_value());
  EXPECT_EQ(too_long.error(), "the render is too long for a WAV file (over 4 GiB)");
  EXPECT_FALSE(folder.exists("long.wav"));
  // 0x20000000 × 8 is 2^32, one past what the 32-bit byte-rate field holds; create accepts rates
  // only up to 0xFFFFFFFF / 8 = 536870911.
  EXPECT_FALSE(WavWriter::create(folder.file("rate.wav"), 0x20000000u, 10).has_value());  // bytes per second overflow
  EXPECT_FALSE(WavWriter::create(folder.file("rate.wav"), 0, 10).has_value());
  // The folder "missing" does not exist, so opening the file fails and the error starts with
  // "cannot create ".
  const auto no_folder = WavWriter::create(folder.file("missing/folder.wav"), 48000, 10);
  ASSERT_FALSE(no_folder.has_value());
  EXPECT_TRUE(no_folder.error().starts_with("cannot create ")) << no_folder.error();
}

}  // namespace
}  // namespace korvo::render::testing
