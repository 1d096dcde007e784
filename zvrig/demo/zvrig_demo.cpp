// A configuration tool's first steps through zvrig: start the stand-in
// server with a password, connect through the server client library, log
// in and list the doors and the conferences.
#include <windows.h>

#include <cstdio>
#include <string>

#include "config_session.h"
#include "zvrig.h"
#include "zvsrv2.h"

int main() {
  const char endpoint[] = "ZvrigDemo";
  const char password[] = "demo-password";
  ConfigSession session(endpoint, password);
  if (!session.error().empty()) {
    std::printf("%s\n", session.error().c_str());
    return 1;
  }
  std::printf("logged in to %s\n", endpoint);

  char doors[16][40];
  LONG n = 0;
  while (n < 16 && RvGetDoorNames(n, 1, &doors[n])) ++n;  // the list ends where the index runs out
  std::printf("doors (%ld):\n", static_cast<long>(n));
  for (LONG i = 0; i < n; ++i) std::printf("  %ld %.40s\n", static_cast<long>(i), doors[i]);

  records::ShortConfDesc conference;
  std::printf("conferences:\n");
  for (LONG i = 0; RvGetShortConfDescs(i, 1, &conference); ++i)
    std::printf("  %ld %.60s\n", static_cast<long>(conference.ObjectId), conference.Name);

  const bool stopped = session.server().Stop();
  std::printf("server stopped%s\n", stopped ? "" : " (not cleanly)");
  return stopped ? 0 : 1;
}
