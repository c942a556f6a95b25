/*
 * Writes a stereo 32-bit float WAV file whose length is fixed before the first sample. wav_header
 * builds the 58-byte header from the rate and frame count. create checks that the count and rate
 * fit the 32-bit fields, opens the file and writes that header. write then appends interleaved
 * little-endian frames through a fixed stack buffer, and finish checks that exactly the announced
 * frames arrived before closing. A writer destroyed without a successful finish deletes its file,
 * and moving a writer marks the source finished so only the new object does that cleanup.
 */
#include "wav_writer.h"

#include <bit>
#include <cstring>
#include <vector>

namespace korvo::render {
namespace {

// The low byte is written first whatever the host's byte order, and the pointer is advanced past
// both bytes.
void put_u16(std::uint8_t*& at, std::uint16_t v) {
  *at++ = static_cast<std::uint8_t>(v);
  *at++ = static_cast<std::uint8_t>(v >> 8);
}

// Shifts of 0, 8, 16 and 24 emit the bytes low to high; for example 48000 = 0xBB80 becomes 80 BB
// 00 00.
void put_u32(std::uint8_t*& at, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) *at++ = static_cast<std::uint8_t>(v >> shift);
}

// The parameter takes a five-char array, a four-letter literal plus its terminator. Only the four
// letters are copied, so no terminator lands in the header.
void put_tag(std::uint8_t*& at, const char (&tag)[5]) {
  std::memcpy(at, tag, 4);
  at += 4;
}

}  // namespace

std::array<std::uint8_t, WAV_HEADER_BYTES> wav_header(std::uint32_t sample_rate, std::uint64_t frames) {
  // The cast keeps the low 32 bits. create rejects frames above MAX_WAV_FRAMES first, so for its
  // calls the product is at most 4294967240 and nothing is lost.
  const auto data_bytes = static_cast<std::uint32_t>(frames * WAV_BYTES_PER_FRAME);
  std::array<std::uint8_t, WAV_HEADER_BYTES> header{};
  std::uint8_t* at = header.data();
  put_tag(at, "RIFF");
  // The RIFF size counts everything after its own 8 bytes: the other 50 header bytes plus the
  // data.
  put_u32(at, static_cast<std::uint32_t>(WAV_HEADER_BYTES - 8) + data_bytes);
  put_tag(at, "WAVE");
  put_tag(at, "fmt ");
  // The 18-byte fmt body is the 16 standard bytes plus the 2-byte extension size, which is written
  // as 0 below.
  put_u32(at, 18);
  put_u16(at, 3);  // IEEE float
  put_u16(at, 2);  // channels
  put_u32(at, sample_rate);
  put_u32(at, sample_rate * WAV_BYTES_PER_FRAME);  // bytes per second
  put_u16(at, WAV_BYTES_PER_FRAME);                // block align
  put_u16(at, 32);                                 // bits per sample
  put_u16(at, 0);                                  // no extension bytes
  put_tag(at, "fact");
  put_u32(at, 4);
  put_u32(at, static_cast<std::uint32_t>(frames));
  put_tag(at, "data");
  put_u32(at, data_bytes);
  return header;
}

std::expected<WavWriter, std::string> WavWriter::create(const std::string& path, std::uint32_t sample_rate,
                                                        std::uint64_t frames) {
  if (frames > MAX_WAV_FRAMES) return std::unexpected("the render is too long for a WAV file (over 4 GiB)");
  // The second bound keeps sample_rate × 8, the byte rate written by wav_header, within 32 bits.
  // Zero is refused as well.
  if (sample_rate == 0 || sample_rate > 0xFFFFFFFFu / WAV_BYTES_PER_FRAME) {
    return std::unexpected("the sample rate " + std::to_string(sample_rate) + " cannot be stored in a WAV file");
  }
  File file = open_file(path, "wb");
  if (!file) return std::unexpected("cannot create " + path);
  const auto header = wav_header(sample_rate, frames);
  // The writer is built before the header is written. If that write fails, returning the error
  // destroys an unfinished writer, which closes and removes the file.
  WavWriter writer(std::move(file), path, frames);
  if (std::fwrite(header.data(), 1, header.size(), writer.file_.get()) != header.size()) {
    return std::unexpected("cannot write " + path);
  }
  return writer;
}

WavWriter::WavWriter(WavWriter&& other) noexcept
    : file_(std::move(other.file_)),
      path_(std::move(other.path_)),
      frames_(other.frames_),
      written_(other.written_),
      finished_(other.finished_) {
  // The source is marked finished so that its destructor does not delete the file the new object
  // now writes.
  other.finished_ = true;
}

WavWriter::~WavWriter() {
  if (finished_) return;
  // The file is closed before it is removed.
  file_.reset();
  remove_file(path_);
}

std::expected<void, std::string> WavWriter::write(const float* left, const float* right, std::size_t frames) {
  if (finished_ || !file_) return std::unexpected("the WAV file is already closed");
  // written_ only ever grows by counts that passed this check, so frames_ - written_ cannot
  // underflow. A refused call writes nothing and leaves the count unchanged.
  if (frames > frames_ - written_) return std::unexpected("more frames than the WAV header announces");
  constexpr std::size_t chunk = 4096;
  // 4096 frames × 8 bytes is a 32768-byte stack buffer; longer calls are converted and written in
  // pieces of that size.
  std::uint8_t bytes[chunk * WAV_BYTES_PER_FRAME];
  for (std::size_t done = 0; done < frames;) {
    const std::size_t n = std::min(chunk, frames - done);
    std::uint8_t* at = bytes;
    for (std::size_t i = 0; i < n; ++i) {
      put_u32(at, std::bit_cast<std::uint32_t>(left[done + i]));
      put_u32(at, std::bit_cast<std::uint32_t>(right[done + i]));
    }
    const std::size_t size = n * WAV_BYTES_PER_FRAME;
    if (std::fwrite(bytes, 1, size, file_.get()) != size) return std::unexpected("cannot write " + path_);
    done += n;
  }
  // written_ is advanced only after every chunk of the call has been written.
  written_ += frames;
  return {};
}

std::expected<void, std::string> WavWriter::finish() {
  if (finished_ || !file_) return std::unexpected("the WAV file is already closed");
  if (written_ != frames_) {
    return std::unexpected("only " + std::to_string(written_) + " of " + std::to_string(frames_) + " frames written");
  }
  // Both flush and close are attempted even if the flush fails. release hands the FILE to fclose,
  // so File no longer owns it.
  const bool flushed = std::fflush(file_.get()) == 0;
  const bool closed = std::fclose(file_.release()) == 0;
  if (!flushed || !closed) return std::unexpected("cannot write " + path_);
  // On failure finished_ stays false, so the destructor later removes the file.
  finished_ = true;
  return {};
}

}  // namespace korvo::render
