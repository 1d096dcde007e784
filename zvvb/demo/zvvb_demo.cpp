// What a 64-bit Visual Basic program sees of zvvb.dll: connect and log in
// to the stand-in server, read doors into blank-padded records, and take a
// list of names as an array of strings.
#include <windows.h>

#include <oleauto.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "records.h"
#include "standin_server_process.h"
#include "zvrig.h"

namespace {

// entry() looks names up in this module, so it has to be loaded before the first lookup.
HMODULE zvvb = nullptr;

template <typename F>
F entry(const char *name) {
  // F must spell out the export's real signature, since nothing checks the cast.
  return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(zvvb, name)));
}

// A fixed-length text as the program holds it, blanks shown as '.', NULs as '0'.
std::string shown(const char *field, size_t width) {
  // The explicit width keeps embedded nulls, so "AB" followed by a null and two blanks comes out
  // as AB0.. with nothing cut off.
  std::string text(field, width);
  for (char &c : text) c = c == ' ' ? '.' : c == '\0' ? '0' : c;
  return text;
}

}  // namespace

int main() {
  const char endpoint[] = "ZvvbDemo";
  const char password[] = "demo-password";
  StandinServerProcess server({"--endpoint", endpoint, "--serve", "config"});
  if (!server.ready()) {
    std::printf("server did not start: %s\n", server.startup_error().c_str());
    return 1;
  }
  server.Command(std::string("config password ") + password);
  zvvb = LoadLibraryA("zvvb.dll");
  if (!zvvb) {
    std::printf("LoadLibrary(zvvb.dll) failed: %lu\n", GetLastError());
    return 1;
  }

  typedef LONG (*ConnectFn)(LPCSTR, LPVOID, LPVOID, LPVOID);
  const LONG connected = entry<ConnectFn>("vbZelvaneServerConnect")(endpoint, nullptr, nullptr, nullptr);
  std::printf("vbZelvaneServerConnect(\"%s\") = %ld\n", endpoint, static_cast<long>(connected));
  BSTR challenge = entry<BSTR (*)()>("vbGetChallengeString")();
  std::printf("vbGetChallengeString = \"%.*s\" (%u bytes)\n", static_cast<int>(SysStringByteLen(challenge)),
              reinterpret_cast<const char *>(challenge), SysStringByteLen(challenge));
  SysFreeString(challenge);
  if (!connected || !RvLogin(password)) {
    std::printf("login failed: %lu\n", GetLastError());
    return 1;
  }
  std::printf("logged in\n");

  records::Door doors[2];
  std::memset(doors, ' ', sizeof doors);
  const LONG got = entry<LONG (*)(LONG, LONG, records::Door *)>("vbRvGetDoors")(1, 1, doors);
  std::printf("vbRvGetDoors(1, 1) = %ld\n"
              "  (the fixed-length fields as the program holds them, each blank shown as '.', a NUL as '0')\n"
              "  Name  [%s]\n  Batch [%s]\n",
              static_cast<long>(got),
              shown(doors[0].Name, sizeof doors[0].Name).c_str(), shown(doors[0].Batch, sizeof doors[0].Batch).c_str());

  VARIANT names = entry<VARIANT (*)(LONG, LONG)>("vbRvGetDoorNames")(0, 3);
  if (V_VT(&names) == (VT_BYREF | VT_ARRAY | VT_BSTR)) {
    SAFEARRAY *array = *V_ARRAYREF(&names);
    LONG lower = 0, upper = 0;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    std::printf("vbRvGetDoorNames(0, 3) = array(%ld to %ld)\n", static_cast<long>(lower), static_cast<long>(upper));
    for (LONG i = lower; i <= upper; ++i) {
      BSTR name = nullptr;
      SafeArrayGetElement(array, &i, &name);
      std::printf("  %ld \"%ls\"\n", static_cast<long>(i), name);
      SysFreeString(name);
    }
  } else {
    std::printf("vbRvGetDoorNames(0, 3) gave no array: %lu\n", GetLastError());
  }

  const bool stopped = server.Stop();
  std::printf("server stopped%s\n", stopped ? "" : " (not cleanly)");
  return stopped ? 0 : 1;
}
