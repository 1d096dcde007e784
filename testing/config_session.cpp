#include "config_session.h"

#include <cstring>

#include "zvrig.h"
#include "zvsrv2.h"

ConfigSession::ConfigSession(const std::string &endpoint, const std::string &password)
    : endpoint_(endpoint), password_(password), server_({"--endpoint", endpoint, "--serve", "config"}) {
  if (!server_.ready()) {
    error_ = "server did not start: " + server_.startup_error();
    return;
  }
  const std::string reply = server_.Command("config password " + password);
  if (reply != "ok") {
    error_ = "config password: " + reply;
    return;
  }
  error_ = Connect();
}

std::string ConfigSession::Connect() {
  if (!ZelvaneServerConnect(endpoint_.c_str())) return "ZelvaneServerConnect failed: " + std::to_string(GetLastError());
  return LogIn();
}

std::string ConfigSession::LogIn() {
  if (!RvLogin(password_.c_str())) return "RvLogin failed: " + std::to_string(GetLastError());
  return "";
}

// Pads with zero bytes to a multiple of n, which must not be zero: at size 5, align(4) adds three.
RequestBody &RequestBody::align(size_t n) {
  while (size % n) hex += "00", ++size;
  return *this;
}

RequestBody &RequestBody::bytes(const void *p, size_t n) {
  hex += HexOf(p, n);
  size += n;
  return *this;
}

RequestBody &RequestBody::u32(int32_t v) {
  align(4);
  return bytes(&v, 4);
}

// "abc" gives the counts 4, 0, 4 and then 61 62 63 00. No padding follows the text; the next u32
// aligns itself.
RequestBody &RequestBody::str(const char *s) {
  const int32_t n = int32_t(std::strlen(s) + 1);
  u32(n).u32(0).u32(n);
  return bytes(s, size_t(n));
}

RequestBody &RequestBody::longs(std::vector<int32_t> values) {
  u32(int32_t(values.size()));
  for (int32_t v : values) u32(v);
  return *this;
}

std::string ConfigRequest(int procedure, const RequestBody &body) {
  return "call config " + std::to_string(procedure) + " " + (body.size ? body.hex : "-");
}
