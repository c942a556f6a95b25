// libFuzzer target: any bytes handed to the VST3 presentation of the plug-in by
// setState. The first byte shapes the host's stream (how many bytes one read
// hands out, whether reading at the end fails); the rest is the state. As through
// CLAP: a refused state changes nothing, an accepted one saves to a state that
// loads back to itself, and the next block plays finite samples.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "clap-vst3/factory.h"
#include "clap-vst3/testing/host_objects.h"
#include "mosswork-clap/entry.h"
#include "product/plugin/description.h"

namespace {

using namespace mosswork::vst3;

// The class id and subcategory under which the VST3 factory exposes the plug-in. The same CONFIG
// is used both to get the factory and to create the instance, so the ids match.
const ClassConfig CONFIG{Uid::from_words(0x73a3019e, 0xbd295f6b, 0xb5e9b549, 0x53a67445), "Instrument|Synth"};

// A host stream over fixed bytes.
class HostStream final : public testing::NoRefCount<IBStream> {
 public:
  HostStream(std::span<const std::uint8_t> bytes, std::size_t chunk, bool fail_at_end)
      : bytes_(bytes), chunk_(chunk), fail_at_end_(fail_at_end) {}
  // Hands out at most min(n, chunk_, bytes left), and a negative n counts as 0. Example: with 5
  // bytes, chunk 2 and n 8, reads give 2, 2, 1 and then 0. That final read returns kResultFalse
  // when fail_at_end_ is set, and kResultOk with got 0 otherwise.
  tresult KORVO_VST3_API read(void* buffer, int32 n, int32* got) override {
    const std::size_t count = std::min({static_cast<std::size_t>(std::max<int32>(n, 0)), chunk_,
                                        bytes_.size() - position_});
    if (count == 0 && fail_at_end_) return kResultFalse;
    if (count > 0) std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    // The count is only written when the caller supplies somewhere to put it.
    if (got != nullptr) *got = static_cast<int32>(count);
    return kResultOk;
  }
  // Writing and seeking are refused, so the plug-in must read the state strictly forward.
  tresult KORVO_VST3_API write(void*, int32, int32*) override { return kResultFalse; }
  tresult KORVO_VST3_API seek(int64, int32, int64*) override { return kResultFalse; }
  tresult KORVO_VST3_API tell(int64* pos) override {
    *pos = static_cast<int64>(position_);
    return kResultOk;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t chunk_;
  bool fail_at_end_;
  std::size_t position_ = 0;
};

// Aborts when the object does not offer the interface, so the returned pointer is never null.
template <typename I>
I* query(FUnknown* object, const Uid& id) {
  void* obj = nullptr;
  if (object->queryInterface(id.bytes, &obj) != kResultOk) std::abort();
  return static_cast<I*>(obj);
}

struct Vst3Instance {
  IComponent* component = nullptr;
  IAudioProcessor* processor = nullptr;

  // Brings the instance up to processing in order: initialize, one stereo output bus, realtime
  // 32-bit processing at 48 kHz with blocks of up to 128 samples, then active and processing. Any
  // refusal aborts.
  Vst3Instance() {
    if (!init_dll()) std::abort();
    auto* factory = static_cast<IPluginFactory3*>(
        get_plugin_factory(&mosswork::ProductEntry<korvo::product>::entry, "", CONFIG));
    void* obj = nullptr;
    if (factory == nullptr || factory->createInstance(CONFIG.class_id.bytes, iid::IComponent.bytes, &obj) != kResultOk) {
      std::abort();
    }
    component = static_cast<IComponent*>(obj);
    processor = query<IAudioProcessor>(component, iid::IAudioProcessor);
    SpeakerArrangement stereo = kSpeakerStereo;
    ProcessSetup setup{kRealtime, kSample32, 128, 48000.0};
    if (component->initialize(nullptr) != kResultOk || processor->setBusArrangements(nullptr, 0, &stereo, 1) != kResultOk ||
        processor->setupProcessing(setup) != kResultOk || component->setActive(1) != kResultOk ||
        processor->setProcessing(1) != kResultOk) {
      std::abort();
    }
  }

  std::vector<unsigned char> save() const {
    testing::MemoryStream out;
    // MemoryStream collects what getState writes; these bytes are what the fuzz entry compares
    // across loads.
    if (component->getState(&out) != kResultOk) std::abort();
    return out.bytes;
  }

  void render_finite() const {
    std::vector<float> left(128), right(128);
    float* channels[2] = {left.data(), right.data()};
    testing::EventList events;
    events.note(true, 0, 60, 0.8f);
    AudioBusBuffers out{};
    out.numChannels = 2;
    out.channelBuffers32 = channels;
    // 128 samples matches the maximum block size given to setupProcessing.
    ProcessData data = testing::process_data(128, out, &events, nullptr, nullptr, nullptr);
    if (processor->process(data) != kResultOk) std::abort();
    for (std::size_t i = 0; i < left.size(); ++i) {
      if (!std::isfinite(left[i]) || !std::isfinite(right[i])) std::abort();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The instance is static, so it and any state earlier inputs left in it persist across every
  // input of the run.
  static Vst3Instance instance;
  if (size == 0) return 0;
  // The low seven bits of the first byte give the read size, with 0 meaning unlimited; the top bit
  // makes reads at the end fail. Example: 0x85 gives 5-byte reads and a failing end read, while
  // 0x00 gives whole reads that return 0 at the end.
  const std::size_t chunk = (data[0] & 0x7f) == 0 ? SIZE_MAX : data[0] & 0x7f;
  HostStream stream(std::span(data + 1, size - 1), chunk, (data[0] & 0x80) != 0);
  // Saved before setState, so a refused state can be checked to have changed nothing.
  const auto before = instance.save();
  if (instance.component->setState(&stream) == kResultOk) {
    const auto saved = instance.save();
    testing::MemoryStream again;
    again.bytes = saved;
    // Loading the saved bytes must succeed and save back identically, which makes save followed by
    // load a fixed point.
    if (instance.component->setState(&again) != kResultOk || instance.save() != saved) std::abort();
  } else if (instance.save() != before) {
    std::abort();
  }
  instance.render_finite();
  return 0;
}
