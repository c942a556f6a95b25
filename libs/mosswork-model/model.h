#pragma once

// The editor side's copy of every parameter value, with one gesture slot per
// parameter, an append-only event log that several readers follow at their own
// pace, and an undo history of at most 100 groups plus a redo stack.
//
// UI thread only. Every change goes through a ModelHandle, which carries the
// Origin of the change, so the log tells editor edits from host values and from
// undo/redo. Non-finite values are never stored: set_value and set_normalized
// ignore them, and whole-set updates leave such parameters at their defaults.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <utility>
#include <vector>

#include "mosswork-model/param.h"

namespace mosswork {

enum class Origin : std::uint8_t { gui = 0, host = 1, history = 2 };

enum class ModelEventKind : std::uint8_t { value = 0, gesture_begin = 1, gesture_end = 2 };

struct ModelEvent {
  ModelEventKind kind;
  Origin origin;
  std::uint32_t index;  // parameter (table) index
  float value;          // meaningful for ModelEventKind::value only (0 otherwise)
  friend bool operator==(const ModelEvent&, const ModelEvent&) = default;
};
static_assert(sizeof(ModelEvent) == 12);

// A gesture slot: idle, or owned by one origin with the value at its start.
struct Gesture {
  static constexpr std::uint8_t idle = 3;
  float start = 0.0f;
  std::uint8_t owner = idle;  // an Origin value, or idle
};

struct UndoEntry {
  std::uint32_t index;
  float old_value;
  float new_value;
  friend bool operator==(const UndoEntry&, const UndoEntry&) = default;
};
using UndoGroup = std::vector<UndoEntry>;

// A command a binding queues for the editor to run after the current batch of
// input (bindings never run commands themselves). Plain 24-byte record; fields
// a command does not use are left as the binding wrote them.
struct EditorEvent {
  std::uint8_t code = 0;    // an EditorCommand
  std::uint8_t flag = 0;    // yes/no argument (step_preset: 1 next, 0 previous)
  std::uint16_t arg = 0;    // a control id or other small argument
  std::uint32_t param = 0;  // a host parameter index
  float value = 0.0f;       // a number argument
  std::uint64_t extra = 0;  // a further index
  friend bool operator==(const EditorEvent&, const EditorEvent&) = default;
};
static_assert(sizeof(EditorEvent) == 24);

enum class EditorCommand : std::uint8_t {
  dropdown = 0,     // open a control's dropdown list (arg control, param parameter)
  browse = 1,       // open the preset browser (arg the control that asked)
  panel = 2,        // open the panel registered for a control (arg control)
  tab = 3,          // show the page of a tab control (arg tab control)
  step_preset = 4,  // next (flag 1) or previous (flag 0) preset
  save = 5,
  save_as = 6,
  init = 7,
  random = 8,
  match_gain = 9,  // set a gain to match a meter (extra meter, param, value target dB)
};

// A log read: the events in log order as up to two contiguous runs.
struct EventRuns {
  std::span<const ModelEvent> first;
  std::span<const ModelEvent> second;
  std::size_t size() const noexcept { return first.size() + second.size(); }
  bool empty() const noexcept { return size() == 0; }
  const ModelEvent& operator[](std::size_t i) const noexcept {
    return i < first.size() ? first[i] : second[i - first.size()];
  }
};

// A log reader's position: the sequence number just after the last event it
// has read. Readers keep their own cursors; 0 reads from the oldest kept event.
using LogCursor = std::uint64_t;

class ModelHandle;

class Model {
 public:
  static constexpr std::size_t history_depth = 100;

  // Values start at each row's default (clamped and rounded). The table must
  // outlive the model.
  explicit Model(std::span<const ParamSpec> table);

  // Each row's default limited to [min, max] and rounded unless continuous.
  static std::vector<float> default_values(std::span<const ParamSpec> table);

  // An editing handle that stamps its changes with `origin`.
  ModelHandle handle(Origin origin);

  std::span<const ParamSpec> table() const noexcept { return table_; }
  std::size_t param_count() const noexcept { return values_.size(); }

  // Current plain value; index must be below param_count() (fatal otherwise).
  float value(std::uint32_t index) const;
  std::span<const float> values() const noexcept { return values_; }
  // ParamSpec::to_normalized of the current value.
  float normalized_value(std::uint32_t index) const;
  // A copy of values[start, end) (half-open; the range is cut to the table).
  std::vector<float> values_in_range(std::size_t start, std::size_t end) const;
  // (row id, value) for rows [start, end) in table order (cut to the table).
  std::vector<std::pair<std::uint32_t, float>> values_by_id(std::size_t start, std::size_t end) const;

