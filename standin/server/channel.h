// The stand-in server's line channel to the test that runs it: commands come
// in on standard input, replies and reports of received calls go out on
// standard output, one line each.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace standin_server {

// Writes one line to standard output at once; callable from RPC threads.
void Emit(const std::string &line);

// "call <interface> <procedure> <fields...>": what a procedure received.
void ReportCall(const std::string &interface_name, const std::string &procedure, const std::vector<std::string> &fields);

// Lower-case hex of the bytes, two digits each ("-" for none).
std::string Hex(const void *data, size_t size);

}  // namespace standin_server
