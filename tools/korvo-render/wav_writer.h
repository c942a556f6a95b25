#pragma once

// Stereo WAV files of 32-bit IEEE float samples (format tag 3), little-endian whatever the
// machine: a "fmt " chunk of 18 bytes, a "fact" chunk with the frame count and the "data"
// chunk, 58 header bytes in all. The frame count is known before the first sample, so the
// header is final from the start and the samples stream to disk block by block.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "file_io.h"

namespace korvo::render {

inline constexpr std::size_t WAV_HEADER_BYTES = 58;
inline constexpr std::uint32_t WAV_BYTES_PER_FRAME = 8;  // two 32-bit floats
// The most frames a RIFF file's 32-bit sizes can describe.
inline constexpr std::uint64_t MAX_WAV_FRAMES = (0xFFFFFFFFull - (WAV_HEADER_BYTES - 8)) / WAV_BYTES_PER_FRAME;

// The header of a file of `frames` stereo float frames at sample_rate (frames <= max_wav_frames).
std::array<std::uint8_t, WAV_HEADER_BYTES> wav_header(std::uint32_t sample_rate, std::uint64_t frames);

class WavWriter {
 public:
  // Creates (or replaces) the file and writes its header.
  static std::expected<WavWriter, std::string> create(const std::string& path, std::uint32_t sample_rate,
                                                      std::uint64_t frames);
  WavWriter(WavWriter&&) noexcept;
  WavWriter& operator=(WavWriter&&) = delete;
  // A writer dropped before finish() removes its unfinished file.
  ~WavWriter();

  // Appends frames, one sample from each channel per frame.
  std::expected<void, std::string> write(const float* left, const float* right, std::size_t frames);
  // Checks that exactly the announced frames were written and closes the file.
  std::expected<void, std::string> finish();

  std::uint64_t frames_written() const { return written_; }

 private:
  WavWriter(File file, std::string path, std::uint64_t frames) : file_(std::move(file)), path_(std::move(path)), frames_(frames) {}
  File file_;
  std::string path_;
  std::uint64_t frames_ = 0;
  std::uint64_t written_ = 0;
  bool finished_ = false;
};

}  // namespace korvo::render