  const Gesture& gesture(std::uint32_t index) const;
  bool any_gesture_open() const noexcept;

  // --- event log ---
  // The events from `cursor` to the end of the log (a cursor below the oldest
  // kept event reads from that event); advances `cursor` to the end. The runs
  // stay valid until the next change to the model.
  EventRuns events_since(LogCursor& cursor) const noexcept;
  // Drops the events every given reader has read (below the smallest cursor).
  // No cursors: nothing happens.
  void trim_events(std::span<const LogCursor> cursors) noexcept;
  LogCursor log_base() const noexcept { return base_; }            // sequence number of the oldest kept event
  LogCursor log_end() const noexcept { return base_ + log_size_; }  // sequence number of the next event

  // --- undo history ---
  // Opens a group that collects the undo entries of the following gestures
  // until end_group (groups do not nest: a second begin does nothing).
  void begin_group();
  // Closes the open group; pushes it when it holds entries.
  void end_group();
  bool group_open() const noexcept { return group_open_; }
  // Reverts the newest group (entries last to first, origin history). False,
  // changing nothing, while any gesture is open or when there is nothing to undo.
  bool undo();
  // Re-applies the newest undone group (first to last). False as for undo.
  bool redo();
  std::size_t undo_count() const noexcept { return undo_.size(); }
  std::size_t redo_count() const noexcept { return redo_.size(); }

  // --- updates from the host side (origin host) ---
  // Whole set, as read from a saved state: every parameter takes its default,
  // then each pair with a valid index and a finite value sets it (later pairs
  // win); changes are logged, the undo and redo history is emptied, and open
  // gestures take the current values as their start values.
  void apply_update(std::span<const std::pair<std::uint32_t, float>> whole_set);
  // Single value: set_value with origin host; history untouched. An index
  // beyond the table or a non-finite value is ignored.
  void apply_update(std::uint32_t index, float value);

  // --- editor command queue ---
  // Commands queued through ModelHandle::queue_command, oldest first; the
  // queue is left empty.
  std::vector<EditorEvent> take_commands() noexcept { return std::exchange(commands_, {}); }
  bool has_commands() const noexcept { return !commands_.empty(); }

 private:
  friend class ModelHandle;

  void check_index(std::uint32_t index) const;
  void append_event(ModelEventKind kind, Origin origin, std::uint32_t index, float value);
  void set_value(Origin origin, std::uint32_t index, float value);
  void begin_gesture(Origin origin, std::uint32_t index);
  void end_gesture(Origin origin, std::uint32_t index);
  void push_group(UndoGroup group);
  void apply_history_entry(std::uint32_t index, float value);

  std::span<const ParamSpec> table_;
  std::vector<float> values_;
  std::vector<Gesture> gestures_;

  // Event ring: log_size_ events starting at log_head_ in log_ring_.
  std::vector<ModelEvent> log_ring_;
  std::size_t log_head_ = 0;
  std::size_t log_size_ = 0;
  LogCursor base_ = 0;

  std::deque<UndoGroup> undo_;   // oldest first
  std::vector<UndoGroup> redo_;  // newest last
  UndoGroup open_group_;
  bool group_open_ = false;

  std::vector<EditorEvent> commands_;
};

// The model plus the origin of the changes made through it. Cheap to copy;
// must not outlive the model.
class ModelHandle {
 public:
  ModelHandle(Model& model, Origin origin) noexcept : model_(&model), origin_(origin) {}

  Origin origin() const noexcept { return origin_; }
  Model& model() const noexcept { return *model_; }

  // Stores the value limited to the row's range and rounded unless continuous,
  // and logs it, unless it has the same bit pattern as the stored value.
  // Non-finite values are ignored.
  void set_value(std::uint32_t index, float value);
  // set_value(ParamSpec::from_normalized(t)); non-finite t is ignored.
  void set_normalized(std::uint32_t index, float t);
  // Opens the parameter's gesture (nothing when one is already open).
  void begin_gesture(std::uint32_t index);
  // Closes the parameter's gesture; a GUI gesture whose value changed adds an
  // undo entry (to the open group, or as a group of its own).
  void end_gesture(std::uint32_t index);
  // begin_gesture, set_value(default), end_gesture.
  void reset_to_default(std::uint32_t index);
  // One group: each parameter whose given value differs (bit pattern) from
  // the stored one gets begin_gesture, set_value, end_gesture. Values beyond
  // the table and non-finite values are skipped.
  void set_all(std::span<const float> values);

  // Appends a command to the model's editor command queue.
  void queue_command(const EditorEvent& command) { model_->commands_.push_back(command); }

 private:
  Model* model_;
  Origin origin_;
};

}  // namespace mosswork
