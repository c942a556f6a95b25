/*
 * Pins the binary layout of the VST3 records and interfaces this layer declares itself, so hosts
 * built against their own headers read the same bytes. The static_asserts fail the build on any
 * change in size or offset. The two tests check at run time how interface ids are stored and
 * compared, and that a virtual call lands in the slot a host would call.
 */
#include <cstddef>

#include <gtest/gtest.h>

#include "clap-vst3/vst3/controller.h"
#include "clap-vst3/vst3/factory.h"
#include "clap-vst3/vst3/processor.h"
#include "clap-vst3/vst3/view.h"

namespace mosswork::vst3 {
namespace {

// Record sizes and offsets hosts rely on (x86-64, both Windows and Linux).
static_assert(sizeof(PFactoryInfo) == 452);
static_assert(sizeof(PClassInfo) == 116);
static_assert(sizeof(PClassInfo2) == 440);
static_assert(sizeof(PClassInfoW) == 696);
static_assert(offsetof(PClassInfoW, classFlags) == 180);
static_assert(sizeof(ParameterInfo) == 792);
// stepCount follows the 4-byte id and three 128-unit UTF-16 strings (4 + 3 × 256 = 772);
// defaultNormalizedValue then starts on the next 8-byte boundary, 776.
static_assert(offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(offsetof(ParameterInfo, flags) == 788);
static_assert(sizeof(BusInfo) == 276);
static_assert(sizeof(RoutingInfo) == 12);
static_assert(sizeof(ProcessSetup) == 24);
static_assert(offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24);
static_assert(offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(sizeof(ProcessContext) == 112);
static_assert(offsetof(ProcessContext, tempo) == 72);
static_assert(offsetof(ProcessContext, timeSigNumerator) == 80);
static_assert(offsetof(ProcessContext, samplesToNextClock) == 104);
static_assert(sizeof(ProcessData) == 80);
static_assert(offsetof(ProcessData, inputs) == 24);
static_assert(offsetof(ProcessData, processContext) == 72);
static_assert(sizeof(NoteOnEvent) == 20);
static_assert(sizeof(NoteOffEvent) == 16);
static_assert(sizeof(Event) == 48);
static_assert(offsetof(Event, type) == 18);
static_assert(offsetof(Event, noteOn) == 24);
static_assert(sizeof(ViewRect) == 16);

// Checks the stored id bytes for this platform; matches() accepts those raw bytes, fails for
// another interface, and returns false for null.
TEST(Vst3Abi, InterfaceIdsUseThePlatformByteOrder) {
  // IComponent E831FF31-F2D5-4301-928E-BBEE25697802.
#if defined(_WIN32)
  const unsigned char expected[16] = {0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43,
                                      0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
#else
  const unsigned char expected[16] = {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01,
                                      0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
#endif
  EXPECT_EQ(std::memcmp(iid::IComponent.bytes, expected, 16), 0);
  EXPECT_TRUE(iid::IComponent.matches(reinterpret_cast<const char*>(expected)));
  EXPECT_FALSE(iid::IAudioProcessor.matches(reinterpret_cast<const char*>(expected)));
  EXPECT_FALSE(iid::IComponent.matches(nullptr));
}

// Calls through the interface land in the implementation's matching slot.
class CountingStream final : public IBStream {
 public:
  // Each method returns a distinct fixed value (tell 7, seek 42, read echoes n), so the result
  // shows which slot ran.
  tresult KORVO_VST3_API queryInterface(const TUID, void**) override { return kNoInterface; }
  uint32 KORVO_VST3_API addRef() override { return 1; }
  uint32 KORVO_VST3_API release() override { return 1; }
  tresult KORVO_VST3_API read(void*, int32 n, int32* got) override {
    *got = n;
    return kResultOk;
  }
  tresult KORVO_VST3_API write(void*, int32, int32*) override { return kNotImplemented; }
  tresult KORVO_VST3_API seek(int64, int32, int64* result) override {
    *result = 42;
    return kResultOk;
  }
  tresult KORVO_VST3_API tell(int64* pos) override {
    *pos = 7;
    return kResultOk;
  }
};

TEST(Vst3Abi, VtableSlotsFollowDeclarationOrder) {
  CountingStream stream;
  // Slots 0-2 are FUnknown, then read, write, seek, tell.
  auto** vtable = *reinterpret_cast<void***>(&stream);
  using TellFn = tresult(KORVO_VST3_API*)(IBStream*, int64*);
  int64 pos = 0;
  EXPECT_EQ(reinterpret_cast<TellFn>(vtable[6])(&stream, &pos), kResultOk);
  EXPECT_EQ(pos, 7);
}

}  // namespace
}  // namespace mosswork::vst3
