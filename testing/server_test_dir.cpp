#include "server_test_dir.h"

#include "zvsrv2_control.h"

ServerTestDir::ServerTestDir(const std::string &prefix) : TestDir(prefix) {
  mkdir("zv");
  ZvStandinSetRoot(native(serverRoot()).c_str());
}

ServerTestDir::~ServerTestDir() { ZvStandinSetRoot(nullptr); }
