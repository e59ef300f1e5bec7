// The admission table on its own: deadlines, caps, standings, waits, queues and the
// whole screen's pace, on a clock of the test's own.
#include "net/admission/admission.hpp"

#include <gtest/gtest.h>

namespace net {
namespace {

using namespace std::chrono_literals;
using Clock = Admission::Clock;

// Plays the server's part towards the admission table, handing in the time itself, so a deadline
// passes by adding to now. The order the fixture keeps is may_enter, left for an evicted peer,
// entered, then greet: the table decides and the caller carries it out. Ids are the caller's and
// rise by one, so a lower id came earlier. Waits and lost standing are kept by address and outlast
// the peer that caused them.
constexpr std::string_view code = "K7QZP3MA";

class AdmissionTable : public ::testing::Test {
 protected:
  // A connection from `from` that was let enter; its id.
  Admission::PeerId enter(const std::string& from) {
    const Admission::Entry e = table.may_enter(from, now);
    EXPECT_TRUE(e.accept) << from;
    // may_enter names the peer to give up; the caller frees its place before entering the
    // newcomer.
    if (e.evict) table.left(*e.evict);
    table.entered(next, from, now);
    return next++;
  }
  std::optional<Refusal> hello(Admission::PeerId id, Role role = Role::spectator,
                               std::string_view given = code) {
    return table.greet(id, protocol_version, role, given, code, now);
  }

