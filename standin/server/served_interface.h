// One RPC interface that the stand-in server can serve. Each interface lives
// in a source file of its own and is named in the registry in main.cpp.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace standin_server {

struct ServedInterface {
  // Selects the interface on the command line (--serve NAME) and is the
  // first word of the commands meant for it.
  const char *name;
  // Registers the interface with the RPC run time, before listening starts.
  RPC_STATUS (*start)();
  // Unregisters it, after listening stopped.
  void (*stop)();
  // Handles "<name> <words...>" from the test; returns false with a reason
  // in reply when the command is not understood. Runs on the main thread
  // while RPC threads may be serving calls.
  bool (*command)(const std::vector<std::string> &words, std::string &reply);
};

extern const ServedInterface kFrontendInterface;
extern const ServedInterface kConfigInterface;

}  // namespace standin_server
