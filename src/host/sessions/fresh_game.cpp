// Fresh games for servers, and what they read off a game's screen.
#include "host/sessions/fresh_game.hpp"

#include <memory>
#include <random>

#include "computer/screen_reading.hpp"
#include "match/game_state.hpp"
#include "shell/game_flow.hpp"

namespace host {

// Runs a whole game on a machine of its own, and reads off a text screen whether a match is on and
// whose question it shows. A TurnReader remembers the names and colours seen in the colour
// chooser, and matches later stat questions and shop screens against them. It therefore serves one
// game, needs to see its chooser screens, and wants taken() called after read() has seen the
// screen the key was taken at.
bool match_on_screen(const platform::Screen& screen) {
  return screen.mode == platform::ScreenMode::text &&
         computer::classify(screen.text) == computer::Screen::match;
}

Turn TurnReader::read(const platform::Screen& screen) {
  // A graphics screen leaves last_ alone, whereas a text screen without a question clears it.
  if (screen.mode != platform::ScreenMode::text) return {};
  const platform::TextScreen& s = screen.text;
  const computer::Screen kind = computer::classify(s);
  Question question = Question::none;
  switch (kind) {
    case computer::Screen::name_prompt: question = Question::name; break;
    case computer::Screen::colour_chooser: question = Question::colour; break;
    case computer::Screen::stat_question: question = Question::stat_points; break;
    case computer::Screen::shop: question = Question::shop; break;
    default: return last_ = {};
  }
  computer::Asked asked = computer::asked(s, kind);
  if (question == Question::colour) {
    // Player one has finished but the screen is not yet redrawn, so the turn is moved on to player
    // two by hand.
    if (one_chosen_ && asked.player == 1) asked = {2, computer::chooser_name(s, 2), -1};
    for (int p = 1; p <= 2; ++p) names_[p - 1] = computer::chooser_name(s, p);
    // The pair the chooser leaves is its preview's last: while it is up it may change.
    attributes_[asked.player - 1] = computer::chooser_attribute(s, asked.player);
    // Player one's choice is over by now, so this replaces a pair read while it could still
    // change.
    if (asked.player == 2) attributes_[0] = computer::chooser_attribute(s, 1);
  }
  if (asked.player == 0) {
    // The one player the name and colours fit; both or neither: the screen cannot tell.
    for (int p = 1; p <= 2; ++p) {
      const std::string& known = names_[p - 1];
      // The chooser shows a long name only up to its preview.
      const bool name_fits =
          !known.empty() &&
          (asked.name == known || (known.size() >= 19 && asked.name.starts_with(known)));
      const int colours = attributes_[p - 1];
      // A colour not yet seen (-1) rules nobody out. If both are named ANN with colours 14 and 12,
      // a shop in 12 is player two's; with equal colours the second fit gives -1, which becomes 0
      // below.
      if (name_fits && (colours < 0 || colours == asked.attribute))
        asked.player = asked.player == 0 ? p : -1;
    }
    if (asked.player < 0) asked.player = 0;
  }
  return last_ = {question, asked.player, asked.name};
}

void TurnReader::taken(std::string_view key) {
  // Not reset afterwards, so a second game needs a new reader.
  if (last_.question == Question::colour && last_.player == 1 && key == "\r") one_chosen_ = true;
}

void run_fresh_game(platform::Frontend& frontend, const FreshGameSettings& settings,
                    const std::function<void(platform::Machine&)>& started,
                    const std::function<void(int exit_code, const std::string& failure,
                                             const platform::Machine& last)>& done) {
  // Stands as the result when the game throws before it returns a code.
  int exit_code = 1;
  std::string failure;
  // Made outside the try block, so that done() can still be given the machine after a failure.
  auto m = std::make_unique<platform::Machine>();
  try {
    m->frontend = &frontend;
    m->data_dirs = settings.data_dirs;
    m->pacer = platform::Pacer(settings.pace);
    auto g = std::make_unique<match::GameState>();
    std::random_device entropy;
    // Called inside the try block, so an exception from the callback is reported through done() as
    // well.
    started(*m);
    exit_code = shell::run_program(*m, entropy() % platform::seed_modulus, *g);
    // The program can also fail without throwing, and then leaves the reason in its machine.
    failure = m->failure;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "the game failed";
  }
  done(exit_code, failure, *m);
}

}  // namespace host
