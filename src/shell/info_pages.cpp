// The background, help and credits pages: their text, row by row with its colour,
// and the keys that turn from page to page or lead back to the menu.
#include "shell/info_pages.hpp"

#include <span>
#include <string>
#include <string_view>

#include "platform/colours.hpp"

namespace shell {

namespace {

namespace colour = platform::colour;

// A text of one character, so that it can stand in a Turn beside keys such as "2" and be compared
// with the key text in next_page.
constexpr std::string_view escape = "\x1B";

// One screen row, printed from column 1 in `fg` on black; an empty text leaves the
// row blank.
struct Line {
  // One colour holds for the whole row, so a heading in another colour than its text needs a row
  // of its own, as "Moving" has on the first help page.
  int fg;
  // A view, not a copy: the characters must outlive the table, as the string literals used here
  // do.
  std::string_view text;
};

// A key a page listens to and the page it leads to.
struct Turn {
  // Letters are listed as capitals, because next_page passes the key through capital_key before it
  // compares; a small q here would not match once the key has become Q.
  std::string_view key;
  PageId to;
};

// Ties a page's rows to its keys without copying either. Both spans point into the constexpr
// tables below, which last as long as the program, so a Page can be kept and passed by reference.
struct Page {
  std::span<const Line> lines;
  std::span<const Turn> turns;  // empty: any key leads back to the menu
};

// The short names stand for the light and bright shades: blue here is light_blue, not the darker
// colour of that name.
constexpr int blue = colour::light_blue;
constexpr int cyan = colour::light_cyan;
constexpr int white = colour::bright_white;

// --- background --------------------------------------------------------------------

constexpr Line background_1_lines[] = {
    {blue, "Ironpitbrawler Backround"},
    {blue, "-=-=-=-=-=-=-=-=-=-=-=-=-"},
    {blue, ""},
    {blue, "     Long before the first arena was dug, the world lived on the power of a"},
    {blue, "great many nuclear power plants. Every city, every farm and every home drew on"},
    {blue, "them, and for a long time nobody gave them a second thought. Year after year the"},
    {blue, "plants were neglected, their workers sent away and their repairs put off, until"},
    {blue, "one of them failed. Its failure set off the next, and that one the next, until"},
    {blue, "plant after plant had burst and the world fell into chaos."},
    {blue, ""},
    {blue, "     The few who survived kept what they knew in books, and when the books at"},
    {blue, "last crumbled to dust, they kept it in the stories they told their children."},
    {blue, "Slowly the world found its way back to its old ways. The new generations had"},
    {blue, "never seen most of the things the stories spoke of, so they named the new things"},
    {blue, "they made after the objects of the most famous books of all, above all the books"},
    {blue, "of medieval England and of fantasy. Castles rose again, knights and squires rode"},
    {blue, "out once more, and the old ranks of chivalry were renewed."},
    {blue, ""},
    {blue, "<2> - Page 2     <ESC> - Main Menu"},
};
// Q, which the help pages also take, is ignored here. The keys named in a page's last row are
// plain text, so a change in this table needs the same change there.
constexpr Turn background_1_turns[] = {{"2", PageId::background_2}, {escape, PageId::menu}};

// The story runs on from the first page, so there is no heading. The rows of spaces around the
// game's name print as blank rows, just as an empty text would.
constexpr Line background_2_lines[] = {
    {blue, "     Of all the pastimes of the new age, none was loved more than wrestling, and"},
    {blue, "with every year the bouts grew more aggressive and more dangerous. Two"},
    {blue, "contestants fought until one of them was too weak to go on. The winner took the"},
    {blue, "greater part of the purse and the loser a small consolation, and then they"},
    {blue, "fought again, and again, and again, until one of them gave up and went home,"},
    {blue, "rich and happy or poor and weak. The pits where they fought were walled with"},
    {blue, "iron, and the crowds who packed around them gave the fiercest sport of the age"},
    {blue, "the name that every child knows:"},
    {blue, "                                                                      "},
    {colour::red, "                        I R O N P I T B R A W L E R                         "},
    {blue, "                        -=-=-=-=-=-=-=-=-=-=-=-=-=-                         "},
    {blue, "                                                                          "},
    {blue, "<8> - Page 1     <ESC> - Main Menu"},
};
constexpr Turn background_2_turns[] = {{"8", PageId::background_1}, {escape, PageId::menu}};

// --- help --------------------------------------------------------------------------

constexpr Line help_1_lines[] = {
    {blue, "Ironpitbrawler Help Page One"},
    {blue, "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-"},
    {blue, ""},
    {white, "Moving"},
    {cyan, "         Player one moves with the letter keys on the left of the keyboard:"},
    {cyan, "W goes north, S south, D east and A west. Player two uses the numeric keypad:"},
    {cyan, "8 goes north, 2 south, 6 east and 4 west. The keypad needs Num Lock switched on."},
    {cyan, ""},
    {white, "Attacking"},
    {cyan, "         Player one attacks with Z, player two with 1. An attack can only reach"},
    {cyan, "an opponent on one of the four squares next to yours, never on a diagonal;"},
    {cyan, "attacking from anywhere else shows MISSED!!! in the attacker's colours."},
    {cyan, ""},
    {white, "Healing Potions"},
    {cyan, "         A healing potion restores all of your hit points in one go, however"},
    {cyan, "badly you have been hurt. The item shop sells them for 1000cr each. Player one"},
    {cyan, "uses a potion with E, player two with 9."},
    {cyan, ""},
    {white, "Teleport Wands"},
    {cyan, "         A teleport wand carries you away to safety. It is best used when walls"},
    {cyan, "close you in on every side but one and your opponent holds that last side."},
    {cyan, "A wand costs 750cr in the shop. C uses one for player one, 3 for player two."},
    {cyan, "<2> - Down   <ESC> - Main Menu"},
};
// S turns the page as well as 2, and Q leaves as well as escape, although the last row names only
// 2 and escape. There is no 8, since nothing comes before this page.
constexpr Turn help_1_turns[] = {
    {"2", PageId::help_2}, {"S", PageId::help_2}, {"Q", PageId::menu}, {escape, PageId::menu}};

// What the help pages say about rules, keys and prices is fixed text, not read from the code that
// applies them, so a new price or rule has to be entered here too. This page and the first help
// page are the longest, with 23 rows each.
constexpr Line help_2_lines[] = {
    {blue, "Ironpitbrawler Help Page Two"},
    {blue, "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-"},
    {blue, ""},
    {white, "Trap Detectors"},
    {cyan, "         A trap detector needs no key: it works all by itself. When its owner"},
    {cyan, "steps onto a hidden trap, the detector disarms it and SAFE!!! appears beside the"},
    {cyan, "warning, and the owner loses no hit points. Each detector is used up by the trap"},
    {cyan, "it disarms, so carry a few. Detectors cost 500cr each in the item shop."},
    {cyan, ""},
    {blue, "Character stats:"},
    {cyan, "         The stats describe your character, and for every one of them higher is"},
    {cyan, "better. They rise by learning: the winner of each match earns a stat point to"},
    {cyan, "spend at once. They also rise when you buy a trainer pass in the item shop."},
    {white, "Strength"},
    {cyan, "         Strength decides how much damage a hit can do. A player whose strength"},
    {cyan, "is higher than the opponent's pushes the opponent one square away by walking"},
    {cyan, "into them; with equal or lower strength you simply bounce back."},
    {cyan, ""},
    {white, "Dexterity"},
    {cyan, "         The higher your dexterity, the better your chance of escaping injury"},
    {cyan, "when you spring a hidden trap. Dexterity also decides whether an attack hits its"},
    {cyan, "mark at all, so a nimble fighter lands more blows."},
    {cyan, "<8> - Up   <2> - Down   <ESC> - End"},
};
// Each turn has its opposite in the neighbour's table: 2 and then 8 bring the reader back to this
// page, and so do 8 and then 2.
constexpr Turn help_2_turns[] = {
    {"8", PageId::help_1}, {"2", PageId::help_3}, {"Q", PageId::menu}, {escape, PageId::menu}};

// The pass prices are part of the text: two One Week Passes come to 4000cr against 3500cr for a
// Two Week Pass, so the saving it speaks of is 500cr. If a price changes, check that the wording
// still holds.
constexpr Line help_3_lines[] = {
    {blue, "Ironpitbrawler Help Page Three"},
    {blue, "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-"},
    {blue, ""},
    {white, "Hit Points"},
    {cyan, "         Hit points come in two parts. The first is the current value: what you"},
    {cyan, "can take before you fall, which happens at 0. The second is the maximum, the hit"},
    {cyan, "points you hold at the start of every match. Hit points are the only stat that"},
    {cyan, "rises by five for each point you put into it."},
    {cyan, ""},
    {white, "Item Shop"},
    {cyan, "         After every match each player in turn may visit the item shop. It sells"},
    {cyan, "the items described before: healing potions, teleport wands and trap detectors."},
    {cyan, "It also sells passes for the trainer, who raises your stats. A One Week Pass"},
    {cyan, "costs 2000cr and buys one stat point; a Two Week Pass costs 3500cr and buys two,"},
    {cyan, "a slight saving on two One Week Passes."},
    {cyan, ""},
    {cyan, "<8> - Up   <ESC> - End"},
};
// As this is the last help page, 2 is not listed; next_page ignores it and goes on waiting.
constexpr Turn help_3_turns[] = {
    {"8", PageId::help_2}, {"Q", PageId::menu}, {escape, PageId::menu}};

// --- credits -----------------------------------------------------------------------

// The address block: 24 blanks and 26 characters a line.
constexpr Line credits_lines[] = {
    {blue, "Ironpitbrawler v1.0 is the work of the Ironpitbrawler developers, who built the"},
    {blue, "arena, its fighters, the shop and every page you can read from the main menu."},
    {blue, ""},
    {blue, "Our thanks go to the makers of the free tools and libraries the game is built"},
    {blue, "with, and to everyone who tested the arena and told us what they found there."},
    {blue, ""},
    {blue, "And thank you for trying Ironpitbrawler! We hope you and a friend enjoy many a"},
    {blue, "bout in the pit."},
    {blue, ""},
    {blue, ""},
    {blue, "Comments, questions and ideas are always welcome. Please post them to us at the"},
    {blue, "address below:"},
    {blue, ""},
    {white, "                        Ironpitbrawler developers "},
    {white, "                        c/o the issue tracker of  "},
    {white, "                        the Ironpitbrawler project"},
    {blue, "                                                  "},
    {blue, "    Please name the game on the envelope, that is, put Ironpitbrawler in the"},
    {blue, "title of your message, so that it finds its way to the right people."},
    {blue, ""},
    {blue, "    Other ways to reach us are listed in the game's accompanying documentation."},
};

// The Page objects are local statics, made on the first call and kept until the program ends, so
// the returned reference stays valid while the caller turns pages. A new PageId needs its table of
// rows, a static and a case here.
const Page& page(PageId id) {
  static const Page background_1{background_1_lines, background_1_turns};
  static const Page background_2{background_2_lines, background_2_turns};
  static const Page help_1{help_1_lines, help_1_turns};
  static const Page help_2{help_2_lines, help_2_turns};
  static const Page help_3{help_3_lines, help_3_turns};
  static const Page credits{credits_lines, {}};
  // There is no default, so a compiler that checks switches over enums can point out a PageId
  // without a case.
  switch (id) {
    case PageId::background_1: return background_1;
    case PageId::background_2: return background_2;
    case PageId::help_1: return help_1;
    case PageId::help_2: return help_2;
    case PageId::help_3: return help_3;
    // menu is not a page and stands here only to complete the switch; show_pages stops at it
    // before it would ask for its rows.
    case PageId::menu:
    case PageId::credits: break;
  }
  return credits;
}

void print_page(platform::Machine& m, const Page& p) {
  // Needed because pages differ in length: turning from the second help page with 23 rows to the
  // third with 17 would otherwise leave six old rows at the bottom.
  platform::cls(m);
  for (const Line& line : p.lines) {
    platform::color(m, line.fg, colour::black);
    // An empty text still ends its line, which is what makes the blank row.
    platform::print_line(m, line.text);
  }
}

// Waits until a key that the page lists comes (compared exactly, or a letter in either
// case with any-case); the others are ignored.
PageId next_page(platform::Machine& m, const Page& p) {
  for (;;) {
    const std::string k = platform::capital_key(m.comforts, platform::wait_key(m));
    // Tested after the wait, not before it: the credits would otherwise be left at once, without a
    // key being pressed.
    if (p.turns.empty()) return PageId::menu;
    // When no entry matches, the outer loop waits for the next key; the page is not printed again.
    for (const Turn& t : p.turns)
      if (k == t.key) return t.to;
  }
}

}  // namespace

// The page a key leads to becomes the next id, so turning back and forth is a plain loop and does
// not nest calls. From help_1 the keys 2, 8 and Q give help_2, help_1 and menu, where the loop
// ends. If first is menu, nothing is shown.
void show_pages(platform::Machine& m, PageId first) {
  for (PageId id = first; id != PageId::menu;) {
    const Page& p = page(id);
    print_page(m, p);
    id = next_page(m, p);
  }
}

}  // namespace shell
