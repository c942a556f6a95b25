#include "mosswork-core/assets.h"

#include <atomic>
#include <mutex>

namespace mosswork {

namespace {

struct Registry {
  std::mutex mutex;
  std::vector<SharedCell<AssetStore>> stores;
  std::atomic<std::uint64_t> generation{1};
};

Registry& registry() {
  // Never destroyed: stores are released explicitly when the module unloads.
  static Registry* r = new Registry();
  return *r;
}

struct ThreadSlot {
  Cell<AssetStore>* store = nullptr;
  std::uint64_t generation = 0;
};
thread_local ThreadSlot slot;

}  // namespace

SharedCell<AssetStore> AssetStore::for_thread() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const std::uint64_t generation = r.generation.load(std::memory_order_relaxed);
  if (slot.store != nullptr && slot.generation == generation) {
    for (const auto& store : r.stores) {
      if (store.get() == slot.store) return store;
    }
  }
  auto store = make_shared_cell<AssetStore>();
  r.stores.push_back(store);
  slot.store = store.get();
  slot.generation = generation;
  return store;
}

void AssetStore::release_all_threads() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.generation.fetch_add(1, std::memory_order_relaxed);
  r.stores.clear();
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