  Admission table;
  Clock::time_point now = Clock::now();
  Admission::PeerId next = 1;
};

TEST_F(AdmissionTable, RoomForEveryPlaceAndTheUnverifiedCap) {
  EXPECT_EQ(table.capacity(), 1 + max_spectators + table.limits().unverified);
}

TEST_F(AdmissionTable, APeerThatDoesNotGreetInTimeIsDropped) {
  const auto silent = enter("10.0.0.1"), greeter = enter("10.0.0.2");
  EXPECT_EQ(hello(greeter), std::nullopt);
  now += 2900ms;
  EXPECT_TRUE(table.overdue(now).empty());
  now += 200ms;
  // The deadline lies between 2.9 and 3.1 s. overdue() also removes the peers it returns, as the
  // next line shows.
  EXPECT_EQ(table.overdue(now), std::vector<Admission::PeerId>{silent});
  EXPECT_FALSE(table.knows(silent));
  EXPECT_EQ(table.role(greeter), Role::spectator);
}

TEST_F(AdmissionTable, ARefusedPeerHasAMomentToHearWhy) {
  const auto wrong = enter("10.0.0.1");
  now += 2500ms;
  EXPECT_EQ(hello(wrong, Role::player, "WRNGCDE2"), Refusal::code);
  // This is 3.1 s after entering and 0.6 s after the refusal; the next step makes that 1.1 s, so
  // the grace ends between the two.
  now += 600ms;  // past its greeting deadline, not past the refusal's grace
  EXPECT_TRUE(table.overdue(now).empty());
  now += 500ms;
  EXPECT_EQ(table.overdue(now), std::vector<Admission::PeerId>{wrong});
}

TEST_F(AdmissionTable, UnverifiedPeersHaveACapAndAFewPerAddress) {
  const int per_address = table.limits().unverified_per_address;
  for (int i = 0; i < per_address; ++i) enter("10.0.0.1");
  EXPECT_FALSE(table.may_enter("10.0.0.1", now).accept);
  // Counts on from per_address, so the two loops together fill the cap exactly, this one with one
  // peer per address.
  for (int i = per_address; i < table.limits().unverified; ++i)
    enter("10.0.1." + std::to_string(i));
  EXPECT_FALSE(table.may_enter("10.0.2.1", now).accept);  // the cap: nobody misbehaved yet
  // Let in, a peer leaves the cap's count: the next one may enter.
  EXPECT_EQ(hello(next - 1), std::nullopt);
  EXPECT_TRUE(table.may_enter("10.0.2.1", now).accept);
}

TEST_F(AdmissionTable, ANewcomerTakesThePlaceOfOneFromAnAddressThatKeptAPlaceSilently) {
  for (int i = 0; i < table.limits().unverified; ++i) enter("10.0.1." + std::to_string(i));
  now += 3100ms;
  EXPECT_EQ(table.overdue(now).size(), static_cast<std::size_t>(table.limits().unverified));
  // They all come back at once and fill the cap again.
  for (int i = 0; i < table.limits().unverified; ++i) enter("10.0.1." + std::to_string(i));
  const Admission::Entry silent_again = table.may_enter("10.0.1.0", now);
  EXPECT_FALSE(silent_again.accept);
  // No time has passed since they came back, so the place is given up for its address's earlier
  // silence, not for how long it was held.
  const Admission::Entry honest = table.may_enter("10.0.9.9", now);
  EXPECT_TRUE(honest.accept);
  EXPECT_TRUE(honest.evict.has_value());
}

TEST_F(AdmissionTable, APlaceKeptASecondWithoutGreetingGoesToANewcomer) {
  for (int i = 0; i < table.limits().unverified; ++i) enter("10.0.1." + std::to_string(i));
  now += 500ms;
  EXPECT_FALSE(table.may_enter("10.0.9.9", now).accept);  // nobody was there long
  now += 500ms;
  const Admission::Entry e = table.may_enter("10.0.9.9", now);
  ASSERT_TRUE(e.accept);
  ASSERT_TRUE(e.evict.has_value());
  EXPECT_EQ(*e.evict, 1u);  // the longest there
  table.left(*e.evict);
  table.entered(next++, "10.0.9.9", now);
  // Its address lost its standing: it cannot push back in.
  EXPECT_FALSE(table.may_enter("10.0.1.0", now).accept);
  // A minute on, it has its standing again.
  now += 61s;
  EXPECT_TRUE(table.may_enter("10.0.1.0", now).accept);
}

TEST_F(AdmissionTable, Greetings) {
  struct Case {
    const char* what;
    std::string from;
    int version;
    Role role;
    std::string given;
    std::optional<Refusal> answer;
  };
  // The order counts: the first case takes the one player place, which makes the third full, and
  // the fifth's wrong code starts the wait that the seventh, from the same address, runs into.
  const Case cases[] = {
      {"the code as shown", "10.0.0.1", protocol_version, Role::player, "K7QZ-P3MA", std::nullopt},
      {"in small letters", "10.0.0.2", protocol_version, Role::spectator, "k7qzp3ma", std::nullopt},
      {"a second player", "10.0.0.3", protocol_version, Role::player, "K7QZP3MA", Refusal::full},
      {"another version", "10.0.0.4", protocol_version + 1, Role::spectator, "K7QZP3MA",
       Refusal::version},
      {"a wrong code", "10.0.0.5", protocol_version, Role::spectator, "K7QZP3MB", Refusal::code},
      {"a code too short", "10.0.0.6", protocol_version, Role::spectator, "K7QZ", Refusal::code},
      {"the right code too soon after", "10.0.0.5", protocol_version, Role::spectator, "K7QZP3MA",
       Refusal::too_soon},
  };
  for (const Case& c : cases) {
    const auto id = enter(c.from);
    EXPECT_EQ(table.greet(id, static_cast<std::uint16_t>(c.version), c.role, c.given, code, now),
              c.answer)
        << c.what;
    // A peer gets one greeting: a second, even with the right code, is answered with code whether
    // the first let it in or not.
    EXPECT_EQ(table.greet(id, protocol_version, c.role, code, code, now), Refusal::code)
        << c.what << ": a second hello";
    if (!c.answer) continue;  // let in: it stays
    table.left(id);
  }
  now += 1100ms;  // the wait is over
  EXPECT_EQ(hello(enter("10.0.0.5")), std::nullopt);
}

TEST_F(AdmissionTable, TheWaitAfterAWrongCodeHoldsForEveryAddressOfAThrong) {
  const int throng = static_cast<int>(table.limits().waits_kept);
  auto address = [](int i) {
    // Spreads i over three bytes, so the throng's addresses differ: 70000 gives 10.1.17.112.
    return "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." +
           std::to_string(i % 256);
  };
  // Each peer leaves at once, so the cap on unverified peers does not stop the throng; the wait
  // stays with the address.
  auto try_code = [&](int i, std::string_view given) {
    const auto id = enter(address(i));
    const auto answer = hello(id, Role::spectator, given);
    table.left(id);
    return answer;
  };
  for (int i = 0; i < throng; ++i) ASSERT_EQ(try_code(i, "WRNGCDE2"), Refusal::code);
  now += 900ms;
  for (int i = 0; i < throng; ++i) ASSERT_EQ(try_code(i, code), Refusal::too_soon) << address(i);
  now += 200ms;
  // 1.1 s after the first wrong code the answer is code again, not too_soon: the tries at 0.9 s
  // did not start the wait anew.
  for (int i = 0; i < throng; ++i) ASSERT_EQ(try_code(i, "WRNGCDE2"), Refusal::code) << address(i);
}

TEST_F(AdmissionTable, QueuesAreCappedAndWholeScreensPaced) {
  const auto watcher = enter("10.0.0.1");
  ASSERT_EQ(hello(watcher), std::nullopt);
  const std::size_t cap = table.limits().max_queued_bytes;
  // A queue of exactly the cap is allowed; one byte more is not, until something is delivered.
  EXPECT_TRUE(table.queued(watcher, cap));
  EXPECT_FALSE(table.queued(watcher, 1));  // behind: drop it
  table.delivered(watcher, cap);
  EXPECT_TRUE(table.queued(watcher, 1));

  // The request is put off, not lost, and the further ones join it, so a single screen falls due
  // one interval after the welcome's.
  EXPECT_FALSE(table.ask_whole(watcher, now));  // the welcome brought one
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(table.ask_whole(watcher, now));
  EXPECT_TRUE(table.wholes_due(now).empty());
  now += table.limits().whole_interval;
  EXPECT_EQ(table.wholes_due(now), std::vector<Admission::PeerId>{watcher});  // the 1001 as one
  EXPECT_TRUE(table.wholes_due(now).empty());
  now += table.limits().whole_interval;
  // With another interval gone and no request pending, a new one is granted at once.
  EXPECT_TRUE(table.ask_whole(watcher, now));
}

}  // namespace
}  // namespace net
