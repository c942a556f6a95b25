#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "support/cell.h"

namespace mosswork {

// Run-time image assets of one thread, by name. Images that name a missing asset ask for it
// here and draw a stand-in until it arrives; the generation moves whenever the assets change.
class AssetStore {
 public:
  using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

  // The calling thread's store, created on first use.
  static SharedCell<AssetStore> for_thread();
  // Drops every thread's store (module unload); the next for_thread creates a fresh one.
  static void release_all_threads();

  // The asset's bytes, or null when the store does not hold it.
  Bytes get(std::string_view name) const;
  // Records a request for name, once, in order of first request.
  void note(std::string_view name);
  std::uint64_t generation() const { return generation_; }
  const std::vector<std::string>& requested() const { return requested_; }

  // Stores bytes under a name and moves the generation. The editor itself never adds assets;
  // tools and tests do.
  void insert(std::string name, std::vector<std::uint8_t> bytes);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Bytes, Hash, std::equal_to<>> assets_;
  std::vector<std::string> requested_;
  std::unordered_set<std::string, Hash, std::equal_to<>> requested_set_;
  std::uint64_t generation_ = 0;
};

}  // namespace mosswork
