/*
 * Each store operation of SharedPresetStore is forwarded to the PresetStore held in a shared cell,
 * with the cell borrowed for that one call. Copies of the handle, or handles built on the same
 * cell, all reach the same store. A second borrow while one is alive ends the process through
 * fatal instead of giving two live borrows.
 */
#include "mosswork/presets/shared_store.h"

#include "support/fatal.h"

namespace mosswork {

SharedPresetStore::SharedPresetStore(std::unique_ptr<PresetStore> store)
    : cell_(make_shared_cell<std::unique_ptr<PresetStore>>(std::move(store))) {}

// try_borrow answers nothing while another Borrow of the cell is alive. The Borrow is moved out of
// the optional so that the caller's temporary owns it.
Cell<std::unique_ptr<PresetStore>>::Borrow SharedPresetStore::borrow() const {
  auto borrowed = cell_->try_borrow();
  if (!borrowed) fatal("preset store: already borrowed");
  return std::move(*borrowed);
}

// The Borrow is a temporary, so it lives to the end of the full expression and the cell is free
// again once the store's result is returned. The first `*` yields the unique_ptr, and `->` reaches
// the store.
std::vector<PresetFolder> SharedPresetStore::list() const { return (*borrow())->list(); }
LoadResult SharedPresetStore::load(const PresetRef& ref) const { return (*borrow())->load(ref); }
StoreResult SharedPresetStore::save(const PresetRef& ref, const std::string& text) const {
  return (*borrow())->save(ref, text);
}
StoreResult SharedPresetStore::remove(const PresetRef& ref) const { return (*borrow())->remove(ref); }
StoreResult SharedPresetStore::create_folder(const std::string& name) const { return (*borrow())->create_folder(name); }
StoreResult SharedPresetStore::rename_folder(const std::string& old_name, const std::string& new_name) const {
  return (*borrow())->rename_folder(old_name, new_name);
}
StoreResult SharedPresetStore::delete_folder(const std::string& name, std::span<const std::string> presets) const {
  return (*borrow())->delete_folder(name, presets);
}
std::optional<std::string> SharedPresetStore::footer_text() const { return (*borrow())->footer_text(); }
Occupant SharedPresetStore::occupant(const PresetRef& ref) const { return (*borrow())->occupant(ref); }
StoreResult SharedPresetStore::rename(const PresetRef& ref, const std::string& new_name) const {
  return (*borrow())->rename(ref, new_name);
}
StoreResult SharedPresetStore::move_to(const PresetRef& ref, const std::optional<std::string>& folder) const {
  return (*borrow())->move_to(ref, folder);
}
std::expected<std::string, std::string> SharedPresetStore::new_folder() const { return (*borrow())->new_folder(); }

}  // namespace mosswork
