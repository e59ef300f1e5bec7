// Rooms as the room server runs them, without sockets: joiners are links that keep what
// they are sent, the worker thread is the test's, and each room's game is the real one
// on its fiber.
#include <unistd.h>
#include <filesystem>
#include <thread>

#include "room_fixture.hpp"

namespace net {
namespace {

TEST_F(Rooms, TheFreeSeatThenWatchersAndAReloadGetsItsSeatBackByItsToken) {
  Link &ann = link(), &bob = link(), &cy = link(), &di = link(), &eve = link();
  join(ann, "new");
  ASSERT_TRUE(ann.welcomed);
  const std::string code = ann.welcome.code;
  EXPECT_EQ(ann.welcome.seat, 1);
  EXPECT_EQ(code.size(), room_code_length);
  EXPECT_EQ(ann.welcome.token.size(), 26u);
  join(bob, shown_room_code(code));  // as shown, with its dash, in any case
  EXPECT_EQ(bob.welcome.seat, 2);
  EXPECT_EQ(bob.welcome.role, Role::player);
  join(cy, code);
  EXPECT_EQ(cy.welcome.seat, 0) << "a third comes in as a watcher";
  EXPECT_EQ(cy.welcome.role, Role::spectator);
  join(di, code, true);
  EXPECT_EQ(di.welcome.seat, 0);
  EXPECT_TRUE(pump_until([&] { return shows(ann, "Press any key") || ann.changes > 0; }));
  // Ann's page reloads: her seat waits for her token, not for the next comer.
  leave(ann);
  join(eve, code);
  EXPECT_EQ(eve.welcome.seat, 0);
  Link &ann2 = link(), &mallory = link();
  join(mallory, code, false, std::string(26, 'A'));
  EXPECT_EQ(mallory.welcome.seat, 0) << "a wrong token is no seat";
  join(ann2, code, false, ann.welcome.token);
  EXPECT_EQ(ann2.welcome.seat, 1);
  EXPECT_EQ(ann2.welcome.token, ann.welcome.token);
  // A returning token replaces the seat's old link, open or not: that one is let go.
  Link& copy = link();
  join(copy, code, false, ann.welcome.token);
  EXPECT_EQ(copy.welcome.seat, 1);
  EXPECT_TRUE(ann2.closed());
  EXPECT_EQ(ann2.final_notice, "This seat was taken back on another connection.");
  EXPECT_TRUE(bob.final_notice.empty()) << "the others stay";
  Link& late = link();
  join(late, code);
  EXPECT_EQ(late.welcome.seat, 0) << "the replaced link leaves no seat free";
  const auto e = events();
  ASSERT_GE(e.size(), 9u);
  EXPECT_EQ(e[0], "made " + code + " 192.0.2.1 -");
  EXPECT_EQ(e[1], "joined " + code + " 192.0.2.1 seat 1");
  EXPECT_EQ(e[2], "joined " + code + " 192.0.2.1 seat 2");
  EXPECT_EQ(e[3], "joined " + code + " 192.0.2.1 watcher");
  EXPECT_EQ(e[5], "left " + code + " 192.0.2.1 seat 1 closed");
  EXPECT_EQ(e[8], "joined " + code + " 192.0.2.1 seat 1 (back)");
  EXPECT_NE(std::find(e.begin(), e.end(), "left " + code + " 192.0.2.1 seat 1 replaced"), e.end());
}

TEST_F(Rooms, ASilentSeatIsToldLostAndBackAndItsTokenReplacesItsStillOpenLink) {
  Link &ann = link(), &bob = link(), &cy = link();
  join(ann, "new");
  const std::string code = ann.welcome.code;
  join(bob, code);
  join(cy, code, true);
  ASSERT_TRUE(pump_until([&] { return ann.changes > 0; }));
  type(ann, "x");  // the title
  pump_for(300ms);
  type(ann, "\rAnn\r");
  ASSERT_TRUE(pump_until([&] { return shows(ann, "PLAYER TWO'S NAME: "); })) << ann.text();
  type(bob, "Bob\r");
  ASSERT_TRUE(pump_until([&] { return shows(ann, "PLEASE CHOOSE COLOR"); })) << ann.text();
  type(ann, "\r");  // Bob's colour next: both names are known
  ASSERT_TRUE(pump_until([&] { return ann.row(5)[19] == '\x02'; })) << "player two's preview";
  const auto has = [](const Link& l, const std::string& text) {
    return std::find(l.notices.begin(), l.notices.end(), text) != l.notices.end();
  };
  const std::string ann_lost = "Ann has lost the connection; waiting for them to come back.";
  const std::string bob_lost = "Bob has lost the connection; waiting for them to come back.";
  // A second of silence is no loss.
  server_->tick(Clock::now() + 1s);
  EXPECT_FALSE(has(ann, bob_lost) || has(bob, ann_lost));
  // Bob's link has said nothing for over 2 s (nor has Ann's): each other one is told,
  // the watcher both, though no socket closed; and told once.
  server_->tick(Clock::now() + 3s);
  server_->tick(Clock::now() + 4s);
  EXPECT_EQ(std::count(ann.notices.begin(), ann.notices.end(), bob_lost), 1);
  EXPECT_TRUE(has(bob, ann_lost));
  EXPECT_FALSE(has(bob, bob_lost)) << "not the silent one itself";
  EXPECT_TRUE(has(cy, ann_lost) && has(cy, bob_lost));
  EXPECT_FALSE(has(cy, "The game waits: player two has left; they may come back."))
      << "a lost seat still counts as filled";
  // Ann's link speaks again.
  server_->message(ann, stamp_message(Type::ping, 9, 0));
  EXPECT_EQ(bob.notices.back(), "Ann is back.");
  EXPECT_EQ(cy.notices.back(), "Ann is back.");
  // Bob comes back on a new link while the old still looks open: his seat at once, the
  // old one let go with a last word.
  Link& bob2 = link();
  join(bob2, code, false, bob.welcome.token);
  EXPECT_EQ(bob2.welcome.seat, 2);
  EXPECT_EQ(bob2.welcome.token, bob.welcome.token);
  EXPECT_TRUE(bob.closed());
  EXPECT_EQ(bob.final_notice, "This seat was taken back on another connection.");
  EXPECT_EQ(ann.notices.back(), "Bob is back.");
  EXPECT_EQ(cy.notices.back(), "Bob is back.");
  EXPECT_EQ(bob2.screen, ann.screen) << "the match as it was, whole";
  server_->tick(Clock::now() + 1s);
  EXPECT_EQ(ann.notices.back(), "Bob is back.") << "the new link is heard from its greeting";
  // Bob's keys play from the new link: the game goes on where it was.
  type(bob2, "\r");
  ASSERT_TRUE(pump_until([&] { return shows(ann, "Ann you have"); })) << ann.text();
  const auto e = events();
  EXPECT_NE(std::find(e.begin(), e.end(), "left " + code + " 192.0.2.1 seat 2 replaced"), e.end());
}

TEST_F(Rooms, WrongCodesMakeAnAddressWaitAndNineAreTooMany) {
  Link& maker = link();
  join(maker, "new");
  ASSERT_TRUE(maker.welcomed);
  struct Case {
    std::string room;
    Refusal why;
  };
  const std::vector<Case> cases = {
      {"ZZZZZZZZ", Refusal::no_room}, {"new-ish", Refusal::no_room}, {"2345678", Refusal::no_room}};
  for (const Case& c : cases) {
    Link& attempt = link("198.51.100.7");
    join(attempt, c.room);
    EXPECT_EQ(attempt.refusal, c.why) << c.room;
    EXPECT_TRUE(attempt.closed());
  }
  for (int i = 0; i < 8; ++i) join(link("198.51.100.7"), "ZZZZZZZZ");
  // Out of wrong codes: even the right one waits.
  Link &late = link("198.51.100.7"), &other = link("203.0.113.9");
  join(late, maker.welcome.code);
  EXPECT_EQ(late.refusal, Refusal::too_soon);
  join(other, maker.welcome.code);
  EXPECT_TRUE(other.welcomed) << "another address is not held up";
  // A hello of another version is told so.
  Link& old = link();
  links_.push_back(&old);
  server_->opened(old, maker.welcome.code, false);
  server_->message(old, hello_message(0, 2, Role::player, ""));
  EXPECT_EQ(old.refusal, Refusal::version);
  EXPECT_NE(log().find("refused ZZZZZZZZ 198.51.100.7 no such room"), std::string::npos) << log();
}

TEST_F(Rooms, RoomsPerAddressAndInAllAreBounded) {
  TearDown();
  RoomServerSettings s;
  s.limits.rooms = 3;
  s.limits.rooms_per_minute = 2;
  start(s);
  std::vector<Link*> made;
  for (const char* from : {"192.0.2.1", "192.0.2.1", "192.0.2.1", "192.0.2.2", "192.0.2.3"}) {
    made.push_back(&link(from));
    join(*made.back(), "new");
  }
  EXPECT_TRUE(made[0]->welcomed && made[1]->welcomed && made[3]->welcomed);
  EXPECT_EQ(made[2]->refusal, Refusal::busy) << "three from one address in a minute";
  EXPECT_EQ(made[4]->refusal, Refusal::busy) << "the server's rooms are all taken";
  EXPECT_EQ(server_->rooms(), 3u);
}

TEST_F(Rooms, SeatTwoMovesWithWasdAndAnEmptySeatHoldsTheMatch) {
  Link &ann = link(), &bob = link(), &cy = link();
  join(ann, "new");
  const std::string code = ann.welcome.code;
  join(bob, code);
  join(cy, code);
  ASSERT_TRUE(pump_until([&] { return ann.changes > 0; }));
  type(ann, "x");  // the title
  pump_for(300ms);
  // Each seat answers its own player's questions.
  type(ann, "\rAnn\r");
  ASSERT_TRUE(pump_until([&] { return shows(ann, "PLAYER TWO'S NAME: "); })) << ann.text();
  type(bob, "Bob\r");
  ASSERT_TRUE(pump_until([&] { return shows(ann, "PLEASE CHOOSE COLOR"); })) << ann.text();
  type(ann, "\r");
  ASSERT_TRUE(pump_until([&] { return ann.row(5)[19] == '\x02'; })) << "player two's preview";
  type(bob, "\r");
  ASSERT_TRUE(pump_until([&] { return shows(ann, "Ann you have"); })) << ann.text();
  type(ann, "2\r");
  ASSERT_TRUE(pump_until([&] { return shows(ann, "Bob you have"); })) << ann.text();
  type(bob, "1\r1\r");
  type(ann, "2\r");
  // Each moves to a free square next to it: seat two with its letters, seat one with the
  // keypad's digits.
  const auto step = [&](int at, bool letters) -> std::pair<std::string, int> {
    const struct {
      int by;
      char letter, digit;
    } ways[] = {{1, 'd', '6'}, {-1, 'a', '4'}, {100, 's', '2'}, {-100, 'w', '8'}};
    for (const auto& w : ways) {
      const int to = at + w.by;
      if (static_cast<unsigned char>(ann.row(to / 100)[static_cast<std::size_t>(to % 100 - 1)]) ==
          0xFA)
        return {std::string(1, letters ? w.letter : w.digit), to};
    }
    return {"", at};
  };
  // A snare drawn over a start square hides its player, and a player may have no free
  // square beside it: a restart (O, Y, Enter) places everything afresh.
  int one = 0, two = 0;
  for (int tries = 0;; ++tries) {
    if (pump_until([&] { return ann.where('\x01') != 0 && ann.where('\x02') != 0; })) {
      one = ann.where('\x01'), two = ann.where('\x02');
      if (!step(two, true).first.empty() && !step(one, false).first.empty()) break;
    }
    ASSERT_LT(tries, 10) << ann.text();
    type(ann, "oy\r");
    pump_for(300ms);
  }
  // Not structured bindings: clang 14 cannot capture those in the lambdas below.
  const auto two_move = step(two, true), one_move = step(one, false);
  const std::string two_key = two_move.first, one_key = one_move.first;
  const int two_to = two_move.second, one_to = one_move.second;
  type(bob, two_key);
  type(ann, one_key);
  ASSERT_TRUE(pump_until([&] {
    return ann.where('\x02') == two_to && ann.where('\x01') == one_to;
  })) << ann.text();
  EXPECT_EQ(bob.screen, ann.screen) << "each joiner shows the server's screen";
  EXPECT_EQ(cy.screen, ann.screen);
  // Bob's page goes: Ann is told, and no pass runs until he is back.
  const std::size_t told = ann.notices.size();
  leave(bob);
  ASSERT_TRUE(pump_until([&] { return ann.notices.size() > told; }));
  EXPECT_NE(ann.notices.back().find("player two has left"), std::string::npos)
      << ann.notices.back();
  const auto again = step(one_to, true);
  const std::string again_key = again.first;
  const int again_to = again.second;
  ASSERT_FALSE(again_key.empty());
  type(ann, again_key);
  pump_for(300ms);
  EXPECT_EQ(ann.where('\x01'), one_to) << "the game waits";
  Link& bob2 = link();
  join(bob2, code, false, bob.welcome.token);
  EXPECT_EQ(bob2.welcome.seat, 2);
  ASSERT_TRUE(pump_until([&] { return ann.where('\x01') == again_to; })) << "the key held over";
  EXPECT_EQ(ann.notices.back(), "Both players are here: the game goes on.");
}

TEST_F(Rooms, AGameThatEndsEndsItsRoomsGameAloneAndPlaysAgainInTheSameRoom) {
  Link &ann = link(), &bob = link();
  join(ann, "new");
  join(bob, "new");
  ASSERT_TRUE(pump_until([&] { return ann.changes > 0 && bob.changes > 0; }));
  type(ann, "x");
  pump_for(300ms);
  // Exit to DOS: the menu's last entry.
  type(ann, "SSSS\r");
  ASSERT_TRUE(pump_until([&] { return !ann.final_notice.empty(); }, 5s)) << ann.text();
  EXPECT_EQ(ann.final_notice, "The game has ended.");
  EXPECT_FALSE(ann.closed()) << "a player's link stays for an offer to play again";
  const int before = bob.changes;
  pump_for(200ms);
  EXPECT_FALSE(bob.closed()) << "the other room plays on";
  type(bob, "x");
  EXPECT_TRUE(pump_until([&] { return bob.changes > before; }));
  // Play again: the same room, the same seat by its token, a new game from its title.
  Link& again = link();
  join(again, ann.welcome.code, false, ann.welcome.token);
  EXPECT_EQ(again.welcome.seat, 1);
  EXPECT_EQ(again.welcome.code, ann.welcome.code);
  EXPECT_TRUE(pump_until([&] { return again.changes > 0; }));
  EXPECT_NE(log().find("ended " + ann.welcome.code + " - game over, exit code 0"),
            std::string::npos)
      << log();
}

TEST_F(Rooms, AFailingGameEndsItsRoomAloneAndAnEmptyRoomTimesOut) {
  TearDown();
  // The data files in a folder of the test's own, one of them taken away later.
  const auto data =
      std::filesystem::temp_directory_path() / ("ironpit-rooms-" + std::to_string(::getpid()));
  std::filesystem::create_directories(data);
  for (const auto& dir : host::data_search_dirs({}))
    for (const char* name : {"PITBRAWL.SCN", "PITBRAWL.FNT", "PITBRAWL.PAT"})
      if (std::filesystem::exists(std::filesystem::path(dir) / name))
        std::filesystem::copy_file(std::filesystem::path(dir) / name, data / name,
                                   std::filesystem::copy_options::overwrite_existing);
  RoomServerSettings s;
  s.room.data_dirs = {data.string()};
  s.room.empty_timeout = 2s;
  start(s);
  Link &ann = link(), &bob = link();
  join(ann, "new");
  ASSERT_TRUE(pump_until([&] { return ann.changes > 0; }));
  type(ann, "x");
  ASSERT_TRUE(pump_until([&] { return shows(ann, "Ironpitbrawler"); })) << ann.text();
  std::filesystem::remove(data / "PITBRAWL.FNT");
  join(bob, "new");
  ASSERT_TRUE(pump_until([&] { return bob.changes > 0; }));
  type(bob, "x");  // the title's files: one is missing
  ASSERT_TRUE(pump_until([&] { return bob.closed(); })) << bob.text();
  EXPECT_EQ(bob.final_notice, "The game has ended: it failed.");
  EXPECT_TRUE(shows(bob, "ERROR #")) << bob.text();
  EXPECT_FALSE(ann.closed());
  // With no player for its time, a room ends.
  leave(ann);
  server_->tick(Clock::now() + 3s);
  ASSERT_TRUE(pump_until([&] { return server_->rooms() == 0; })) << log();
  // The failed game's room ended at once, the other by its time.
  EXPECT_NE(log().find("ended " + bob.welcome.code + " - The game has ended: it failed."),
            std::string::npos)
      << log();
  EXPECT_NE(log().find("ended " + ann.welcome.code +
                       " - The room has ended: nobody played in it for 2 seconds."),
            std::string::npos)
      << log();
  std::filesystem::remove_all(data);
}

TEST_F(Rooms, AStopTellsEveryRoomAndEndsThemInOrder) {
  Link &ann = link(), &bob = link(), &cy = link();
  join(ann, "new");
  join(bob, "new");
  join(cy, ann.welcome.code, true);
  ASSERT_TRUE(pump_until([&] { return ann.changes > 0 && bob.changes > 0; }));
  server_->stop("The server is restarting.");
  EXPECT_TRUE(server_->stopping());
  ASSERT_TRUE(pump_until([&] { return server_->idle(); }));
  for (Link* l : {&ann, &bob, &cy}) {
    EXPECT_TRUE(l->closed());
    EXPECT_EQ(l->final_notice, "The server is restarting.");
  }
  Link& late = link();
  join(late, "new");
  EXPECT_EQ(late.refusal, Refusal::stopping);
  const std::string text = log();
  const auto first = text.find("ended " + ann.welcome.code + " - The server is restarting.");
  const auto second = text.find("ended " + bob.welcome.code + " - The server is restarting.");
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_NE(second, std::string::npos) << text;
}

}  // namespace
}  // namespace net
