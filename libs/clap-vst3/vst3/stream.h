#pragma once

// Byte streams the host hands over for saving and loading state.

#include "clap-vst3/vst3/base.h"

namespace mosswork::vst3 {

class IBStream : public FUnknown {
 public:
  enum SeekMode : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
  virtual tresult KORVO_VST3_API read(void* buffer, int32 num_bytes, int32* num_bytes_read) = 0;
  virtual tresult KORVO_VST3_API write(void* buffer, int32 num_bytes, int32* num_bytes_written) = 0;
  virtual tresult KORVO_VST3_API seek(int64 pos, int32 mode, int64* result) = 0;
  virtual tresult KORVO_VST3_API tell(int64* pos) = 0;
};

}  // namespace mosswork::vst3
