/*
 * Every object here derives from NoRefCount, so queryInterface finds nothing and reference
 * counting never deletes anything. The test owns each object as an ordinary value and passes
 * pointers to the code under test. Data sits in public vectors, so a test fills inputs directly
 * and reads back what was written. process_data assembles the call record from these objects, and
 * narrow reads UTF-16 fields back as UTF-8.
 */
#pragma once

// What a VST3 host hands a plug-in, in the smallest form tests and test hosts
// need: a memory stream, parameter change queues, an event list and a
// component handler that records the edits it receives.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "clap-vst3/vst3/controller.h"
#include "clap-vst3/vst3/processor.h"
#include "support/utf8.h"

namespace mosswork::vst3::testing {

// A host's UTF-16 text field (128 units at most, as the interfaces' strings) as UTF-8.
inline std::string narrow(const char16* text, std::size_t capacity = 128) {
  // The scan stops at capacity, so a full field without a terminator is read only up to its size.
  std::size_t n = 0;
  while (n < capacity && text[n] != 0) ++n;
  return utf8::from_utf16(std::u16string_view(text, n));
}

// A realtime, 32-bit process call writing one output bus.
inline ProcessData process_data(int32 frames, AudioBusBuffers& out, IEventList* events, IParameterChanges* changes,
                                IParameterChanges* out_changes, ProcessContext* context) {
  // Zero-initialised, so there are no input buses and numInputs is 0.
  ProcessData data{};
  data.processMode = kRealtime;
  data.symbolicSampleSize = kSample32;
  data.numSamples = frames;
  data.numOutputs = 1;
  data.outputs = &out;
  data.inputEvents = events;
  data.inputParameterChanges = changes;
  data.outputParameterChanges = out_changes;
  data.processContext = context;
  return data;
}

// addRef and release always return 1 and never free; queryInterface clears obj and reports
// kNoInterface for every id.
template <typename Interface>
class NoRefCount : public Interface {
 public:
  tresult KORVO_VST3_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 KORVO_VST3_API addRef() override { return 1; }
  uint32 KORVO_VST3_API release() override { return 1; }
};

class MemoryStream final : public NoRefCount<IBStream> {
 public:
  std::vector<unsigned char> bytes;
  std::size_t position = 0;

  tresult KORVO_VST3_API read(void* buffer, int32 n, int32* got) override {
    // Reads only what remains: with 10 bytes at position 8, a request for 4 copies 2 and reports
    // 2; reading at the end copies 0 and still returns kResultOk.
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(n), bytes.size() - position);
    std::memcpy(buffer, bytes.data() + position, count);
    position += count;
    if (got != nullptr) *got = static_cast<int32>(count);
    return kResultOk;
  }
  tresult KORVO_VST3_API write(void* buffer, int32 n, int32* written) override {
    const auto* p = static_cast<const unsigned char*>(buffer);
    // Bytes are inserted at the position rather than overwriting, so writing after a seek back
    // shifts the later bytes along.
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(position), p, p + n);
    position += static_cast<std::size_t>(n);
    if (written != nullptr) *written = n;
    return kResultOk;
  }
  tresult KORVO_VST3_API seek(int64 pos, int32 mode, int64* result) override {
    // Any mode other than current or end counts from the start, and the result is clamped to
    // 0..size, so seek(-5) from position 3 lands on 0.
    const int64 base = mode == kIBSeekCur ? static_cast<int64>(position)
                       : mode == kIBSeekEnd ? static_cast<int64>(bytes.size())
                                            : 0;
    position = static_cast<std::size_t>(std::clamp<int64>(base + pos, 0, static_cast<int64>(bytes.size())));
    if (result != nullptr) *result = static_cast<int64>(position);
    return kResultOk;
  }
  tresult KORVO_VST3_API tell(int64* pos) override {
    *pos = static_cast<int64>(position);
    return kResultOk;
  }
};

class ValueQueue final : public NoRefCount<IParamValueQueue> {
 public:
  explicit ValueQueue(ParamID id) : id_(id) {}
  std::vector<std::pair<int32, ParamValue>> points;

