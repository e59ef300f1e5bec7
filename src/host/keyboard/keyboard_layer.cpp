// Typematic repeat, the thinning of a terminal's repeats, and the hand-over to the buffer.
#include "host/keyboard/keyboard_layer.hpp"

#include <algorithm>
#include <limits>

namespace host::keyboard {
namespace {

constexpr std::size_t out_capacity = 64;  // keys typed between two hand-overs, at most
// The time between repeats (1000 / 10.9 ms) as a fraction, so a long hold does not drift.
constexpr std::uint64_t period_num = 10000, period_den = 109;

bool waiting(const platform::Keyboard& buffer, const platform::Key& key) {
  for (int i = 0; i < buffer.count; ++i)
    if (buffer.keys[(buffer.first + i) % platform::Keyboard::capacity].view() == key.view())
      return true;
  return false;
}

}  // namespace

KeyboardLayer::KeyboardLayer(RepeatMode mode, KeyMap map, bool releases)
    : mode_(mode), map_(std::move(map)), releases_(releases) {
  out_.reserve(out_capacity);
}

// The n-th repeat (from 1): after the PC's delay for a held key; a terminal's run
// already had the host's delay, so its repeats follow at the PC's rate alone. Rounded
// up, so that repeats_due counts exactly the repeats due by a time.
std::uint64_t KeyboardLayer::due_ms(const Held& h, std::uint64_t n) const {
  const std::uint64_t first =
      releases_ ? repeat_delay_ms : (period_num + period_den - 1) / period_den;
  return h.anchor_ms + first + ((n - 1) * period_num + period_den - 1) / period_den;
}

std::uint64_t KeyboardLayer::repeats_due(const Held& h, std::uint64_t now_ms) const {
  const std::uint64_t first = due_ms(h, 1);
  return now_ms < first ? 0 : (now_ms - first) * period_den / period_num + 1;
}

std::vector<KeyboardLayer::Held>::iterator KeyboardLayer::find(const HostKey& key) {
  return std::find_if(held_.begin(), held_.end(), [&](const Held& h) {
    return key.place != place::none
               ? h.key.place == key.place
               : h.key.place == place::none && h.key.character == key.character;
  });
}

void KeyboardLayer::queue(const PcKey& key, bool repeat) {
  const platform::Key k = key.key();
  if (repeat &&
      std::any_of(out_.begin(), out_.end(), [&](const Out& o) { return o.key.view() == k.view(); }))
    return;
  if (out_.size() < out_capacity) out_.push_back({k, repeat});
}

// The typematic repeats due by now, in the order they fell due; repeats that fell due
// while the same key was still waiting are one repeat.
void KeyboardLayer::advance(std::uint64_t now_ms) {
  if (!releases_ || mode_ == RepeatMode::host) return;
  while (true) {
    Held* next = nullptr;
    for (Held& h : held_)
      if (h.next != 0 && due_ms(h, h.next) <= now_ms &&
          (next == nullptr || due_ms(h, h.next) < due_ms(*next, next->next)))
        next = &h;
    if (next == nullptr) return;
    queue(next->pc, true);
    next->next = repeats_due(*next, now_ms) + 1;
  }
}

void KeyboardLayer::press(const HostEvent& e) {
  const auto held = find(e.key);
  if (e.action == Action::up) {
    if (held != held_.end()) held_.erase(held);
    return;
  }
  if (e.action == Action::repeat || held != held_.end()) {
    if (mode_ == RepeatMode::host)
      queue(held != held_.end() ? held->pc : map_.translate(e.key), true);
    return;
  }
  const PcKey pc = map_.translate(e.key);
  if (pc.empty()) return;
  if (keypad_place(e.key.place) && !e.key.num_lock && pc.character == 0)
    keypad_without_num_lock_ = true;
  // The PC repeats only the key pressed last, and no earlier one once that is let go.
  if (mode_ == RepeatMode::pc)
    for (Held& h : held_) h.next = 0;
  held_.push_back({e.key, pc, e.time_ms, e.time_ms, 1});
  queue(pc, false);
}

// Without releases a run is a held key only when the host's delay came before it: the
// key sent alone, then again a delay later (the first repeat, taken as a key), then
// faster than anyone types. Every other key is typed and taken.
void KeyboardLayer::host_sent(const HostEvent& e) {
  if (e.action == Action::up) return;
  const PcKey pc = map_.translate(e.key);
  if (pc.empty()) return;
  std::erase_if(held_, [&](const Held& h) { return e.time_ms - h.last_ms > host_delay_max_ms; });
  auto run = find(e.key);
  if (run == held_.end()) {
    held_.push_back({e.key, pc, e.time_ms, e.time_ms, 0, !e.pasted});
    queue(pc, false);
    return;
  }
  const std::uint64_t gap = e.time_ms - run->last_ms;
  run->last_ms = e.time_ms;
  // Once held, a late repeat (a slow link) keeps the run: a press after a gap this long
  // would be due as a repeat anyway.
  if (run->next != 0 && gap < host_delay_min_ms && !e.pasted) {
    if (mode_ == RepeatMode::host) {
      queue(pc, true);
      return;
    }
    const std::uint64_t due = repeats_due(*run, e.time_ms);
    if (due < run->next) return;
    queue(pc, true);
    run->next = due + 1;
    return;
  }
  const bool first_repeat =
      !e.pasted && run->lone && gap >= host_delay_min_ms && gap <= host_delay_max_ms;
  run->anchor_ms = e.time_ms;
  run->next = first_repeat ? 1 : 0;
  run->lone = !e.pasted && gap >= typing_gap_ms;
  queue(pc, false);
}

void KeyboardLayer::feed(const HostEvent& e) {
  if (!releases_) {
    host_sent(e);
    return;
  }
  advance(e.time_ms);
  press(e);
}

void KeyboardLayer::deliver(std::uint64_t now_ms, platform::Keyboard& buffer) {
  advance(now_ms);
  for (const Out& o : out_)
    if (!(o.repeat && waiting(buffer, o.key))) buffer.push(o.key.view());
  out_.clear();
}

std::optional<std::uint64_t> KeyboardLayer::next_repeat_ms() const {
  if (!releases_ || mode_ == RepeatMode::host) return std::nullopt;
  std::optional<std::uint64_t> next;
  for (const Held& h : held_)
    if (h.next != 0)
      next = std::min(next.value_or(std::numeric_limits<std::uint64_t>::max()), due_ms(h, h.next));
  return next;
}

}  // namespace host::keyboard
