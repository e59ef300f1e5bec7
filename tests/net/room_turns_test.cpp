// Whose turn it is in a room: at a player's own question only that player's seat types,
// the other seat and the watchers are told what is awaited, and a player who ends the
// game is named to the others.
#include "room_fixture.hpp"

namespace net {
namespace {

class Turns : public Rooms {
 protected:
  // Two seats and a watcher in a new room, at the title.
  void seat_all(Link& one, Link& two, Link& watcher) {
    join(one, "new");
    join(two, one.welcome.code);
    join(watcher, one.welcome.code, true);
    ASSERT_EQ(two.welcome.seat, 2);
    ASSERT_TRUE(pump_until([&] { return one.changes > 0 && watcher.changes > 0; }));
  }
  // Waits until the room's screen shows `text`.
  void see(const Link& l, std::string_view text) {
    ASSERT_TRUE(pump_until([&] { return shows(l, text); }, 10s)) << text << "\n" << l.text();
  }
  void see(std::string_view text) { see(ann, text); }
  void to_menu(Link& by) {
    type(by, "x");
    see(by, "Main Menu");
  }
  Link &ann = link(), &bob = link(), &cy = link();
};

// The set-up typed by both seats, each wrong key typed first: what the screen takes and
// what each joiner is told, in order.
TEST_F(Turns, OnlyThePlayerWhoseQuestionItIsTypesItAndTheOthersAreToldWhatIsAwaited) {
  seat_all(ann, bob, cy);
  to_menu(bob);  // the title and the menu: either seat
  type(bob, "\r");
  see("PLAYER ONE'S NAME: ");
  type(bob, "Nat\r");  // not seat two's to answer
  type(ann, "Ann");
  see("PLAYER ONE'S NAME: Ann");
  EXPECT_EQ(ann.row(2).substr(0, 23), "PLAYER ONE'S NAME: Ann ") << "seat two's keys were dropped";
  EXPECT_FALSE(shows(ann, "PLAYER TWO'S NAME")) << ann.text();
  type(ann, "\r");
  see("PLAYER TWO'S NAME: ");
  type(ann, "Zed\r");
  type(bob, "Bob");
  see("PLAYER TWO'S NAME: Bob");
  EXPECT_EQ(ann.row(3).substr(0, 23), "PLAYER TWO'S NAME: Bob ");
  type(bob, "\r");
  see("PLEASE CHOOSE COLOR");
  type(bob, "\r");  // Ann's colour: not seat two's Enter
  type(ann, "\r");
  ASSERT_TRUE(pump_until([&] { return ann.row(5)[19] == '\x02'; })) << "player two's preview";
  type(ann, "\r");
  type(bob, "\r");
  see("Ann you have 2 point(s)");
  type(bob, "2\r");
  type(ann, "2\r");
  see("Bob you have 2 point(s)");
  type(ann, "1\r");
  type(bob, "1\r1\r");
  ASSERT_TRUE(pump_until([&] { return ann.where('\x01') != 0 || ann.where('\x02') != 0; }, 10s))
      << "the match: " << ann.text();
  EXPECT_NE(ann.text().find("Strength: 20"), std::string::npos) << "Ann's two points, hers";

  struct Case {
    const Link* joiner;
    std::vector<std::string> told;
  };
  const std::vector<Case> cases = {
      {&ann,
       {"player two is typing a name", "", "Bob is choosing a colour", "",
        "Bob is spending stat points", ""}},
      {&bob,
       {"player one is typing a name", "", "Ann is choosing a colour", "",
        "Ann is spending stat points", ""}},
      {&cy,
       {"player one is typing a name", "player two is typing a name", "Ann is choosing a colour",
        "Bob is choosing a colour", "Ann is spending stat points", "Bob is spending stat points",
        ""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.joiner->notices, c.told) << (c.joiner == &ann   ? "seat one"
                                             : c.joiner == &bob ? "seat two"
                                                                : "the watcher");
}

TEST_F(Turns, AJoinerThatComesDuringAQuestionIsToldWhatIsAwaited) {
  join(ann, "new");
  ASSERT_TRUE(pump_until([&] { return ann.changes > 0; }));
  to_menu(ann);
  type(ann, "\r");
  see("PLAYER ONE'S NAME: ");
  join(bob, ann.welcome.code);
  join(cy, ann.welcome.code, true);
  EXPECT_EQ(bob.notices, std::vector<std::string>{"player one is typing a name"});
  EXPECT_EQ(cy.notices, std::vector<std::string>{"player one is typing a name"});
  EXPECT_TRUE(ann.notices.empty());
}

// A name is quoted as the screen shows it, its glyphs beyond printable ASCII escaped (a
// notice carries no others), and cut short.
TEST_F(Turns, ANoticeEscapesTheGlyphsOfANameBeyondAsciiAndKeepsItShort) {
  seat_all(ann, bob, cy);
  to_menu(ann);
  type(ann, "\r");
  see("PLAYER ONE'S NAME: ");
  type(ann, "N\x82" + std::string(58, 'n') + "\r");  // code page 437's e acute
  see("PLAYER TWO'S NAME: ");
  type(bob, "\r");  // Martha
  see("PLEASE CHOOSE COLOR");
  type(ann, "\r");
  ASSERT_TRUE(pump_until([&] { return ann.row(5)[19] == '\x02'; })) << "player two's preview";
  type(bob, "\r");
  ASSERT_TRUE(pump_until([&] { return bob.notices.size() >= 5; })) << bob.notices.size();
  const std::vector<std::string> told = {
      "player one is typing a name", "",
      // The chooser shows the name up to its preview.
      "N\\x82" + std::string(17, 'n') + " is choosing a colour", "",
      "N\\x82" + std::string(55, 'n') + "... is spending stat points"};
  EXPECT_EQ(bob.notices, told);
  EXPECT_EQ(cy.notices.back(), told.back());
}

// The game ends by a player's key: the other seat and the watcher are told who left, the
// one who left that the game has ended.
TEST_F(Turns, APlayerWhoEndsTheGameIsNamedToTheOthers) {
  struct Case {
    std::string name;
    int seat;            // whose keys end it
    bool at_colours;     // Escape at the player's colour, after both names; else the menu's exit
    std::string others;  // what the other seat and the watcher are told
  };
  const std::vector<Case> cases = {
      {"seat one at the menu", 1, false, "player one left the game"},
      {"seat two at the menu", 2, false, "player two left the game"},
      {"Ann at her colour", 1, true, "Ann left the game"},
  };
  int room = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A room of each case's own, its joiners from an address of their own.
    const std::string from = "198.51.100." + std::to_string(++room);
    Link &one = link(from), &two = link(from), &watcher = link(from);
    seat_all(one, two, watcher);
    Link& by = c.seat == 1 ? one : two;
    Link& other = c.seat == 1 ? two : one;
    to_menu(by);
    if (c.at_colours) {
      type(one, "\r");
      see(one, "PLAYER ONE'S NAME: ");
      type(one, "Ann\r");
      see(one, "PLAYER TWO'S NAME: ");
      type(two, "Bob\r");
      see(one, "PLEASE CHOOSE COLOR");
      type(by, "\x1b");
    } else {
      type(by, "SSSS\r");  // Exit to DOS: the menu's last entry
    }
    ASSERT_TRUE(pump_until([&] { return by.closed() && other.closed() && watcher.closed(); }, 10s))
        << by.text();
    EXPECT_EQ(by.final_notice, "The game has ended.");
    EXPECT_EQ(other.final_notice, c.others);
    EXPECT_EQ(watcher.final_notice, c.others);
  }
}

}  // namespace
}  // namespace net
