/*
 * Declares the component side of a plugin and its audio processor: bus descriptions, processing
 * setup, per-block data and the transport context. IComponent describes and activates buses and
 * saves and loads state through IBStream. IAudioProcessor takes bus arrangements, a sample size
 * and a ProcessSetup, and receives each block as a ProcessData. That record points at audio
 * buffers, parameter-change lists, event lists and a ProcessContext. The constants give the
 * numeric codes for media types, directions, bus types, sample sizes and process modes stored in
 * those records.
 */
#pragma once

// The component (buses, activation, state) and its audio processor.

#include "clap-vst3/vst3/events.h"
#include "clap-vst3/vst3/factory.h"
#include "clap-vst3/vst3/stream.h"

namespace mosswork::vst3 {

inline constexpr MediaType kAudio = 0;
inline constexpr MediaType kEvent = 1;
inline constexpr BusDirection kInput = 0;
inline constexpr BusDirection kOutput = 1;
inline constexpr BusType kMain = 0;
inline constexpr BusType kAux = 1;
inline constexpr SpeakerArrangement kSpeakerStereo = 0x3;  // left | right
// Codes for the symbolicSampleSize fields of ProcessSetup and ProcessData.
inline constexpr int32 kSample32 = 0;
inline constexpr int32 kSample64 = 1;
// Codes for the processMode fields.
inline constexpr int32 kRealtime = 0;
inline constexpr int32 kPrefetch = 1;
inline constexpr int32 kOffline = 2;

struct BusInfo {
  // Bits combined into BusInfo::flags.
  enum BusFlags : uint32 { kDefaultActive = 1 << 0, kIsControlVoltage = 1 << 1 };
  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  String128 name;
  BusType busType;
  uint32 flags;
};

struct RoutingInfo {
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};

struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  SampleRate sampleRate;
};

struct AudioBusBuffers {
  int32 numChannels;
  uint64 silenceFlags;
  // The two pointer types share storage, so only one is meaningful for a given block;
  // symbolicSampleSize carries the matching kSample32 or kSample64 code.
  union {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
};

struct Chord {
  uint8 keyNote;
  uint8 rootNote;
  int16 chordMask;
};

struct FrameRate {
  uint32 framesPerSecond;
  uint32 flags;
};

struct ProcessContext {
  // Transport-state bits and per-field validity bits share the state field; bits 0, 4 to 7 and 16
  // have no name here.
  enum StatesAndFlags : uint32 {
    kPlaying = 1 << 1,
    kCycleActive = 1 << 2,
    kRecording = 1 << 3,
    kSystemTimeValid = 1 << 8,
    kProjectTimeMusicValid = 1 << 9,
    kTempoValid = 1 << 10,
    kBarPositionValid = 1 << 11,
    kCycleValid = 1 << 12,
    kTimeSigValid = 1 << 13,
    kSmpteValid = 1 << 14,
    kClockValid = 1 << 15,
    kContTimeValid = 1 << 17,
    kChordValid = 1 << 18,
  };
  uint32 state;
  double sampleRate;
  TSamples projectTimeSamples;
  int64 systemTime;
  TSamples continousTimeSamples;
  TQuarterNotes projectTimeMusic;
  TQuarterNotes barPositionMusic;
  TQuarterNotes cycleStartMusic;
  TQuarterNotes cycleEndMusic;
  double tempo;
  int32 timeSigNumerator;
  int32 timeSigDenominator;
  Chord chord;
  int32 smpteOffsetSubframes;
  FrameRate frameRate;
  int32 samplesToNextClock;
};

struct ProcessData {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  // inputs points at numInputs buffer records and outputs at numOutputs.
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  // A pointer, so a block can arrive without a context.
  ProcessContext* processContext;
};

class IComponent : public IPluginBase {
 public:
  virtual tresult KORVO_VST3_API getControllerClassId(TUID class_id) = 0;
  virtual tresult KORVO_VST3_API setIoMode(IoMode mode) = 0;
  virtual int32 KORVO_VST3_API getBusCount(MediaType type, BusDirection dir) = 0;
  virtual tresult KORVO_VST3_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
  virtual tresult KORVO_VST3_API getRoutingInfo(RoutingInfo& in_info, RoutingInfo& out_info) = 0;
  virtual tresult KORVO_VST3_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
  virtual tresult KORVO_VST3_API setActive(TBool state) = 0;
  virtual tresult KORVO_VST3_API setState(IBStream* state) = 0;
  virtual tresult KORVO_VST3_API getState(IBStream* state) = 0;
};

class IAudioProcessor : public FUnknown {
 public:
  virtual tresult KORVO_VST3_API setBusArrangements(SpeakerArrangement* inputs, int32 num_ins,
                                                    SpeakerArrangement* outputs, int32 num_outs) = 0;
  virtual tresult KORVO_VST3_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
  virtual tresult KORVO_VST3_API canProcessSampleSize(int32 symbolic_sample_size) = 0;
  virtual uint32 KORVO_VST3_API getLatencySamples() = 0;
  virtual tresult KORVO_VST3_API setupProcessing(ProcessSetup& setup) = 0;
  virtual tresult KORVO_VST3_API setProcessing(TBool state) = 0;
  virtual tresult KORVO_VST3_API process(ProcessData& data) = 0;
  virtual uint32 KORVO_VST3_API getTailSamples() = 0;
};

class IProcessContextRequirements : public FUnknown {
 public:
  // Bits combined into the value getProcessContextRequirements returns, each one naming a
  // ProcessContext field.
  enum Flags : uint32 {
    kNeedSystemTime = 1 << 0,
    kNeedContinousTimeSamples = 1 << 1,
    kNeedProjectTimeMusic = 1 << 2,
    kNeedBarPositionMusic = 1 << 3,
    kNeedCycleMusic = 1 << 4,
    kNeedSamplesToNextClock = 1 << 5,
    kNeedTempo = 1 << 6,
    kNeedTimeSignature = 1 << 7,
    kNeedChord = 1 << 8,
    kNeedFrameRate = 1 << 9,
    kNeedTransportState = 1 << 10,
  };
  virtual uint32 KORVO_VST3_API getProcessContextRequirements() = 0;
};

}  // namespace mosswork::vst3
