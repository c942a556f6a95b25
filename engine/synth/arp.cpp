/*
 * Runs an arpeggiator on a beat grid. note_on, release_key and drop change the held-note set, and
 * tick sends note-on and note-off events through a sink up to the beat it is given. Step k falls
 * at time(k), built from start_, step_ and swing_; anchor points next_step_ at the first step not
 * before a beat. notes_ keeps arrival order and order_ indexes it by key, so each change to the
 * set is followed by sort_order. stop and drop return the sounding note rather than ending it.
 */
#include "engine/synth/arp.h"

#include "engine/params/params.h"
#include "support/convert.h"

#include <algorithm>
#include <cmath>

namespace korvo {

namespace {

// Largest step index; the stepping loops stop here so k + 1 never overflows.
constexpr std::int64_t MAX_STEP = std::numeric_limits<std::int64_t>::max();

}  // namespace

// Odd steps are pushed late by swing_ of a step: step_ 0.25, swing 0.2, start_ 0 puts step 3 at
// 3.2 × 0.25 = 0.8.
double Arp::time(std::int64_t k) const noexcept {
  const double s = (k & 1) != 0 ? swing_ : 0.0;
  return (static_cast<double>(k) + s) * step_ + start_;
}

// Example, no swing, step_ 0.25, start_ 0, beat 1.1: the floor gives 4, backed off to 3; steps 3
// and 4 (0.75, 1.0) are early, so step 5 at 1.25 is next.
void Arp::anchor(double beat) noexcept {
  std::int64_t k = mosswork::saturating_floor<std::int64_t>((beat - start_) / step_);
  // Backing off one step covers the swing delay of odd steps; the lowest index is not decremented,
  // so it cannot wrap.
  if (k > std::numeric_limits<std::int64_t>::min()) k -= 1;
  // The grid is increasing and the first candidate lies at most two steps early.
  for (int tries = 0; tries < 8 && k < MAX_STEP && time(k) < beat - 1e-9; ++tries) ++k;
  next_step_ = k;
  running_ = on_;
}

// order_[i] is the notes_ index of the i-th lowest key.
void Arp::sort_order() noexcept {
  for (std::size_t i = 0; i < count_; ++i) order_[i] = static_cast<std::uint8_t>(i);
  // Insertion sort by key: stable, so equal keys keep their arrival order.
  for (std::size_t i = 1; i < count_; ++i) {
    const std::uint8_t v = order_[i];
    std::size_t j = i;
    while (j > 0 && notes_[order_[j - 1]].key > notes_[v].key) {
      order_[j] = order_[j - 1];
      --j;
    }
    order_[j] = v;
  }
}

void Arp::set_param(std::size_t index, float value, double beat, const EventSink& sink) noexcept {
  // An index past the table or a non-finite value is ignored; the rest is held to the definition's
  // range, and r is its rounded whole value.
  if (index >= ARP_PARAM_DEFS.size() || !mosswork::is_finite(value)) return;
  const ParamDef& def = ARP_PARAM_DEFS[index];
  const float v = std::clamp(value, def.min, def.max);
  const std::uint8_t r = static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
  switch (index) {
    case 0:
      // Switching off while on ends the sounding note and forgets every held note.
      if (v < 0.5f && on_) {
        if (sounding_) {
          sounding_ = false;
          sink(EngineEvent::note_off(sounding_channel_, sounding_key_));
        }
        count_ = 0;
        running_ = false;
        pattern_pos_ = 0;
      }
      on_ = v >= 0.5f;
      break;
    case 1: {
      const bool was = hold_;
      hold_ = v >= 0.5f;
      // Leaving hold drops the notes whose keys were already released.
      if (was && !hold_) rebuild_order();
      break;
    }
    case 2:
      mode_ = r;
      break;
    case 3:
      // The control counts from 0, so 0 plays one octave.
      octaves_ = static_cast<std::uint8_t>(r + 1);
      break;
    case 4: {
      const double s = ARP_RATES[std::min<std::size_t>(r, ARP_RATES.size() - 1)];
      // A new step length re-anchors a running arp so the next step follows the new spacing.
      if (s != step_) {
        step_ = s;
        if (running_) anchor(beat);
      }
      break;
    }
    case 5:
      // Gate and swing are percentages kept as fractions of a step.
      gate_ = static_cast<double>(v) / 100.0;
      break;
    case 6:
      swing_ = static_cast<double>(v) / 100.0;
      break;
    default:
      break;
  }
}

void Arp::note_on(std::uint8_t channel, std::uint8_t key, float velocity, double beat, bool host_grid) noexcept {
  // In hold mode, a press after every earlier key was released starts a new set instead of adding
  // to the latched one.
  if (hold_ && std::none_of(notes_.begin(), notes_.begin() + count_, [](const HeldNote& n) { return n.held; })) {
    count_ = 0;
    pattern_pos_ = 0;
  }
  bool found = false;
  for (std::size_t i = 0; i < count_; ++i) {
    if (notes_[i].channel == channel && notes_[i].key == key) {
      notes_[i].held = true;
      notes_[i].velocity = velocity;
      found = true;
      break;
    }
  }
  if (!found && count_ < MAX_NOTES) {
    notes_[count_] = HeldNote{velocity, channel, key, true};
    ++count_;
    sort_order();
  }
  if (!running_) {
    // On the host grid steps line up with beat 0; otherwise the first step falls on the press.
    start_ = host_grid ? 0.0 : beat;
    pattern_pos_ = 0;
    anchor(beat);
  }
}

bool Arp::release_key(std::uint8_t channel, std::uint8_t key) noexcept {
  for (std::size_t i = 0; i < count_; ++i) {
    HeldNote& n = notes_[i];
    if (n.channel == channel && n.key == key && n.held) {
      n.held = false;
      // With hold on, the released note stays in the pattern.
      if (!hold_) rebuild_order();
      return true;
    }
  }
  return false;
}

Arp::Sounding Arp::drop(std::uint8_t channel, std::uint8_t key) noexcept {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    const HeldNote& n = notes_[i];
    // ANY_NOTE matches every channel or every key.
    const bool match = (channel == ANY_NOTE || n.channel == channel) && (key == ANY_NOTE || n.key == key);
    if (!match) notes_[kept++] = n;
  }
  if (kept == count_) return {};
  count_ = kept;
  sort_order();
  if (count_ > 0) return {};
  return stop();
}

