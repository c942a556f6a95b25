/*
 * Keeps every parameter's plain value, one gesture slot per parameter, a growable ring of change
 * events and a bounded undo/redo history. Every change passes through set_value, which clamps,
 * drops bit-identical writes and appends one event. A GUI-owned gesture whose value changed
 * becomes an undo entry when it ends, and goes into the open group while begin_group is active.
 * Undo and redo replay entries as history-origin gestures, so log readers see them like any other
 * edit. Readers drain the log through their own cursors with events_since, and trim_events frees
 * what all of them have read.
 */
#include "mosswork-model/model.h"

#include <algorithm>
#include <bit>
#include <string>

#include "support/convert.h"
#include "support/fatal.h"

namespace mosswork {
namespace {

// Bit comparison rather than float equality: 0.0 and -0.0 differ, so a sign change of zero is
// stored and logged, and a NaN matches a NaN with the same bits.
bool same_bits(float a, float b) noexcept { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

}  // namespace

Model::Model(std::span<const ParamSpec> table)
    : table_(table), values_(default_values(table)), gestures_(table.size()) {}

std::vector<float> Model::default_values(std::span<const ParamSpec> table) {
  std::vector<float> values;
  values.reserve(table.size());
  // Defaults pass through clamp_value so a stored value is always in range; a stepped row with
  // default 2.6 and max 2 starts at 2.
  for (const ParamSpec& spec : table) values.push_back(spec.clamp_value(spec.default_value));
  return values;
}

ModelHandle Model::handle(Origin origin) { return ModelHandle(*this, origin); }

void Model::check_index(std::uint32_t index) const {
  // values_ has one entry per table row, so this bounds both table_ and gestures_ indexing.
  if (index >= values_.size()) {
    fatal("parameter index " + std::to_string(index) + " is beyond the table of " + std::to_string(values_.size()) +
          " parameters");
  }
}

float Model::value(std::uint32_t index) const {
  check_index(index);
  return values_[index];
}

float Model::normalized_value(std::uint32_t index) const {
  check_index(index);
  return table_[index].to_normalized(values_[index]);
}

std::vector<float> Model::values_in_range(std::size_t start, std::size_t end) const {
  // The end is cut to the table before comparing, so start 3 and end 10 on 5 parameters copy
  // values 3 and 4, and any start at or past the cut end gives an empty vector.
  end = std::min(end, values_.size());
  if (start >= end) return {};
  return std::vector<float>(values_.begin() + static_cast<std::ptrdiff_t>(start),
                            values_.begin() + static_cast<std::ptrdiff_t>(end));
}

std::vector<std::pair<std::uint32_t, float>> Model::values_by_id(std::size_t start, std::size_t end) const {
  end = std::min(end, values_.size());
  std::vector<std::pair<std::uint32_t, float>> out;
  // Pairs carry the row's stable id, not its table index; a start at or past the cut end yields
  // nothing.
  for (std::size_t i = start; i < end; ++i) out.emplace_back(table_[i].id, values_[i]);
  return out;
}

const Gesture& Model::gesture(std::uint32_t index) const {
  check_index(index);
  return gestures_[index];
}

bool Model::any_gesture_open() const noexcept {
  return std::any_of(gestures_.begin(), gestures_.end(), [](const Gesture& g) { return g.owner != Gesture::idle; });
}

// --- event log ---

void Model::append_event(ModelEventKind kind, Origin origin, std::uint32_t index, float value) {
  // A full ring, including the initial empty one where both sizes are 0, grows to at least 64
  // slots or double. With 64 slots and head 10, events 10..63 and then 0..9 are copied in log
  // order and the head resets to 0.
  if (log_size_ == log_ring_.size()) {
    // Grow: unroll the ring into a larger one, oldest event first.
    std::vector<ModelEvent> grown;
    grown.reserve(std::max<std::size_t>(64, log_ring_.size() * 2));
    for (std::size_t i = 0; i < log_size_; ++i) grown.push_back(log_ring_[(log_head_ + i) % log_ring_.size()]);
    // Resizing to the capacity makes every slot a real element, so the modulo writes below can
    // land anywhere in the ring.
    grown.resize(grown.capacity());
    log_ring_ = std::move(grown);
    log_head_ = 0;
  }
  // The write slot is head plus size modulo capacity: capacity 64, head 60 and size 10 write slot
  // 6.
  log_ring_[(log_head_ + log_size_) % log_ring_.size()] = ModelEvent{kind, origin, index, value};
  ++log_size_;
}

EventRuns Model::events_since(LogCursor& cursor) const noexcept {
  const LogCursor end = log_end();
  // A cursor below base_ (its events were trimmed) reads from the oldest kept event; one beyond
  // the end reads nothing.
  const LogCursor start = std::clamp(cursor, base_, end);
  cursor = end;
  const auto offset = static_cast<std::size_t>(start - base_);
  const std::size_t count = log_size_ - offset;
  if (count == 0) return {};
  const std::size_t capacity = log_ring_.size();
  const std::size_t pos = (log_head_ + offset) % capacity;
  // The first run stops at the ring's end. With capacity 64, head 60, size 10 and a cursor two
  // past base_: offset 2, count 8, pos 62, so first covers slots 62..63 and second covers slots
  // 0..5.
  const std::size_t first = std::min(count, capacity - pos);
  EventRuns runs;
  runs.first = std::span<const ModelEvent>(log_ring_.data() + pos, first);
  if (count > first) runs.second = std::span<const ModelEvent>(log_ring_.data(), count - first);
  return runs;
}

void Model::trim_events(std::span<const LogCursor> cursors) noexcept {
  if (cursors.empty()) return;
  const LogCursor smallest = *std::min_element(cursors.begin(), cursors.end());
  if (smallest <= base_) return;
  // Only events below every cursor go. With base 100, size 20 and cursors {115, 130}, 15 events
  // are dropped and base becomes 115; the drop is capped at the log's size.
  const auto drop = static_cast<std::size_t>(std::min<LogCursor>(smallest - base_, log_size_));
  if (drop == 0) return;
  log_head_ = (log_head_ + drop) % log_ring_.size();
  log_size_ -= drop;
  base_ += drop;
  // An empty log restarts at slot 0, so the next events are stored from the start of the ring.
  if (log_size_ == 0) log_head_ = 0;
}

// --- edits ---

void Model::set_value(Origin origin, std::uint32_t index, float value) {
  check_index(index);
  // This check comes before clamping because clamp_value keeps NaN, which would otherwise be
  // stored.
  if (!is_finite(value)) return;
  const float v = table_[index].clamp_value(value);
  // Writes that leave the stored bits unchanged log nothing.
  if (same_bits(v, values_[index])) return;
  values_[index] = v;
  append_event(ModelEventKind::value, origin, index, v);
}

void Model::begin_gesture(Origin origin, std::uint32_t index) {
  check_index(index);
  Gesture& g = gestures_[index];
  // A second begin is ignored even from another origin; the first owner and its start value stay.
  if (g.owner != Gesture::idle) return;
  g.start = values_[index];
  g.owner = static_cast<std::uint8_t>(origin);
  append_event(ModelEventKind::gesture_begin, origin, index, 0.0f);
}

void Model::end_gesture(Origin origin, std::uint32_t index) {
  check_index(index);
  Gesture& g = gestures_[index];
  // The slot is closed whatever origin ends it, and ending an idle slot logs nothing.
  const std::uint8_t owner = std::exchange(g.owner, Gesture::idle);
  if (owner == Gesture::idle) return;
  append_event(ModelEventKind::gesture_end, origin, index, 0.0f);
  // The owner recorded at begin decides, not the ending origin. Host and history gestures never
  // add undo entries, so replaying history does not record itself.
  if (owner == static_cast<std::uint8_t>(Origin::gui) && !same_bits(values_[index], g.start)) {
    const UndoEntry entry{index, g.start, values_[index]};
    if (group_open_) {
      open_group_.push_back(entry);
    } else {
      push_group(UndoGroup{entry});
    }
  }
}

// --- undo history ---

void Model::push_group(UndoGroup group) {
  // A new undoable edit drops the redo stack, and the oldest groups fall off past history_depth.
  redo_.clear();
  undo_.push_back(std::move(group));
  while (undo_.size() > history_depth) undo_.pop_front();
}

void Model::begin_group() {
  if (group_open_) return;
  group_open_ = true;
  open_group_.clear();
}

void Model::end_group() {
  if (!group_open_) return;
  group_open_ = false;
  UndoGroup group = std::move(open_group_);
  // Reassigned because a moved-from vector's contents are unspecified.
  open_group_ = {};
  if (!group.empty()) push_group(std::move(group));
}

void Model::apply_history_entry(std::uint32_t index, float value) {
  // Undo and redo refuse while any gesture is open, so this begin always takes the slot. The
  // history owner keeps end_gesture from adding an entry.
  begin_gesture(Origin::history, index);
  set_value(Origin::history, index, value);
  end_gesture(Origin::history, index);
}

bool Model::undo() {
  // Refusing here keeps a live gesture's slot and start value from being taken over by the replay.
  if (any_gesture_open() || undo_.empty()) return false;
  UndoGroup group = std::move(undo_.back());
  undo_.pop_back();
  // Copied to redo before the replay, because the group is still read below. Reverse order matters
  // when one parameter appears twice: entries (p 0→1) and (p 1→2) undo to 1 and then 0.
  redo_.push_back(group);
  for (auto it = group.rbegin(); it != group.rend(); ++it) apply_history_entry(it->index, it->old_value);
  return true;
}

bool Model::redo() {
  if (any_gesture_open() || redo_.empty()) return false;
  UndoGroup group = std::move(redo_.back());
  redo_.pop_back();
  // This goes straight onto undo_ rather than through push_group, which would clear the rest of
  // the redo stack.
  undo_.push_back(group);
  for (const UndoEntry& e : group) apply_history_entry(e.index, e.new_value);
  return true;
}

// --- host updates ---

void Model::apply_update(std::span<const std::pair<std::uint32_t, float>> whole_set) {
  std::vector<float> target;
  target.reserve(table_.size());
  // Targets start from the raw defaults; set_value clamps them later, and later pairs in whole_set
  // overwrite earlier ones.
  for (const ParamSpec& spec : table_) target.push_back(spec.default_value);
  for (const auto& [index, value] : whole_set) {
    if (index < target.size() && is_finite(value)) target[index] = value;
  }
  // Every row goes through set_value, so only rows that actually change are logged.
  for (std::size_t i = 0; i < target.size(); ++i) set_value(Origin::host, static_cast<std::uint32_t>(i), target[i]);
  undo_.clear();
  redo_.clear();
  for (std::size_t i = 0; i < gestures_.size(); ++i) {
    // Open gestures are rebased to the loaded values; otherwise a GUI gesture ending later would
    // record an undo entry back to a pre-load value.
    if (gestures_[i].owner != Gesture::idle) gestures_[i].start = values_[i];
  }
}

void Model::apply_update(std::uint32_t index, float value) {
  // Unlike set_value, an index past the table is ignored here rather than fatal.
  if (index >= values_.size()) return;
  set_value(Origin::host, index, value);
}

// --- ModelHandle ---

void ModelHandle::set_value(std::uint32_t index, float value) { model_->set_value(origin_, index, value); }

void ModelHandle::set_normalized(std::uint32_t index, float t) {
  // Index is checked before the NaN test, so a bad index is fatal even with a NaN argument.
  model_->check_index(index);
  if (!is_finite(t)) return;
  model_->set_value(origin_, index, model_->table_[index].from_normalized(t));
}

void ModelHandle::begin_gesture(std::uint32_t index) { model_->begin_gesture(origin_, index); }

void ModelHandle::end_gesture(std::uint32_t index) { model_->end_gesture(origin_, index); }

void ModelHandle::reset_to_default(std::uint32_t index) {
  model_->check_index(index);
  // The gesture bracket makes a GUI handle's reset a single undo entry.
  begin_gesture(index);
  set_value(index, model_->table_[index].default_value);
  end_gesture(index);
}

void ModelHandle::set_all(std::span<const float> values) {
  // Grouping makes the whole set undo as one step.
  model_->begin_group();
  const std::size_t count = std::min(values.size(), model_->values_.size());
  for (std::size_t i = 0; i < count; ++i) {
    const float v = values[i];
    // The skip compares the unclamped value. A value that only clamps to the stored one still
    // opens a gesture, but logs nothing and adds no undo entry.
    if (!is_finite(v) || same_bits(v, model_->values_[i])) continue;
    const auto index = static_cast<std::uint32_t>(i);
    begin_gesture(index);
    set_value(index, v);
    end_gesture(index);
  }
  model_->end_group();
}

}  // namespace mosswork
