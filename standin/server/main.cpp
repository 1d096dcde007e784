// The stand-in for the Zelvane server process, run by tests under Wine.
//
//   standin_server [--up-event] [--endpoint NAME]... [--serve INTERFACE]...
//
// --up-event creates the server's named up-event and keeps it while running;
// --endpoint listens on ncalrpc:[NAME]; --serve registers an interface from
// the registry below. Then it prints "ready" (or "error <reason>" and exits
// 1) and reads commands from standard input until "quit" or end of input.
// See README.md for the protocol.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "channel.h"
#include "served_interface.h"

namespace standin_server {
namespace {

// The name of an entry serves twice: as the value of --serve and as the first word of a command
// line.
const ServedInterface *const kRegistry[] = {
    &kFrontendInterface,
    &kConfigInterface,
};

const char kUpEventName[] = "Zelvane.OnlineUpEvent";

const ServedInterface *FindInterface(const std::string &name) {
  for (const ServedInterface *i : kRegistry)
    if (name == i->name) return i;
  return nullptr;
}

// Runs of blanks count as one separator, and '\r' is a blank so that CRLF input works: "frontend
// status 5\r" gives "frontend", "status", "5". A blank line gives no words.
std::vector<std::string> SplitWords(const std::string &line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The result becomes the exit code of the process, while the driver takes the line as its startup
// error.
int Fail(const std::string &reason) {
  Emit("error " + reason);
  return 1;
}

std::string StatusText(const char *what, unsigned long status) { return std::string(what) + " failed: " + std::to_string(status); }

// Reads lines from standard input and hands each to handle() until it
// returns false or the input ends.
template <typename Handler>
void ReadCommands(Handler handle) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  std::string pending;
  char buffer[512];
  for (;;) {
    DWORD got = 0;
    // A closed pipe shows up as a failed read or as zero bytes; both end the loop, and a last line
    // without a newline is dropped.
    if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr) || got == 0) return;
    pending.append(buffer, got);
    size_t newline;
    // One read may bring several lines or only part of one, so the unfinished rest waits in
    // pending.
    while ((newline = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, newline);
      pending.erase(0, newline + 1);
      if (!handle(SplitWords(line))) return;
    }
  }
}

// Parses all arguments before it creates anything, so a bad one fails without side effects.
// "ready" and "bye" frame the command loop.
int Run(int argc, char **argv) {
  bool up_event = false;
  std::vector<std::string> endpoints;
  std::vector<const ServedInterface *> served;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--up-event") {
      up_event = true;
    } else if (arg == "--endpoint" && i + 1 < argc) {
      endpoints.push_back(argv[++i]);
    } else if (arg == "--serve" && i + 1 < argc) {
      const ServedInterface *found = FindInterface(argv[++i]);
      if (!found) return Fail(std::string("no interface ") + argv[i]);
      served.push_back(found);
    } else {
      return Fail("usage: standin_server [--up-event] [--endpoint NAME]... [--serve INTERFACE]...");
    }
  }

  HANDLE event = nullptr;
  if (up_event) {
    // Manual-reset and unsignaled at first. Run never sets it; holding the handle keeps the name
    // in existence.
    event = CreateEventA(nullptr, TRUE, FALSE, kUpEventName);
    if (!event) return Fail(StatusText("CreateEvent", GetLastError()));
    // CreateEvent also succeeds for an existing name and returns a handle to that event, so only
    // the last error tells the two cases apart.
    if (GetLastError() == ERROR_ALREADY_EXISTS) return Fail("the up-event exists already: another server is running");
  }
  // Interfaces are registered before listening starts, so a client that gets through finds them in
  // place.
  for (const ServedInterface *i : served) {
    RPC_STATUS s = i->start();
    if (s != RPC_S_OK) return Fail(StatusText(i->name, s));
  }
  for (const std::string &endpoint : endpoints) {
    RPC_STATUS s = RpcServerUseProtseqEpA(reinterpret_cast<RPC_CSTR>(const_cast<char *>("ncalrpc")),
                                          RPC_C_PROTSEQ_MAX_REQS_DEFAULT,
                                          reinterpret_cast<RPC_CSTR>(const_cast<char *>(endpoint.c_str())), nullptr);
    if (s != RPC_S_OK) return Fail(StatusText("RpcServerUseProtseqEp", s));
  }
  bool listening = false;
  if (!endpoints.empty()) {
    // TRUE makes the call return at once, which leaves this thread free to read commands. Without
    // endpoints there is nothing to listen on, so the step is left out.
    RPC_STATUS s = RpcServerListen(1, RPC_C_LISTEN_MAX_CALLS_DEFAULT, TRUE);
    if (s != RPC_S_OK) return Fail(StatusText("RpcServerListen", s));
    listening = true;
  }
  Emit("ready");

  ReadCommands([](const std::vector<std::string> &words) {
    if (words.empty()) return true;
    if (words[0] == "quit") return false;
    if (words[0] == "ping") {
      // Must precede "pong", because the driver stops reading at that line and expects the call
      // reports before it.
      FlushCalls();
      Emit("pong");
      return true;
    }
    const ServedInterface *target = FindInterface(words[0]);
    std::string reply;
    if (!target) {
      Emit("error unknown command " + words[0]);
    } else if (target->command(std::vector<std::string>(words.begin() + 1, words.end()), reply)) {
      Emit(reply.empty() ? "ok" : "ok " + reply);
    } else {
      Emit("error " + reply);
    }
    return true;
  });

  if (listening) {
    // This only asks for the stop; the wait below lasts until running calls have finished, so that
    // interfaces are not unregistered under them.
    RpcMgmtStopServerListening(nullptr);
    RpcMgmtWaitServerListen();
  }
  for (const ServedInterface *i : served) i->stop();
  if (event) CloseHandle(event);
  // Comes after the last call has ended and before "bye", so late reports still reach the driver,
  // which reads on until the output ends.
  FlushCalls();
  Emit("bye");
  return 0;
}

}  // namespace
}  // namespace standin_server

int main(int argc, char **argv) { return standin_server::Run(argc, argv); }
