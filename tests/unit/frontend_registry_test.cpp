// The front-end registry: the choice among front ends, and the command line knowing
// only what this build has (this test program links the headless front end alone).
#include "host/registry/frontend_registry.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "host/command_line/command_line.hpp"
#include "host/pictures/screen_image.hpp"

namespace {

using host::FrontendEntry;
using host::Options;

// A front end that only says which entry made it.
struct Tagged : host::frontends::headless::HeadlessFrontend {
  explicit Tagged(char t) : tag(t) {}
  char tag;
};

// The letter is a template argument, so each entry gets a plain function that needs no state to
// know its tag.
template <char Tag>
std::unique_ptr<platform::Frontend> starts(const Options&) {
  return std::make_unique<Tagged>(Tag);
}

// Stands for a front end that counts as usable and then fails while starting, which only the
// attempt can show.
std::unique_ptr<platform::Frontend> fails(const Options&) {
  throw std::runtime_error("cannot start here");
}

bool yes() { return true; }
bool no() { return false; }

// What make_frontend gives: the tag of the front end made, or the error's message.
std::string choice(const std::vector<FrontendEntry>& entries, const std::string& name = {}) {
  // An empty name asks for the automatic choice.
  Options o;
  o.frontend = name;
  try {
    const auto made = host::make_frontend(o, entries);
    // The cast to a reference throws std::bad_cast for a front end of another type. That is no
    // runtime_error, so it escapes the handler below and fails the test instead of passing for a
    // message.
    return std::string(1, dynamic_cast<Tagged&>(*made).tag);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
}

}  // namespace

TEST(FrontendRegistry, TheAutomaticChoiceTakesTheFirstUsableThatStarts) {
  // No rank is set here, unlike the window and the terminal, and the automatic choice passes this
  // entry over even when it is the only one.
  const FrontendEntry headless{.name = "headless", .make = starts<'h'>};
  const FrontendEntry window{
      .name = "window", .automatic_rank = 2, .usable = yes, .make = starts<'w'>};
  // Differs from window only in its usable check. Its starter would work, so a choice that ignored
  // the check would give "w" where "t" is expected.
  const FrontendEntry no_display{
      .name = "window", .automatic_rank = 2, .usable = no, .make = starts<'w'>};
  const FrontendEntry window_fails{
      .name = "window", .automatic_rank = 2, .usable = yes, .make = fails};
  const FrontendEntry terminal{.name = "terminal", .automatic_rank = 1, .make = starts<'t'>};
  const FrontendEntry terminal_fails{.name = "terminal", .automatic_rank = 1, .make = fails};
  // One message serves two cases: no entry open to the automatic choice, and a name that is not in
  // the list.
  const std::string none = "this build has no such front end; try --headless";
  struct Case {
    const char* what;
    std::vector<FrontendEntry> entries;
    std::string name;
    std::string expected;
  };
  // With window_fails and terminal listed, the automatic choice catches the first error and goes
  // on to "t". Asked for by name, the same failing window lets its error through, though the
  // terminal could have started.
  const Case cases[] = {
      {"a display: the window", {window, terminal, headless}, "", "w"},
      {"no display: the terminal", {no_display, terminal, headless}, "", "t"},
      {"the window cannot open: the terminal", {window_fails, terminal, headless}, "", "t"},
      {"the last one's error stands",
       {window_fails, terminal_fails, headless},
       "",
       "cannot start here"},
      {"never headless by itself", {headless}, "", none},
      {"asked by name", {window, terminal, headless}, "headless", "h"},
      {"by name, no way out", {window_fails, terminal, headless}, "window", "cannot start here"},
      {"by name, not built", {terminal, headless}, "window", none},
  };
  for (const Case& c : cases) EXPECT_EQ(choice(c.entries, c.name), c.expected) << c.what;
}

TEST(FrontendRegistry, TheCommandLineKnowsOnlyTheFrontEndsLinkedIn) {
  // An assertion that stops the test, because the next line reads the first entry.
  ASSERT_EQ(host::registered_frontends().size(), 1u);
  EXPECT_EQ(host::registered_frontends()[0].name, "headless");
  EXPECT_EQ(host::parse_options({"--headless"}).frontend, "headless");
  EXPECT_EQ(host::parse_options({"--frontend=headless"}).frontend, "headless");
  EXPECT_EQ(host::parse_options({"zoom"}).frontend, "") << "the automatic choice";
  const auto refusal = [](const std::string& arg) {
    try {
      host::parse_options({arg});
    } catch (const host::OptionsError& e) {
      // Both returns build a std::string, since the lambda's return type is deduced and must be
      // the same for each.
      return std::string(e.what());
    }
    return std::string("accepted");
  };
  // An option that exists but gets a value not built in is answered with the choices; the two
  // below are not known at all here.
  EXPECT_EQ(refusal("--frontend=window"), "--frontend is headless in this build, not 'window'");
  EXPECT_EQ(refusal("--window"), "unknown option --window (see --help)");
  EXPECT_EQ(refusal("--scale=2"), "unknown option --scale (see --help)");
  const std::string usage = host::usage_text();
  EXPECT_NE(usage.find("  --frontend=headless    "), std::string::npos) << usage;
  // The word must be absent from the whole text, so the help for options common to all builds
  // cannot use it either.
  EXPECT_EQ(usage.find("window"), std::string::npos) << usage;
}

TEST(FrontendRegistry, APngDumpIsRefusedBeforeTheStartWhereNoPngCanBeWritten) {
  // Both spellings show that the ending is recognised without regard to case.
  for (const char* name : {"last.png", "LAST.PNG"}) {
    if (host::can_write_png()) {
      // Where PNG can be written, the name is kept exactly as typed, capitals included.
      EXPECT_EQ(host::parse_options({std::string("--dump-screen=") + name}).dump_screen, name);
    } else {
      // The refusal comes from parsing the options, before any front end is made.
      EXPECT_THROW(host::parse_options({std::string("--dump-screen=") + name}), host::OptionsError);
    }
  }
  EXPECT_EQ(host::parse_options({"--dump-screen=last.txt"}).dump_screen, "last.txt");
}
