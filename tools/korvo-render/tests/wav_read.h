/*
 * Turns the bytes of a written WAV file into a WavFile, or into nothing plus a reason. parse_wav
 * walks the RIFF chunks from byte 12, reading little-endian fields with le32 and le16. It records
 * the fmt and fact fields it meets and stops at the data chunk, which must be the last bytes of
 * the file. Samples are decoded only as 32-bit float (format 3), and frames() then divides them by
 * the channel count.
 */
#pragma once

// Reads back the WAV files korvo-render writes, checking the RIFF structure on the way.

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace korvo::render::testing {

struct WavFile {
  std::uint32_t riff_size = 0;
  std::uint16_t format = 0;
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint32_t byte_rate = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits = 0;
  std::optional<std::uint32_t> fact_frames;
  std::uint32_t data_bytes = 0;
  std::vector<float> samples;  // interleaved
  // Zero channels give zero frames instead of a division by zero; a stereo file with 200 samples
  // has 100 frames.
  std::size_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

// Builds the value lowest byte first. Each char goes through unsigned char so that a high byte is
// not sign-extended into the upper bits. The caller must keep at + 3 inside the string.
inline std::uint32_t le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
inline std::uint16_t le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// Parses a whole file's bytes: RIFF/WAVE, a float "fmt " chunk, optional "fact", then "data",
// which must end exactly where the file and the RIFF size say. Nothing when anything is off.
inline std::optional<WavFile> parse_wav(const std::string& bytes, std::string* why = nullptr) {
  auto bad = [&](const char* reason) -> std::optional<WavFile> {
    if (why != nullptr) *why = reason;
    return std::nullopt;
  };
  WavFile wav;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return bad("no RIFF/WAVE");
  wav.riff_size = le32(bytes, 4);
  // The RIFF size counts everything after its own 8-byte header, so a 100-byte file must say 92.
  if (std::uint64_t{wav.riff_size} + 8 != bytes.size()) return bad("RIFF size does not match the file");
  std::size_t at = 12;
  bool have_fmt = false;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const std::uint32_t size = le32(bytes, at + 4);
    at += 8;
    // The size is compared with the bytes left rather than adding at + size, so a huge size cannot
    // wrap around.
    if (size > bytes.size() - at) return bad("chunk overruns the file");
    if (id == "fmt ") {
      if (size < 16) return bad("short fmt chunk");
      wav.format = le16(bytes, at);
      wav.channels = le16(bytes, at + 2);
      wav.sample_rate = le32(bytes, at + 4);
      wav.byte_rate = le32(bytes, at + 8);
      wav.block_align = le16(bytes, at + 12);
      wav.bits = le16(bytes, at + 14);
      // When there are 18 or more bytes, the extension-size field must account for exactly the
      // bytes after it.
      if (size >= 18 && le16(bytes, at + 16) != size - 18) return bad("fmt extension size is wrong");
      have_fmt = true;
    } else if (id == "fact") {
      if (size != 4) return bad("fact chunk is not 4 bytes");
      wav.fact_frames = le32(bytes, at);
    } else if (id == "data") {
      if (!have_fmt) return bad("data before fmt");
      // Data must end the file, so any chunk after it makes the whole file fail.
      if (at + size != bytes.size()) return bad("data does not end the file");
      if (wav.bits != 32 || wav.format != 3 || wav.channels == 0) return bad("not float samples");
      if (size % (4u * wav.channels) != 0) return bad("data is not whole frames");
      wav.data_bytes = size;
      wav.samples.resize(size / 4);
      for (std::size_t i = 0; i < wav.samples.size(); ++i) wav.samples[i] = std::bit_cast<float>(le32(bytes, at + 4 * i));
      return wav;
    }
    // An odd-sized chunk is followed by one pad byte, so a 5-byte chunk moves at 6 bytes past its
    // body.
    at += size + (size & 1u);
  }
  return bad("no data chunk");
}

}  // namespace korvo::render::testing
