#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace mosswork {

// A single-owner cell with a run-time check against overlapping use.
// try_borrow never waits: it hands out a guard when the cell is free and
// nothing when it is already borrowed (re-entrant use on the same thread).
// Not thread-safe by design: every cell lives on one thread (the UI thread).
template <typename T>
class Cell {
 public:
  class Borrow {
   public:
    Borrow(Borrow&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    Borrow& operator=(Borrow&&) = delete;
    ~Borrow() {
      if (cell_ != nullptr) cell_->borrowed_ = false;
    }
    T& operator*() const { return cell_->value_; }
    T* operator->() const { return &cell_->value_; }
    T& get() const { return cell_->value_; }

   private:
    friend class Cell;
    explicit Borrow(Cell* cell) : cell_(cell) { cell_->borrowed_ = true; }
    Cell* cell_;
  };

  template <typename... Args>
  explicit Cell(std::in_place_t, Args&&... args) : value_(std::forward<Args>(args)...) {}
  explicit Cell(T value) : value_(std::move(value)) {}

  Cell(const Cell&) = delete;
  Cell& operator=(const Cell&) = delete;

  // The guard, or nothing when the cell is in use.
  std::optional<Borrow> try_borrow() {
    if (borrowed_) return std::nullopt;
    return Borrow(this);
  }

  bool is_borrowed() const { return borrowed_; }

 private:
  T value_;
  bool borrowed_ = false;
};

// A reference-counted single-owner cell: what shared UI objects are held in.
template <typename T>
using SharedCell = std::shared_ptr<Cell<T>>;

template <typename T, typename... Args>
SharedCell<T> make_shared_cell(Args&&... args) {
  return std::make_shared<Cell<T>>(std::in_place, std::forward<Args>(args)...);
}

}  // namespace mosswork
