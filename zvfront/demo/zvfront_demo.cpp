// Demonstration: a front-end mailer's view of zvfront.dll against the
// stand-in server. Starts the server, loads the library, reports a status
// and a connection, and prints what the server received.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fe_interface.h"
#include "standin_server_process.h"

// GetProcAddress with the export's own type.
template <typename F>
F Export(HMODULE module, const char *name) {
  // The step through void * keeps compilers from warning about a cast between unlike function
  // types.
  return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

int main() {
  // Declared before the library is loaded, so an early return on a failed load still destroys the
  // server object.
  StandinServerProcess server({"--up-event", "--endpoint", "Zvfront", "--serve", "frontend"});
  if (!server.ready()) {
    printf("stand-in server did not start: %s\n", server.startup_error().c_str());
    return 1;
  }
  HMODULE fe = LoadLibraryA("zvfront.dll");
  if (!fe) {
    printf("cannot load zvfront.dll: %lu\n", GetLastError());
    return 1;
  }
  auto is_available = Export<BOOL(WINAPI *)()>(fe, "zvFeIsAvailable");
  auto set_status = Export<BOOL(WINAPI *)(LONG, char *, LONG)>(fe, "zvFeSetStatus");
  auto connect = Export<BOOL(WINAPI *)(LONG, FeConnectRecord *)>(fe, "zvFeConnect");

  printf("zvFeIsAvailable() = %d\n", is_available());
  // An array, because the export takes a char * and a string literal is const.
  char text[] = "Mailer up, 2 lines";
  // The call has its own statement so that it is finished before GetLastError is evaluated among
  // the printf arguments.
  BOOL ok = set_status(1, text, 2);
  printf("zvFeSetStatus(1, \"%s\", 2) = %d, last error %lu\n", text, ok, GetLastError());

  // Zeroed so that the fields not set below hold no stack leftovers.
  FeConnectRecord record = {};
  record.Value1 = 3;
  strcpy(record.BlockA.Text1, "2:280/464");
  strcpy(record.Text, "incoming call");
  ok = connect(7, &record);
  printf("zvFeConnect(7, record) = %d, last error %lu\n", ok, GetLastError());

  // Changes the server's answer before the same export is called again, so that the two printed
  // results can be compared.
  server.Command("frontend status 5");
  ok = set_status(1, text, 3);
  printf("with the server answering 5: zvFeSetStatus = %d, last error %lu\n", ok, GetLastError());

  printf("the server received:\n");
  for (const std::string &call : server.Calls()) {
    // Prints at most 120 characters of a call; from 121 on, dots mark the cut.
    printf("  %.120s%s\n", call.c_str(), call.size() > 120 ? "..." : "");
  }
  FreeLibrary(fe);
  // An unclean stop is only printed: the exit code stays 0, and 1 means that the server or the
  // library did not start or load.
  printf("server stopped: %s\n", server.Stop() ? "cleanly" : "not cleanly");
  return 0;
}
