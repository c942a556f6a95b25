#pragma once

// The one store of a plug-in instance as the editor, the browser and the
// Save As dialog all hold it: a handle on a shared single-owner cell. Copies
// share the store. Each call borrows the cell for its own duration only.

#include <memory>

#include "mosswork/presets/store.h"
#include "support/cell.h"

namespace mosswork {

using PresetStoreCell = SharedCell<std::unique_ptr<PresetStore>>;

class SharedPresetStore {
 public:
  explicit SharedPresetStore(std::unique_ptr<PresetStore> store);
  // A handle on a cell someone already holds (the editor state's).
  explicit SharedPresetStore(PresetStoreCell cell) : cell_(std::move(cell)) {}

  const PresetStoreCell& cell() const noexcept { return cell_; }

  std::vector<PresetFolder> list() const;
  LoadResult load(const PresetRef& ref) const;
  StoreResult save(const PresetRef& ref, const std::string& text) const;
  StoreResult remove(const PresetRef& ref) const;
  StoreResult create_folder(const std::string& name) const;
  StoreResult rename_folder(const std::string& old_name, const std::string& new_name) const;
  StoreResult delete_folder(const std::string& name, std::span<const std::string> presets) const;
  std::optional<std::string> footer_text() const;
  Occupant occupant(const PresetRef& ref) const;
  StoreResult rename(const PresetRef& ref, const std::string& new_name) const;
  StoreResult move_to(const PresetRef& ref, const std::optional<std::string>& folder) const;
  std::expected<std::string, std::string> new_folder() const;

 private:
  // The store, borrowed; overlapping use is a programming error (no store
  // operation calls back into a handle, and all callers are on the UI thread).
  Cell<std::unique_ptr<PresetStore>>::Borrow borrow() const;

  PresetStoreCell cell_;
};

}  // namespace mosswork
