// The copy-request queue: one per process here (the real one is the server's
// and shared by all its clients). An id already queued is refused, so a test
// can make a submit fail.
#include <algorithm>
#include <deque>
#include <mutex>
#include <string>

#include "standin_control.h"
#include "zvsrv2.h"
#include "zvsrv2_control.h"
#include "zvsrv2_state.h"

namespace {

// Keeps copy requests in arrival order in one deque behind one mutex. Submitting appends at the
// back, asking for the next request reads the front id and leaves the entry in place, and removal
// goes by id, so the same id keeps coming back until it is removed. These three calls first ask
// the control object for a scripted answer, which replaces the queue work; the length call goes
// straight to the deque.
struct Request {
  DWORD id;
  std::string text;
};

std::mutex queueMutex;
std::deque<Request> queue;

}  // namespace

extern "C" BOOL WINAPI SubmitCopyRequest(DWORD requestId, LPCSTR text) {
  if (auto s = zvsrv2::control().enter("SubmitCopyRequest", {standin::logArg(uint32_t(requestId)), standin::logArg(text)})) {
    SetLastError(s->error);
    return s->result;
  }
  std::lock_guard<std::mutex> lock(queueMutex);
  if (requestId == 0 || std::any_of(queue.begin(), queue.end(), [&](const Request &r) { return r.id == requestId; })) {
    // Id 0 cannot be queued because GetNextCopyRequest returns 0 for an empty queue. It reports
    // ERROR_INVALID_PARAMETER, a duplicate ERROR_ALREADY_EXISTS.
    SetLastError(requestId ? ERROR_ALREADY_EXISTS : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  queue.push_back({requestId, text ? text : ""});
  return TRUE;
}

extern "C" DWORD WINAPI GetNextCopyRequest(void) {
  if (auto s = zvsrv2::control().enter("GetNextCopyRequest", {})) {
    SetLastError(s->error);
    return static_cast<DWORD>(s->result);
  }
  std::lock_guard<std::mutex> lock(queueMutex);
  return queue.empty() ? 0 : queue.front().id;
}

extern "C" BOOL WINAPI RemoveCopyRequest(DWORD requestId) {
  if (auto s = zvsrv2::control().enter("RemoveCopyRequest", {standin::logArg(uint32_t(requestId))})) {
    SetLastError(s->error);
    return s->result;
  }
  std::lock_guard<std::mutex> lock(queueMutex);
  const auto found = std::find_if(queue.begin(), queue.end(), [&](const Request &r) { return r.id == requestId; });
  if (found == queue.end()) {
    SetLastError(ERROR_NOT_FOUND);
    return FALSE;
  }
  queue.erase(found);
  return TRUE;
}

extern "C" DWORD WINAPI ZvStandinCopyQueueLength(void) {
  std::lock_guard<std::mutex> lock(queueMutex);
  return static_cast<DWORD>(queue.size());
}
