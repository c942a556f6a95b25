#pragma once

// A module's CLAP entry over one product: init and deinit counted under one
// process-wide mutex (the only lock in the plug-in) and get_factory answering
// only the plug-in factory. The module exports ProductEntry<its product>::entry.

#include <cstdint>
#include <mutex>

#include "clap-abi/clap/clap.h"
#include "mosswork-clap/product.h"

namespace mosswork {

// The entry's counted state. The factory lives in static storage so that
// nothing a host still holds can dangle; "built" says whether the entry
// currently offers it.
class EntryState {
 public:
  bool init() noexcept;
  void deinit() noexcept;
  // Builds the factory when no init did; answers `factory` for the plug-in factory id only.
  const void* get_factory(const char* factory_id, const clap_plugin_factory_t& factory) noexcept;
  bool built() noexcept;

 private:
  std::mutex mutex_;
  std::uint64_t count_ = 0;
  bool built_ = false;
};

// An instance of `product` for exactly its descriptor's id, or null.
const clap_plugin_t* create_plugin(const ProductDescription& product, const clap_host_t* host, const char* id);

// Whether an instance of `product` activates at `sample_rate`: inside the range its
// engine accepts (NaN is not).
inline bool accepts_sample_rate(const ProductDescription& product, double sample_rate) {
  return sample_rate >= product.min_sample_rate && sample_rate <= product.max_sample_rate;
}

template <const ProductDescription& product>
struct ProductEntry {
  static EntryState& state() {
    static EntryState entry_state;
    return entry_state;
  }

  // A factory the entry has dropped answers like an empty one.
  static constexpr clap_plugin_factory_t factory{
      [](const clap_plugin_factory_t*) -> std::uint32_t { return state().built() ? 1 : 0; },
      [](const clap_plugin_factory_t*, std::uint32_t index) -> const clap_plugin_descriptor_t* {
        return index == 0 && state().built() ? &product.descriptor : nullptr;
      },
      [](const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t* {
        return state().built() ? create_plugin(product, host, id) : nullptr;
      },
  };

  // What activate answers at a sample rate, for a presentation that must tell a host
  // before it activates (the VST3 layer's setupProcessing).
  static bool accepts_sample_rate(double sample_rate) { return mosswork::accepts_sample_rate(product, sample_rate); }

  static constexpr clap_plugin_entry_t entry{
      CLAP_VERSION_INIT,
      [](const char*) { return state().init(); },
      [] { state().deinit(); },
      [](const char* factory_id) { return state().get_factory(factory_id, factory); },
  };
};

}  // namespace mosswork
