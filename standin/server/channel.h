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
// Held until FlushCalls(), so that an RPC thread never waits for the test
// to read its output (a test reads only when it asks).
void ReportCall(const std::string &interface_name, const std::string &procedure, const std::vector<std::string> &fields);

// Writes the held call reports, in the order they came.
void FlushCalls();

// Lower-case hex of the bytes, two digits each ("-" for none).
std::string Hex(const void *data, size_t size);

}  // namespace standin_server
