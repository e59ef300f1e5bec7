// A terminal that goes away without a hang-up signal (the program is not its
// session's): the program must notice and end, not spin on reads that find nothing.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

TEST(TerminalExit, ALostTerminalEndsTheProgram) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();  // a session of its own with no controlling terminal: no SIGHUP comes
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(master);
    close(slave);
    setenv("TERM", "xterm-256color", 1);
    execl(IRONPIT_PROGRAM, IRONPIT_PROGRAM, "--terminal", "zoom", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  // Let it draw its menu, reading what it writes so it never blocks on output.
  char buffer[65536];
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
  while (std::chrono::steady_clock::now() < until) {
    timeval tv{0, 50'000};
    fd_set set;
    FD_ZERO(&set);
    FD_SET(master, &set);
    if (select(master + 1, &set, nullptr, nullptr, &tv) > 0 &&
        read(master, buffer, sizeof buffer) <= 0)
      break;
  }
  close(master);
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 100 && done == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    done = waitpid(child, &status, WNOHANG);
  }
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the program kept running after its terminal was gone";
  }
  EXPECT_TRUE(WIFEXITED(status));
}
