// Games on threads of their own.
#include "host/sessions/game_thread.hpp"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>

#include "computer/screen_reading.hpp"
#include "match/game_state.hpp"
#include "shell/game_flow.hpp"

namespace host {
namespace {

// A call that a sandbox may refuse (a service's system call filter): the game runs on
// without it, and the operator is told once why the server behaves otherwise.
void report_failed_call(const char* call) {
  const int error = errno;
  static std::atomic<bool> reported{false};
  if (!reported.exchange(true))
    std::fprintf(stderr, "ironpitbrawler: %s failed for a game's thread (%s); it runs without\n",
                 call, std::strerror(error));
}

}  // namespace

bool match_on_screen(const platform::Screen& screen) {
  return screen.mode == platform::ScreenMode::text &&
         computer::classify(screen.text) == computer::Screen::match;
}

Turn TurnReader::read(const platform::Screen& screen) {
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
    if (one_chosen_ && asked.player == 1) asked = {2, computer::chooser_name(s, 2), -1};
    for (int p = 1; p <= 2; ++p) names_[p - 1] = computer::chooser_name(s, p);
    // The pair the chooser leaves is its preview's last: while it is up it may change.
    attributes_[asked.player - 1] = computer::chooser_attribute(s, asked.player);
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
      if (name_fits && (colours < 0 || colours == asked.attribute))
        asked.player = asked.player == 0 ? p : -1;
    }
    if (asked.player < 0) asked.player = 0;
  }
  return last_ = {question, asked.player, asked.name};
}

void TurnReader::taken(std::string_view key) {
  if (last_.question == Question::colour && last_.player == 1 && key == "\r") one_chosen_ = true;
}

GameThread::~GameThread() { join(); }

void GameThread::start(platform::Frontend& frontend, const GameThreadSettings& settings,
                       Done done) {
  if (started_) throw std::logic_error("a game thread runs one game");
  frontend_ = &frontend;
  settings_ = settings;
  done_ = std::move(done);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, settings_.stack);
  const int failed = pthread_create(&thread_, &attr, body, this);
  pthread_attr_destroy(&attr);
  if (failed != 0) throw std::runtime_error("no thread for another game");
  started_ = true;
}

void GameThread::join() {
  if (!started_) return;
  pthread_join(thread_, nullptr);
  started_ = false;
}

void* GameThread::body(void* self) {
  auto& t = *static_cast<GameThread*>(self);
  // Below the thread that carries every room's traffic: on a busy core a game's pass
  // may wait a moment, but the screens and keys of all the others go on.
  if (t.settings_.nice > 0 &&
      setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), t.settings_.nice) != 0)
    report_failed_call("setpriority");
  if (t.settings_.timer_slack_us > 0 &&
      prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(t.settings_.timer_slack_us) * 1000UL) !=
          0)
    report_failed_call("prctl(PR_SET_TIMERSLACK)");
  int exit_code = 1;
  std::string failure;
  auto m = std::make_unique<platform::Machine>();
  try {
    m->frontend = t.frontend_;
    m->data_dirs = t.settings_.data_dirs;
    m->pacer = platform::Pacer(t.settings_.pace);
    auto g = std::make_unique<match::GameState>();
    std::random_device entropy;
    exit_code = shell::run_program(*m, entropy() % platform::seed_modulus, *g);
    failure = m->failure;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "the game failed";
  }
  t.done_(exit_code, failure, *m);
  return nullptr;
}

}  // namespace host
