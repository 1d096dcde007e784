// Runs the stand-in server executable for a test: starts it, waits until it
// is ready, talks to it over its line channel and stops it. The server
// exits by itself when the test process ends, since its input ends then.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class StandinServerProcess {
 public:
  // Starts standin_server.exe from the running program's directory with
  // these arguments (see standin/server/README.md) and waits for "ready".
  explicit StandinServerProcess(const std::vector<std::string> &args);
  ~StandinServerProcess();
  StandinServerProcess(const StandinServerProcess &) = delete;
  StandinServerProcess &operator=(const StandinServerProcess &) = delete;

  // True once the server said "ready"; else startup_error() says why.
  bool ready() const { return ready_; }
  const std::string &startup_error() const { return startup_error_; }

  // Sends one command line and returns the server's reply line ("ok",
  // "error ..."); call reports that were still waiting are kept for Calls().
  std::string Command(const std::string &line);

  // The "call ..." lines reported since the last Calls(), all of them:
  // a ping makes sure every call that has returned to the client is in.
  std::vector<std::string> Calls();

  // Sends "quit" and waits for the process to end; true when it said "bye"
  // and exited with 0. Idempotent.
  bool Stop();

 private:
  // Next line of output; "" with alive_ false when the server is gone or
  // nothing came within the time limit.
  std::string NextLine();
  // Next line that is not a call report (those go to calls_).
  std::string NextReply();
  void Send(const std::string &line);

  PROCESS_INFORMATION process_ = {};
  HANDLE to_server_ = nullptr;
  HANDLE from_server_ = nullptr;
  std::string pending_;
  std::vector<std::string> calls_;
  bool ready_ = false;
  bool alive_ = false;
  bool stopped_clean_ = false;
  std::string startup_error_;
};
