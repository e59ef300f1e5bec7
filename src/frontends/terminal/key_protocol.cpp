// The keyboard protocol's query and the key modes.
#include "frontends/terminal/key_protocol.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "frontends/terminal/kitty_keys.hpp"

namespace host::frontends::terminal {
namespace {

// Finds out whether the terminal speaks the kitty keyboard protocol and builds the sequences that
// switch the key modes on and off. query_key_protocol() quiets the terminal, sends its queries and
// gathers the reply until answers_key_protocol() reports it done, then puts modes and signals
// back. The on and off strings must be built with the same kitty value, so that what one pushes
// the other pops.
constexpr std::size_t longest_reply = 256;

// Whether reply holds ESC [ ? digits `final` from `from` on; where it ends.
std::size_t find_report(const std::string& reply, char final, std::size_t from = 0) {
  for (std::size_t at = reply.find("\033[?", from); at != std::string::npos;
       at = reply.find("\033[?", at + 1)) {
    std::size_t i = at + 3;
    while (i < reply.size() && ((reply[i] >= '0' && reply[i] <= '9') || reply[i] == ';')) ++i;
    // A report cut off at the end of the reply does not match yet; the caller reads on and
    // searches again.
    if (i < reply.size() && reply[i] == final) return i + 1;
  }
  return std::string::npos;
}

}  // namespace

bool answers_key_protocol(const std::string& reply, bool& done) {
  // The 'c' report answers the second query, so once it is there a 'u' report should have come
  // before it.
  done = find_report(reply, 'c') != std::string::npos;
  return find_report(reply, 'u') != std::string::npos;
}

bool query_key_protocol(int in_fd, int out_fd, int timeout_ms) {
  termios before{};
  if (tcgetattr(in_fd, &before) != 0) return false;
  // The signals that end the program wait until the terminal's modes are back.
  sigset_t ending, previous;
  sigemptyset(&ending);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&ending, sig);
  sigprocmask(SIG_BLOCK, &ending, &previous);
  termios quiet = before;
  // Without line mode the reply can be read though no newline ends it, and without echo it is not
  // printed on the screen.
  quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  bool kitty = false;
  if (tcsetattr(in_fd, TCSANOW, &quiet) == 0) {
    static constexpr char query[] = "\033[?u\033[c";
    if (write(out_fd, query, sizeof query - 1) == static_cast<ssize_t>(sizeof query - 1)) {
      std::string reply;
      // One deadline for the whole reply, so bytes trickling in cannot prolong the wait.
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
      bool done = false;
      while (!done && reply.size() < longest_reply) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) break;
        pollfd fd{in_fd, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left)) <= 0) break;
        char buf[64];
        const ssize_t n = read(in_fd, buf, sizeof buf);
        if (n <= 0) break;
        reply.append(buf, static_cast<std::size_t>(n));
        kitty = answers_key_protocol(reply, done);
      }
    }
    tcsetattr(in_fd, TCSANOW, &before);
  }
  // Only after the modes are restored: a signal held back meanwhile is delivered here.
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return kitty;
}

std::string key_modes_on(bool kitty) {
  std::string s = "\033[?2004h";  // bracketed paste
  // Focus reports are switched on as well, because losing the focus is what makes TerminalKeys
  // release its held keys.
  if (kitty) s += "\033[>" + std::to_string(kitty_flags) + "u\033[?1004h";
  return s;
}

std::string key_modes_off(bool kitty) {
  std::string s = kitty ? "\033[?1004l\033[<u" : "";
  return s + "\033[?2004l";
}

}  // namespace host::frontends::terminal