// Keeps the held notes in arrival order; an empty set stops new steps, while a sounding note still
// gets its note-off from tick.
void Arp::rebuild_order() noexcept {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    if (notes_[i].held) notes_[kept++] = notes_[i];
  }
  count_ = kept;
  sort_order();
  if (count_ == 0) running_ = false;
}

std::uint32_t Arp::next_random() noexcept {
  std::uint32_t x = random_;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  random_ = x;
  return x;
}

bool Arp::choose(std::uint8_t& key, const HeldNote*& note) noexcept {
  const std::uint64_t n = static_cast<std::uint64_t>(count_) * octaves_;
  // UpDown does not repeat its ends: n = 3 gives length 4, and positions 0..3 give indices 0, 1,
  // 2, 1.
  const std::uint64_t length = (mode_ == static_cast<std::uint8_t>(ArpMode::UpDown) && n != 1) ? 2 * n - 2 : n;
  // Each attempt uses up one position; a key that would pass 127 is skipped, and after length
  // misses no note is chosen.
  for (std::uint64_t attempt = 0; attempt < length; ++attempt) {
    const std::uint64_t pos = pattern_pos_ % length;
    ++pattern_pos_;
    std::uint64_t idx = 0;
    switch (static_cast<ArpMode>(mode_)) {
      case ArpMode::Up:
        idx = pos;
        break;
      case ArpMode::Down:
        idx = n - 1 - pos;
        break;
      case ArpMode::UpDown:
        idx = pos < n ? pos : length - pos;
        break;
      case ArpMode::Random: {
        idx = next_random() % n;
        // When n > 1 the reroll adds 1..n-1 to the last index modulo n, so the same index never
        // comes twice in a row.
        if (n != 1 && static_cast<std::int64_t>(idx) == last_random_) {
          const std::uint64_t r = next_random();
          idx = (static_cast<std::uint64_t>(last_random_) + 1 + r % (n - 1)) % n;
        }
        last_random_ = static_cast<std::int64_t>(idx);
        break;
      }
      default:  // Played, and any mode value beyond the list
        idx = pos;
        break;
    }
    const HeldNote& h = mode_ == static_cast<std::uint8_t>(ArpMode::Played) || mode_ > 4
                            ? notes_[idx % count_]
                            : notes_[order_[idx % count_]];
    // idx / count_ is the octave: with 3 notes and 2 octaves, idx 4 is the second note raised 12
    // semitones.
    const std::uint64_t k = std::uint64_t{h.key} + 12 * (idx / count_);
    if (k <= 127) {
      key = static_cast<std::uint8_t>(k);
      note = &h;
      return true;
    }
  }
  return false;
}

