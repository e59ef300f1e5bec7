// The room server's counts and their text for /metrics.
#include "net/rooms/room_metrics.hpp"

#include <cstdio>

namespace net {
namespace {

// Turns the workers' counters into the text that /metrics answers with. As events are logged,
// WorkerCounts::logged sorts them by kind and by the wording of their detail; when the text is
// asked for, MetricsTotals::add sums the workers into one total and exposition writes that through
// Text. The label tables are matched to their enums by position alone, so a reason added or moved
// in an enum must be added or moved here too.
constexpr std::string_view refused_labels[refused_whys] = {"protocol_version",
                                                           "server_restarting",
                                                           "too_many_joins",
                                                           "all_rooms_taken",
                                                           "too_many_rooms_open",
                                                           "too_many_rooms_made",
                                                           "too_many_wrong_codes",
                                                           "no_such_room",
                                                           "room_ending",
                                                           "full",
                                                           "other"};
constexpr std::string_view joined_labels[joined_kinds] = {"player", "returning", "watcher"};

// Gathers the whole answer in one string. The prefix is put on here, so callers pass bare names,
// and a metric with several labelled values needs one head before them all.
class Text {
 public:
  void head(std::string_view name, std::string_view type, std::string_view help) {
    line("# HELP ironpitbrawler_", name, " ", help);
    line("# TYPE ironpitbrawler_", name, " ", type);
  }
  // The labels go between the braces just as given, so they must come already quoted, as label()
  // makes them: joins_total with as="player" and 3 gives ironpitbrawler_joins_total{as="player"}
  // 3.
  void value(std::string_view name, std::int64_t v, std::string_view labels = {}) {
    out_ += "ironpitbrawler_";
    out_ += name;
    if (!labels.empty()) {
      out_ += '{';
      out_ += labels;
      out_ += '}';
    }
    out_ += ' ';
    out_ += std::to_string(v);
    out_ += '\n';
  }
  void one(std::string_view name, std::string_view type, std::string_view help, std::int64_t v) {
    head(name, type, help);
    value(name, v);
  }
  void histogram(std::string_view name, std::string_view help, const MetricsTotals::Histogram& h) {
    head(name, "histogram", help);
    const std::string bucket = std::string(name) + "_bucket";
    // The counts are kept for each bucket apart, but the format wants each bucket to include all
    // smaller ones. With two bounds and counts of 2, 3 and 1, the lines say 2, 5 and, for +Inf, 6.
    std::int64_t below = 0;
    for (std::size_t i = 0; i < DurationHistogram::buckets; ++i) {
      below += h.counts[i];
      value(bucket, below, "le=\"" + std::string(h.bounds->text[i]) + "\"");
    }
    // The slot after the last bound holds what was longer than every bound. With it added, below
    // is the total, which _count must repeat.
    below += h.counts[DurationHistogram::buckets];
    value(bucket, below, "le=\"+Inf\"");
    char sum[40];
    // Nine decimals keep the nanoseconds: 1500000 ns is written as 0.001500000.
    std::snprintf(sum, sizeof sum, "%.9f", static_cast<double>(h.sum_ns) / 1e9);
    line("ironpitbrawler_", name, "_sum ", sum);
    value(std::string(name) + "_count", below);
  }
  std::string take() { return std::move(out_); }

