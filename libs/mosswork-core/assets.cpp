#include "mosswork-core/assets.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace mosswork {

namespace {

// Every thread's store. Nothing here has a destructor to run at unload: the last deinit
// (release_all_threads) frees the stores and the list itself, and the generation, which is
// never reset, tells a thread that its store has gone.
std::mutex registry_mutex;
std::vector<SharedCell<AssetStore>>* registry_stores = nullptr;
std::atomic<std::uint64_t> registry_generation{1};

struct ThreadSlot {
  Cell<AssetStore>* store = nullptr;
  std::uint64_t generation = 0;
};
thread_local ThreadSlot slot;

}  // namespace

SharedCell<AssetStore> AssetStore::for_thread() {
  std::lock_guard lock(registry_mutex);
  const std::uint64_t generation = registry_generation.load(std::memory_order_relaxed);
  if (slot.store != nullptr && slot.generation == generation && registry_stores != nullptr) {
    for (const auto& store : *registry_stores) {
      if (store.get() == slot.store) return store;
    }
  }
  auto store = make_shared_cell<AssetStore>();
  if (registry_stores == nullptr) registry_stores = new std::vector<SharedCell<AssetStore>>();
  registry_stores->push_back(store);
  slot.store = store.get();
  slot.generation = generation;
  return store;
}

void AssetStore::release_all_threads() {
  std::lock_guard lock(registry_mutex);
  registry_generation.fetch_add(1, std::memory_order_relaxed);
  delete std::exchange(registry_stores, nullptr);
}

AssetStore::Bytes AssetStore::get(std::string_view name) const {
  auto found = assets_.find(name);
  return found == assets_.end() ? nullptr : found->second;
}

void AssetStore::note(std::string_view name) {
  if (requested_set_.contains(name)) return;
  requested_set_.emplace(name);
  requested_.emplace_back(name);
}

void AssetStore::insert(std::string name, std::vector<std::uint8_t> bytes) {
  assets_.insert_or_assign(std::move(name), std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
  ++generation_;
}

}  // namespace mosswork
