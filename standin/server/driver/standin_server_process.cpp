/*
 * Starts the server as a child process and talks to it in lines over two pipes, one for its input
 * and one for its output. The constructor must see "ready" before Command() will send anything.
 * Output bytes collect in pending_, NextLine() cuts them into lines, and NextReply() moves "call "
 * lines into calls_ so that only real replies reach Command(). Once alive_ turns false, no more is
 * read from the pipe. Stop() drains the output before it judges the exit, and the destructor runs
 * it before closing the handles.
 */
#include "standin_server_process.h"

namespace {

// Long enough for a loaded machine under Wine; only reached when the
// server hangs or dies, where the test fails anyway.
constexpr DWORD kLineTimeoutMs = 30000;

// With no slash in the path, npos + 1 wraps to 0 and the bare file name is left.
std::string ServerPath() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string text(path, n);
  size_t slash = text.find_last_of("\\/");
  return text.substr(0, slash + 1) + "standin_server.exe";
}

std::string Quote(const std::string &arg) {
  // An empty argument needs the quotes too, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

bool StartsWith(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

StandinServerProcess::StandinServerProcess(const std::vector<std::string> &args) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE child_in = nullptr, child_out = nullptr;
  if (!CreatePipe(&child_in, &to_server_, &inherit, 0) || !CreatePipe(&from_server_, &child_out, &inherit, 0)) {
    startup_error_ = "CreatePipe failed: " + std::to_string(GetLastError());
    return;
  }
  // Our ends stay here: the server sees end of input when we are gone.
  SetHandleInformation(to_server_, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(from_server_, HANDLE_FLAG_INHERIT, 0);
  HANDLE child_err = nullptr;
  // This inheritable copy lets the server write its errors to our own stderr.
  DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(), &child_err, 0, TRUE,
                  DUPLICATE_SAME_ACCESS);

  std::string command = Quote(ServerPath());
  for (const auto &a : args) command += " " + Quote(a);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = child_in;
  startup.hStdOutput = child_out;
  startup.hStdError = child_err ? child_err : child_out;
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process_);
  // Read before the CloseHandle calls, which may overwrite the last error.
  DWORD error = GetLastError();
  // If we kept child_out open, the pipe would never report its end, and a dead server would look
  // like a silent one until the time limit.
  CloseHandle(child_in);
  CloseHandle(child_out);
  if (child_err) CloseHandle(child_err);
  if (!started) {
    startup_error_ = "cannot start " + command + ": " + std::to_string(error);
    return;
  }
  // Must come before NextLine(), which gives up at once while this is false.
  alive_ = true;
  std::string first = NextLine();
  if (first == "ready") {
    ready_ = true;
  } else {
    startup_error_ = first.empty() ? "no ready line from the server" : first;
    Stop();
  }
}

StandinServerProcess::~StandinServerProcess() {
  Stop();
  if (to_server_) CloseHandle(to_server_);
  if (from_server_) CloseHandle(from_server_);
  if (process_.hProcess) {
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
}

void StandinServerProcess::Send(const std::string &line) {
  if (!to_server_) return;
  std::string text = line + "\n";
  DWORD written = 0;
  if (!WriteFile(to_server_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) alive_ = false;
}

// Bytes after the newline stay for the next call: "call a\npo" returns "call a" and leaves "po"
// until the rest arrives.
std::string StandinServerProcess::NextLine() {
  DWORD waited = 0;
  for (;;) {
    size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (!alive_) return "";
    DWORD available = 0;
    // Peeking first keeps ReadFile from blocking on an empty pipe, which would defeat the time
    // limit.
    if (!PeekNamedPipe(from_server_, nullptr, 0, nullptr, &available, nullptr)) {
      alive_ = false;  // the server is gone and its output is drained
      continue;
    }
    if (available == 0) {
      if (waited >= kLineTimeoutMs) {
        alive_ = false;
        return "";
      }
      Sleep(2);
      // Adds up over the whole call, so output without a newline does not extend the limit.
      waited += 2;
      continue;
    }
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(from_server_, buffer, available < sizeof buffer ? available : sizeof buffer, &got, nullptr)) {
      alive_ = false;
      continue;
    }
    pending_.append(buffer, got);
  }
}

std::string StandinServerProcess::NextReply() {
  for (;;) {
    std::string line = NextLine();
    if (!StartsWith(line, "call ")) return line;
    calls_.push_back(line);
  }
}

std::string StandinServerProcess::Command(const std::string &line) {
  if (!ready_) return "error server not running: " + startup_error_;
  Send(line);
  std::string reply = NextReply();
  return reply.empty() ? "error no reply (server gone?)" : reply;
}

std::vector<std::string> StandinServerProcess::Calls() {
  if (ready_ && alive_) {
    // NextReply() stores each call report that arrives ahead of "pong", so calls_ is filled by the
    // time this returns.
    std::string reply = Command("ping");
    if (reply != "pong") calls_.push_back("unexpected reply to ping: " + reply);
  }
  std::vector<std::string> calls;
  calls.swap(calls_);
  return calls;
}

bool StandinServerProcess::Stop() {
  if (!process_.hProcess || !alive_) {
    // A zero wait only tests whether the process still runs.
    if (process_.hProcess && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
    return stopped_clean_;
  }
  Send("quit");
  bool said_bye = false;
  for (;;) {
    std::string line = NextLine();
    if (line == "bye") said_bye = true;
    if (StartsWith(line, "call ")) calls_.push_back(line);
    // An empty line alone is no end; reading goes on past "bye" until the pipe closes or the time
    // limit passes.
    if (line.empty() && !alive_) break;
  }
  DWORD exit_code = 1;
  // The pipe can close shortly before the process has ended. A process killed here exits with 1,
  // so it does not count as a clean stop.
  if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) {
    TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, 10000);
  }
  GetExitCodeProcess(process_.hProcess, &exit_code);
  stopped_clean_ = said_bye && exit_code == 0;
  return stopped_clean_;
}
