// For tests and demos of the configuration client and what is built on it:
// the stand-in server serving the configuration interface at an endpoint of
// the caller's, logins checked against a password, and the calling thread
// connected (through the server client library) and logged in.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hex_dump.h"
#include "standin_server_process.h"

class ConfigSession {
 public:
  ConfigSession(const std::string &endpoint, const std::string &password);
  ConfigSession(const ConfigSession &) = delete;
  ConfigSession &operator=(const ConfigSession &) = delete;

  // "" once the server runs and this thread is connected and logged in;
  // else the step that failed and its code.
  const std::string &error() const { return error_; }

  // Connects the calling thread and logs it in; "" or what failed.
  std::string Connect();
  // Logs the calling thread in again; "" or what failed.
  std::string LogIn();

  StandinServerProcess &server() { return server_; }
  const std::string &endpoint() const { return endpoint_; }
  const std::string &password() const { return password_; }

 private:
  std::string endpoint_, password_;
  StandinServerProcess server_;
  std::string error_;
};

// A request body as the configuration interface lays it out after the
// context handle (which takes 20 bytes, so the alignment counts the same).
struct RequestBody {
  std::string hex;
  size_t size = 0;
  RequestBody &align(size_t n);
  RequestBody &bytes(const void *p, size_t n);
  RequestBody &u32(int32_t v);
  // Conformant varying string: maximum count, offset 0, actual count, text and NUL.
  RequestBody &str(const char *s);
  // A conformant array of 32-bit values: its count, then the values.
  RequestBody &longs(std::vector<int32_t> values);
};

// The server's report of a configuration call with this body ("-" for none).
std::string ConfigRequest(int procedure, const RequestBody &body);
