// The stand-in server's life as tests see it: started with what it should
// own, ready, answering commands, and gone with everything it owned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin_server_process.h"

namespace {

// Each failure to open counts as absent. The handle is closed at once, because an open handle
// would itself keep the named event alive and be seen by a later check.
bool UpEventExists() {
  HANDLE h = OpenEventA(SYNCHRONIZE, FALSE, "Zelvane.OnlineUpEvent");
  if (!h) return false;
  CloseHandle(h);
  return true;
}

struct StartCase {
  const char *name;
  std::vector<std::string> args;
  bool ready;
  bool up_event;
  const char *error;  // part of the startup error
};

TEST(StandinServer, StartsWithWhatItIsToldToOwn) {
  const StartCase cases[] = {
      {"nothing", {}, true, false, ""},
      {"up-event only", {"--up-event"}, true, true, ""},
      {"listening frontend", {"--up-event", "--endpoint", "Zvfront", "--serve", "frontend"}, true, true, ""},
      {"unknown interface", {"--serve", "nosuch"}, false, false, "no interface nosuch"},
      {"unknown option", {"--bogus"}, false, false, "usage"},
  };
  for (const auto &c : cases) {
    // A leftover event would falsify the checks below, so the whole test stops here instead of
    // going on to the next case.
    ASSERT_FALSE(UpEventExists()) << c.name << ": an up-event is left over from elsewhere";
    {
      // The inner block ends the server's lifetime before the last check of the loop, so that
      // check sees what remains after the destructor, also for cases that never got ready and are
      // not stopped.
      StandinServerProcess server(c.args);
      EXPECT_EQ(server.ready(), c.ready) << c.name << ": " << server.startup_error();
      EXPECT_NE(server.startup_error().find(c.error), std::string::npos) << c.name << ": got " << server.startup_error();
      EXPECT_EQ(UpEventExists(), c.up_event) << c.name;
      if (c.ready) {
        EXPECT_TRUE(server.Stop()) << c.name << ": no clean stop";
      }
    }
    EXPECT_FALSE(UpEventExists()) << c.name << ": up-event outlived the server";
  }
}

// The first server has to live throughout, since its event is what the second collides with. The
// last check shows that the refused start did not take the event away.
TEST(StandinServer, SecondServerWithTheUpEventRefusesToStart) {
  StandinServerProcess first({"--up-event"});
  ASSERT_TRUE(first.ready()) << first.startup_error();
  StandinServerProcess second({"--up-event"});
  EXPECT_FALSE(second.ready());
  EXPECT_NE(second.startup_error().find("exists already"), std::string::npos) << second.startup_error();
  EXPECT_TRUE(UpEventExists());
}

TEST(StandinServer, AnswersCommands) {
  StandinServerProcess server({"--serve", "frontend"});
  ASSERT_TRUE(server.ready()) << server.startup_error();
  // Numbers are accepted in decimal and in hexadecimal with 0x; a missing or non-numeric one is
  // answered with the interface's list of commands.
  struct {
    const char *command;
    const char *reply;
  } cases[] = {
      {"ping", "pong"},
      {"frontend status 5", "ok"},
      {"frontend status 0x6ba", "ok"},
      {"frontend fault 1726", "ok"},
      {"frontend fault 0", "ok"},
      {"frontend status", "error frontend commands: status N, fault N"},
      {"frontend status five", "error frontend commands: status N, fault N"},
      {"nosuch 1", "error unknown command nosuch"},
  };
  for (const auto &c : cases) EXPECT_EQ(server.Command(c.command), c.reply) << c.command;
  // Commands alone must not show up as RPC calls.
  EXPECT_TRUE(server.Calls().empty());
  EXPECT_TRUE(server.Stop());
}

}  // namespace