void Arp::tick(double x, const EventSink& sink) noexcept {
  // Each pass handles one due event; a pass that plays a step moves next_step
  // beyond x, and one that ends a note clears `sounding`, so this ends.
  for (int guard = 0; guard < 8; ++guard) {
    const bool off_due = sounding_ && x >= off_time_;
    const double t = time(next_step_);
    const bool step_due = running_ && x >= t;
    // A due note-off goes out first unless a step is due at or before it; the step then ends the
    // old note itself.
    if (off_due && !(step_due && t <= off_time_)) {
      sounding_ = false;
      sink(EngineEvent::note_off(sounding_channel_, sounding_key_));
      continue;
    }
    if (!step_due) return;

    // Skip the steps that were missed, starting close to x. At the far end of
    // the grid the index stops one short of its largest value, so j + 1 holds.
    std::int64_t j = std::min(next_step_, MAX_STEP - 1);
    const std::int64_t near = mosswork::saturating_floor<std::int64_t>((x - start_) / step_);
    // Example: step_ 0.25, no swing, next_step_ 2, x 1.3: j starts at 4 and walks to 5, so step 5
    // plays once and next_step_ becomes 6.
    if (near > j) j = std::min(near, MAX_STEP - 1) - 1;
    while (j < MAX_STEP - 1 && time(j + 1) <= x) ++j;
    next_step_ = j + 1;
    running_ = on_;

    if (count_ == 0 || octaves_ == 0) continue;
    std::uint8_t key = 0;
    const HeldNote* held = nullptr;
    if (!choose(key, held)) continue;
    const std::uint8_t channel = held->channel;
    const EngineEvent on = EngineEvent::note_on(channel, key, held->velocity);
    // The same key is ended before it is struck again; a different key is struck before the old
    // one ends.
    if (sounding_ && sounding_channel_ == channel && sounding_key_ == key) {
      sink(EngineEvent::note_off(sounding_channel_, sounding_key_));
      sink(on);
    } else if (sounding_) {
      sink(on);
      sink(EngineEvent::note_off(sounding_channel_, sounding_key_));
    } else {
      sink(on);
    }
    sounding_ = true;
    sounding_channel_ = channel;
    sounding_key_ = key;
    const double tj = time(j);
    // Gate is taken over this step's own span, swing included: step_ 0.25 and gate 0.5 put the off
    // 0.125 after the step.
    off_time_ = tj + (time(j + 1) - tj) * gate_;
  }
}

double Arp::next_event_time() const noexcept {
  const double off = sounding_ ? off_time_ : NEVER;
  if (running_) return std::min(time(next_step_), off);
  return off;
}

void Arp::resync(double beat) noexcept {
  start_ = 0.0;
  if (running_) anchor(beat);
  // A note-off pending more than one step past beat is brought to beat, so the next tick sends it.
  if (sounding_ && off_time_ > step_ + beat) off_time_ = beat;
}

// sounding_ is cleared too, so tick will not send this note's note-off; that is left to the
// caller.
Arp::Sounding Arp::stop() noexcept {
  const Sounding s{sounding_, sounding_channel_, sounding_key_};
  sounding_ = false;
  count_ = 0;
  running_ = false;
  pattern_pos_ = 0;
  return s;
}

}  // namespace korvo