 private:
  void line(std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
    out_ += a;
    out_ += b;
    out_ += c;
    out_ += d;
    out_ += '\n';
  }
  std::string out_;
};

std::string label(std::string_view name, std::string_view value) {
  return std::string(name) + "=\"" + std::string(value) + "\"";
}

}  // namespace

// The reason is found from the text of the refusal itself, so the table must match that wording
// exactly; a message reworded elsewhere would be counted as other.
RefusedWhy refused_why(std::string_view d) {
  struct Known {
    std::string_view detail;
    RefusedWhy why;
  };
  static constexpr Known known[] = {
      {"the server is restarting", RefusedWhy::restarting},
      {"too many joins", RefusedWhy::joins},
      {"the server has all the rooms it may", RefusedWhy::rooms_full},
      {"too many rooms open", RefusedWhy::rooms_open},
      {"too many rooms made", RefusedWhy::rooms_made},
      {"too many wrong codes", RefusedWhy::wrong_codes},
      {"no such room", RefusedWhy::no_room},
      {"the room is ending", RefusedWhy::room_ending},
      {"full", RefusedWhy::full},
  };
  // Matched by its beginning only, so that whatever follows these words does not matter.
  if (d.starts_with("protocol version")) return RefusedWhy::version;
  for (const Known& k : known)
    if (d == k.detail) return k.why;
  return RefusedWhy::other;
}

std::string_view refused_label(RefusedWhy why) { return refused_labels[static_cast<int>(why)]; }

// The detail's first word tells a player ("seat") from a watcher. A join raises the gauge and a
// leave lowers it by the same test, so both details must begin alike for one joiner or the gauges
// drift. Events not named in the switch change nothing here.
void WorkerCounts::logged(RoomEvent event, std::string_view detail) {
  const bool seat = detail.starts_with("seat");
  switch (event) {
    case RoomEvent::joined:
      // A detail such as "seat 2 (back)" counts as a return, "seat 2" as a new player, and one
      // without "seat" at its start as a watcher, whatever its ending.
      joins[static_cast<int>(!seat                        ? JoinedAs::watcher
                             : detail.ends_with("(back)") ? JoinedAs::back
                                                          : JoinedAs::player)]
          .add();
      (seat ? players : watchers).add(1);
      break;
    case RoomEvent::left: (seat ? players : watchers).add(-1); break;
    case RoomEvent::refused: refusals[static_cast<int>(refused_why(detail))].add(); break;
    default: break;
  }
}

// Adds slot by slot, the one past the last bound included, so the sum means something only when
// both sides use the same bounds.
void MetricsTotals::Histogram::add(const DurationHistogram& h) {
  for (std::size_t i = 0; i < counts.size(); ++i) counts[i] += h.count(i);
  sum_ns += h.sum_ns();
}

// Adds to what is already there: start from fresh totals and pass each worker once. The number of
// live rooms and the lateness are not taken from here; the server's metrics() fills them in
// itself.
void MetricsTotals::add(const WorkerCounts& w) {
  made += w.made.get();
  ended += w.ended.get();
  players += w.players.get();
  watchers += w.watchers.get();
  for (std::size_t i = 0; i < joins.size(); ++i) joins[i] += w.joins[i].get();
  for (std::size_t i = 0; i < refusals.size(); ++i) refusals[i] += w.refusals[i].get();
  for (std::size_t i = 0; i < left.size(); ++i) left[i] += w.left[i].get();
  bytes_in += w.bytes_in.get();
  bytes_out += w.bytes_out.get();
  restore.add(w.restore);
}

// The loops write every label even when its count is zero, so each series is there from the first
// reading on.
std::string exposition(const MetricsTotals& t) {
  Text x;
  x.one("rooms", "gauge", "Rooms open now.", t.rooms_live);
  x.one("rooms_made_total", "counter", "Rooms made.", t.made);
  x.one("rooms_ended_total", "counter", "Rooms ended.", t.ended);
  x.one("rooms_restored_total", "counter", "Rooms restored after a restart.", t.restored);
  x.one("players", "gauge", "Players connected now.", t.players);
  x.one("watchers", "gauge", "Watchers connected now.", t.watchers);
  x.head("joins_total", "counter", "Greetings let in, by how they came in.");
  for (std::size_t i = 0; i < joined_kinds; ++i)
    x.value("joins_total", t.joins[i], label("as", joined_labels[i]));
  x.head("refusals_total", "counter", "Greetings refused, by reason.");
  for (std::size_t i = 0; i < refused_whys; ++i)
    x.value("refusals_total", t.refusals[i], label("reason", refused_labels[i]));
  x.head("disconnects_total", "counter", "Players and watchers gone, by reason.");
  // The index is cast straight to Gone, so gone_reasons must equal the number of its values, and
  // gone_name must have a name for each.
  for (std::size_t i = 0; i < gone_reasons; ++i)
    x.value("disconnects_total", t.left[i], label("reason", gone_name(static_cast<Gone>(i))));
  x.one("received_bytes_total", "counter", "WebSocket payload bytes received.", t.bytes_in);
  x.one("sent_bytes_total", "counter", "WebSocket payload bytes sent.", t.bytes_out);
  x.histogram("pass_lateness_seconds", "How late a game's pass is resumed after its deadline.",
              t.lateness);
  x.histogram("restore_seconds", "How long restoring a room takes.", t.restore);
  return x.take();
}

}  // namespace net
