/*
 * Declares the plain event records and the abstract lists and queues that carry note, data and
 * parameter-change traffic to and from a processor. An Event carries a bus index, a sample offset,
 * a position in quarter notes, flags and a type code. The type code picks which member of its
 * anonymous union holds meaning, so a reader checks type before touching any member. IEventList
 * holds events by index, IParamValueQueue holds (sample offset, value) points for one ParamID, and
 * IParameterChanges holds one such queue per parameter.
 */
#pragma once

// Note and data events, parameter change queues.

#include "clap-vst3/vst3/base.h"

namespace mosswork::vst3 {

struct NoteOnEvent {
  int16 channel;
  int16 pitch;
  float tuning;
  float velocity;
  int32 length;
  int32 noteId;
};

struct NoteOffEvent {
  int16 channel;
  int16 pitch;
  float velocity;
  int32 noteId;
  float tuning;
};

struct DataEvent {
  uint32 size;
  uint32 type;
  // Only a pointer beside the size field; the struct itself has no storage for the bytes.
  const uint8* bytes;
};

struct PolyPressureEvent {
  int16 channel;
  int16 pitch;
  float pressure;
  int32 noteId;
};

struct NoteExpressionValueEvent {
  uint32 typeId;
  int32 noteId;
  ParamValue value;
};

struct NoteExpressionTextEvent {
  uint32 typeId;
  int32 noteId;
  uint32 textLen;
  const TChar* text;
};

struct NoteExpressionIntValueEvent {
  uint32 typeId;
  int32 noteId;
  uint64 value;
};

struct ChordEvent {
  int16 root;
  int16 bassNote;
  int16 mask;
  uint16 textLen;
  const TChar* text;
};

struct ScaleEvent {
  int16 root;
  int16 mask;
  uint16 textLen;
  const TChar* text;
};

struct LegacyMIDICCOutEvent {
  uint8 controlNumber;
  int8 channel;
  int8 value;
  int8 value2;
};

struct Event {
  // These are bits combined into the flags field; bits 1 to 13 carry no name here.
  enum EventFlags : uint16 { kIsLive = 1 << 0, kUserReserved1 = 1 << 14, kUserReserved2 = 1 << 15 };
  enum EventTypes : uint16 {
    kNoteOnEvent = 0,
    kNoteOffEvent = 1,
    kDataEvent = 2,
    kPolyPressureEvent = 3,
    kNoteExpressionValueEvent = 4,
    kNoteExpressionTextEvent = 5,
    kChordEvent = 6,
    kScaleEvent = 7,
    kNoteExpressionIntValueEvent = 8,
    // Stands apart from the contiguous codes 0 to 8, at the top of the uint16 range.
    kLegacyMIDICCOutEvent = 65535,
  };

  int32 busIndex;
  int32 sampleOffset;
  TQuarterNotes ppqPosition;
  uint16 flags;
  uint16 type;
  union {
    NoteOnEvent noteOn;
    NoteOffEvent noteOff;
    DataEvent data;
    PolyPressureEvent polyPressure;
    NoteExpressionValueEvent noteExpressionValue;
    NoteExpressionTextEvent noteExpressionText;
    NoteExpressionIntValueEvent noteExpressionIntValue;
    ChordEvent chord;
    ScaleEvent scale;
    LegacyMIDICCOutEvent midiCCOut;
  };
};

class IEventList : public FUnknown {
 public:
  virtual int32 KORVO_VST3_API getEventCount() = 0;
  virtual tresult KORVO_VST3_API getEvent(int32 index, Event& e) = 0;
  virtual tresult KORVO_VST3_API addEvent(Event& e) = 0;
};

class IParamValueQueue : public FUnknown {
 public:
  virtual ParamID KORVO_VST3_API getParameterId() = 0;
  virtual int32 KORVO_VST3_API getPointCount() = 0;
  virtual tresult KORVO_VST3_API getPoint(int32 index, int32& sample_offset, ParamValue& value) = 0;
  // The position of the new point comes back through index.
  virtual tresult KORVO_VST3_API addPoint(int32 sample_offset, ParamValue value, int32& index) = 0;
};

class IParameterChanges : public FUnknown {
 public:
  virtual int32 KORVO_VST3_API getParameterCount() = 0;
  virtual IParamValueQueue* KORVO_VST3_API getParameterData(int32 index) = 0;
  // The queue comes back as the return value and its position through index.
  virtual IParamValueQueue* KORVO_VST3_API addParameterData(const ParamID& id, int32& index) = 0;
};

}  // namespace mosswork::vst3