  ParamID KORVO_VST3_API getParameterId() override { return id_; }
  int32 KORVO_VST3_API getPointCount() override { return static_cast<int32>(points.size()); }
  tresult KORVO_VST3_API getPoint(int32 index, int32& offset, ParamValue& value) override {
    if (index < 0 || index >= getPointCount()) return kInvalidArgument;
    offset = points[static_cast<std::size_t>(index)].first;
    value = points[static_cast<std::size_t>(index)].second;
    return kResultOk;
  }
  // Points are kept in the order added, neither sorted nor merged by offset.
  tresult KORVO_VST3_API addPoint(int32 offset, ParamValue value, int32& index) override {
    index = static_cast<int32>(points.size());
    points.emplace_back(offset, value);
    return kResultOk;
  }

 private:
  ParamID id_;
};

class ParamChanges final : public NoRefCount<IParameterChanges> {
 public:
  std::vector<ValueQueue> queues;

  // Reserving 64 keeps pointers returned by addParameterData valid for up to 64 queues; a 65th
  // reallocates the vector and moves them.
  ParamChanges() { queues.reserve(64); }
  int32 KORVO_VST3_API getParameterCount() override { return static_cast<int32>(queues.size()); }
  IParamValueQueue* KORVO_VST3_API getParameterData(int32 index) override {
    return index >= 0 && index < getParameterCount() ? &queues[static_cast<std::size_t>(index)] : nullptr;
  }
  IParamValueQueue* KORVO_VST3_API addParameterData(const ParamID& id, int32& index) override {
    // A repeated id returns its existing queue, found by linear search.
    for (std::size_t i = 0; i < queues.size(); ++i) {
      if (queues[i].getParameterId() == id) {
        index = static_cast<int32>(i);
        return &queues[i];
      }
    }
    index = static_cast<int32>(queues.size());
    queues.emplace_back(id);
    return &queues.back();
  }
};

class EventList final : public NoRefCount<IEventList> {
 public:
  std::vector<Event> events;
  int32 KORVO_VST3_API getEventCount() override { return static_cast<int32>(events.size()); }
  tresult KORVO_VST3_API getEvent(int32 index, Event& e) override {
    if (index < 0 || index >= getEventCount()) return kInvalidArgument;
    e = events[static_cast<std::size_t>(index)];
    return kResultOk;
  }
  tresult KORVO_VST3_API addEvent(Event& e) override {
    events.push_back(e);
    return kResultOk;
  }

  // Builds a note on channel 0 with no tuning, no length and note id -1.
  void note(bool on, int32 offset, int16 pitch, float velocity) {
    Event e{};
    e.sampleOffset = offset;
    e.type = on ? Event::kNoteOnEvent : Event::kNoteOffEvent;
    if (on) {
      e.noteOn = NoteOnEvent{0, pitch, 0.0f, velocity, 0, -1};
    } else {
      e.noteOff = NoteOffEvent{0, pitch, velocity, -1, 0.0f};
    }
    events.push_back(e);
  }
};

class RecordingHandler final : public NoRefCount<IComponentHandler> {
 public:
  // Each call is recorded as text; performEdit(5, 0.5) records "perform 5 0.500000", since
  // std::to_string prints six decimals.
  std::vector<std::string> calls;
  tresult KORVO_VST3_API beginEdit(ParamID id) override {
    calls.push_back("begin " + std::to_string(id));
    return kResultOk;
  }
  tresult KORVO_VST3_API performEdit(ParamID id, ParamValue v) override {
    calls.push_back("perform " + std::to_string(id) + " " + std::to_string(v));
    return kResultOk;
  }
  tresult KORVO_VST3_API endEdit(ParamID id) override {
    calls.push_back("end " + std::to_string(id));
    return kResultOk;
  }
  tresult KORVO_VST3_API restartComponent(int32 flags) override {
    calls.push_back("restart " + std::to_string(flags));
    return kResultOk;
  }
};

}  // namespace mosswork::vst3::testing
