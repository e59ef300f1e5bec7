// Whose turn it is in a room: at a player's own question only that player's seat types,
// the other seat and the watchers are told what is awaited, and a player who ends the
// game is named to the others.
#include "host/sessions/fresh_game.hpp"
#include "room_fixture.hpp"

namespace net {
namespace {

// A screen drawn as the game draws it, in short: texts at their places.
struct Drawn {
  platform::Screen screen;
  Drawn& print(int row, int col, std::string_view text, std::uint8_t attribute = 0x0F) {
    for (std::size_t i = 0; i < text.size(); ++i)
      screen.text.at(row, col + static_cast<int>(i)) = {static_cast<std::uint8_t>(text[i]),
                                                        attribute};
    return *this;
  }
};

// Player two's colour chooser, player one's done: both names and both previews.
Drawn chooser(std::string_view one, std::uint8_t one_colours, std::string_view two,
              std::uint8_t two_colours) {
  Drawn d;
  d.print(1, 1, "PLEASE CHOOSE COLOR OF THE CHARACTERS BY USING")
      .print(2, 1, "THE ARROW KEYS AND SELECT BY PRESSING RETURN..")
      .print(4, 1, one)
      .print(5, 1, two)
      .print(4, 20, "\x02", one_colours)
      .print(5, 20, "\x02", two_colours);
  d.screen.text.cursor_row = 6;
  return d;
}

// Whose the shop or a stat question is, read from the name shown with it and its
// colours, against what the chooser showed.
TEST(TurnReading, TheShopAndTheStatPointsAreThePlayerWhoseNameAndColoursTheyShow) {
  struct Case {
    const char* what;
    std::string one, two;                   // the names the chooser shows
    std::uint8_t one_colours, two_colours;  // its previews
    bool shop;                              // the shop, else a stat question
    std::string shown;                      // the name shown with it
    std::uint8_t colours;                   // in these colours
    int player;                             // whose it is (0: either's)
  };
  const std::vector<Case> cases = {
      {"two names", "Ann", "Bob", 0x01, 0x04, true, "Bob", 0x04, 2},
      {"two names, stat points", "Ann", "Bob", 0x01, 0x04, false, "Ann", 0x01, 1},
      {"one name, two colours", "Ann", "Ann", 0x02, 0x05, true, "Ann", 0x05, 2},
      {"one name, one colour: either", "Ann", "Ann", 0x03, 0x03, true, "Ann", 0x03, 0},
      {"a pair of one colour goes back to blue", "Ann", "Ann", 0x33, 0x04, false, "Ann", 0x01, 1},
      {"a name the preview cuts", "Abcdefghijklmnopqrs", "Bob", 0x01, 0x04, true,
       "Abcdefghijklmnopqrstuv", 0x01, 1},
      {"a name nobody chose", "Ann", "Bob", 0x01, 0x04, true, "Cy", 0x01, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::TurnReader reader;
    const host::Turn colour =
        reader.read(chooser(c.one, c.one_colours, c.two, c.two_colours).screen);
    EXPECT_EQ(colour, (host::Turn{host::Question::colour, 2, c.two}));
    Drawn d;
    if (c.shop) {
      d.print(1, 1, "Ironpitbrawler Item Shop", 0x09)
          .print(3, 1, c.shown, c.colours)
          .print(3, 1 + static_cast<int>(c.shown.size()), " may buy items now.", 0x09);
    } else {
      d.print(16, 1, c.shown, c.colours)
          .print(16, 1 + static_cast<int>(c.shown.size()),
                 " you have 1 point(s) to put where you wish.")
          .print(17, 1, "One point = 5 points for Hit Points.")
          .print(18, 1, "Strength: 18")
          .print(19, 1, "Dexterity: 18")
          .print(20, 1, "Hit points: 50")
          .print(21, 1, "How many to add to strength:? ");
      d.screen.text.cursor_shown = true;
      d.screen.text.cursor_row = 21;
      d.screen.text.cursor_col = 31;
    }
    const host::Turn turn = reader.read(d.screen);
    EXPECT_EQ(turn.question, c.shop ? host::Question::shop : host::Question::stat_points);
    EXPECT_EQ(turn.player, c.player);
    EXPECT_EQ(turn.name, c.shown);
  }
}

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
  // Keys in one message, as a quick typist's come.
  void type_at_once(Link& l, std::string_view keys) {
    std::vector<platform::Key> all;
    for (const char c : keys) all.emplace_back(std::string_view(&c, 1));
    server_->message(l, keys_message(1, all));
  }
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
  // Two Enters at once: the second meets Bob's chooser before it draws its preview.
  type_at_once(ann, "\r\r");
  ASSERT_TRUE(pump_until([&] { return ann.row(5)[19] == '\x02'; })) << "player two's preview";
  type(ann, "\r");
  type(bob, "\r");
  see("Ann you have 2 point(s)");
  type(bob, "2\r");
  type(ann, "2\r");
  see("Bob you have 2 point(s)");
  type(ann, "1\r");
  type(bob, "1\r1\r");
  see("CONTROLS   PL 1   PL 2");  // the match
  EXPECT_NE(ann.text().find("Strength: 20"), std::string::npos) << "Ann's two points, hers";

  struct Case {
    const Link* joiner;
    std::vector<std::string> told;
  };
  const std::vector<Case> cases = {
      {&ann,
       {"Both players are here.", "player two is typing a name", "", "Bob is choosing a colour", "",
        "Bob is spending stat points", ""}},
      {&bob,
       {"Both players are here.", "player one is typing a name", "", "Ann is choosing a colour", "",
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
  // The seats are told the second player is in; what is awaited, only those not asked.
  EXPECT_EQ(bob.notices,
            (std::vector<std::string>{"Both players are here.", "player one is typing a name"}));
  EXPECT_EQ(cy.notices, std::vector<std::string>{"player one is typing a name"});
  EXPECT_EQ(ann.notices, std::vector<std::string>{"Both players are here."});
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
  ASSERT_TRUE(pump_until([&] { return bob.notices.size() >= 6; })) << bob.notices.size();
  const std::vector<std::string> told = {
      "Both players are here.", "player one is typing a name", "",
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
    ASSERT_TRUE(pump_until(
        [&] { return !by.final_notice.empty() && !other.final_notice.empty() && watcher.closed(); },
        10s))
        << by.text();
    EXPECT_EQ(by.final_notice, "The game has ended.");
    EXPECT_EQ(other.final_notice, c.others);
    EXPECT_EQ(watcher.final_notice, c.others);
    // The players' links stay, for an offer to play again; the watcher's goes.
    EXPECT_FALSE(by.closed());
    EXPECT_FALSE(other.closed());
  }
}

// After a game over, whichever player plays again in the room (their page opened again
// with the seat's token) starts the next game there, and the other, still on the link of
// the game before, is asked to come too: told by whom, its link let go. Coming with its
// own token, it takes its seat and the game goes on.
TEST_F(Turns, PlayingAgainAsksTheOtherPlayerToComeToo) {
  struct Case {
    std::string name;
    int ends;           // whose key ends the game
    int again;          // who plays again first
    bool named;         // the names are typed, and the game ended at player one's colour
    std::string asked;  // what the other is told
  };
  const std::vector<Case> cases = {
      {"one ends it, two plays again", 1, 2, false, "player two wants to play again."},
      {"two ends it and plays again", 2, 2, false, "player two wants to play again."},
      {"Ann ends it at her colour and plays again", 1, 1, true, "Ann wants to play again."},
  };
  int room = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string from = "203.0.113." + std::to_string(++room);
    Link &one = link(from), &two = link(from), &watcher = link(from);
    seat_all(one, two, watcher);
    Link* seat[] = {&one, &two};
    Link& by = *seat[c.ends - 1];
    to_menu(one);
    if (c.named) {
      type(one, "\r");
      see(one, "PLAYER ONE'S NAME: ");
      type(one, "Ann\r");
      see(one, "PLAYER TWO'S NAME: ");
      type(two, "Bob\r");
      see(one, "PLEASE CHOOSE COLOR");
      type(by, "\x1b");
    } else {
      type(by, "SSSS\r");  // Exit to DOS
    }
    ASSERT_TRUE(
        pump_until([&] { return !one.final_notice.empty() && !two.final_notice.empty(); }, 10s));
    EXPECT_FALSE(one.asked_again || two.asked_again) << "nobody has played again yet";

    Link& first = *seat[c.again - 1];
    Link& other = *seat[2 - c.again];
    Link& back = link(from);
    join(back, one.welcome.code, false, first.welcome.token);
    ASSERT_EQ(back.welcome.seat, c.again);
    ASSERT_TRUE(pump_until([&] { return other.closed(); })) << "the other is let go";
    EXPECT_TRUE(other.asked_again);
    EXPECT_EQ(other.final_notice, c.asked);
    // Its own link of the game before, if still open, is not asked.
    EXPECT_FALSE(first.asked_again);
    EXPECT_FALSE(first.closed());
    // The one who plays again hears that the other is asked, then that they came.
    const std::string asked_text =
        std::string(c.again == 1 ? "player two" : "player one") + " is asked to play again.";
    EXPECT_TRUE(pump_until([&] { return !back.notices.empty(); }));
    EXPECT_EQ(back.notices, std::vector<std::string>{asked_text});
    leave(first);

    Link& comes = link(from);
    join(comes, one.welcome.code, false, other.welcome.token);
    EXPECT_EQ(comes.welcome.seat, 3 - c.again);
    EXPECT_EQ(back.notices, (std::vector<std::string>{asked_text, "Both players are here."}));
    // Its keys play the new game.
    ASSERT_TRUE(pump_until([&] { return back.changes > 0; }));
    type(comes, "x");
    see(back, "Main Menu");
    see(comes, "Main Menu");
  }
  const std::vector<std::string> lines = events();
  EXPECT_NE(std::find_if(
                lines.begin(), lines.end(),
                [](const std::string& l) { return l.ends_with("seat 1 closed (its game over)"); }),
            lines.end())
      << log();
}

// A room that ends while its players' links wait after a game over tells them why and
// lets them go.
TEST_F(Turns, AGameOverRoomThatTimesOutLetsItsWaitingPlayersGo) {
  seat_all(ann, bob, cy);
  to_menu(ann);
  type(ann, "SSSS\r");
  ASSERT_TRUE(
      pump_until([&] { return !ann.final_notice.empty() && !bob.final_notice.empty(); }, 10s));
  server_->tick(Clock::now() + 11min);
  close_closed();
  ASSERT_TRUE(pump_until([&] { return ann.closed() && bob.closed() && server_->rooms() == 0; }))
      << log();
  EXPECT_EQ(bob.final_notice, "The room has ended: nobody played in it for 10 minutes.");
  EXPECT_FALSE(ann.asked_again || bob.asked_again);
}

}  // namespace
}  // namespace net
