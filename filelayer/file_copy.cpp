#include "file_copy.h"

#include <cstring>
#include <vector>

#include "core_util.h"
#include "zvsrv2.h"

namespace {

constexpr DWORD kDefaultBlock = 16384;

bool emptyName(const char *name) { return !name || !*name; }

// Closes a file when the scope ends, keeping the last-error code.
class CloseOnExit {
 public:
  explicit CloseOnExit(ServerFile &file) : file_(file) {}
  ~CloseOnExit() {
    const DWORD error = GetLastError();
    ServerFileClose(&file_);
    SetLastError(error);
  }
  CloseOnExit(const CloseOnExit &) = delete;
  CloseOnExit &operator=(const CloseOnExit &) = delete;

 private:
  ServerFile &file_;
};

}  // namespace

BOOL ServerFileCopyData(ServerFile *source, ServerFile *target, ServerFileCopyOptions *options) {
  DWORD blockSize = kDefaultBlock, pause = 0;
  FILETIME sourceTime = {0, 0};
  if (options) {
    options->SourceSize = ServerFileSize(source);
    ServerFileGetTime(source, &options->SourceTime);
    options->BytesRead = options->BytesWritten = options->TargetPosition = options->ProgressCounter = 0;
    options->StartTick = GetTickCount();
    pause = options->SleepMs;
    if (options->BlockSize) blockSize = options->BlockSize;
    DWORD position = 0;
    if (options->Append) {
      position = ServerFileSeek(target, 0, FILE_END);
      if (position == kServerFileFailed) return FALSE;
    } else if (options->StartOffset > 0) {
      // The offset is unsigned: past 2 GiB it cannot travel as a signed
      // distance, so seek there in two steps.
      const DWORD offset = options->StartOffset;
      if (offset > 0x7FFFFFFF) {
        position = ServerFileSeek(target, 0x7FFFFFFF, FILE_BEGIN);
        if (position != kServerFileFailed) position = ServerFileSeek(target, static_cast<LONG>(offset - 0x7FFFFFFF), FILE_CURRENT);
      } else {
        position = ServerFileSeek(target, static_cast<LONG>(offset), FILE_BEGIN);
      }
      if (position == kServerFileFailed) return FALSE;
    }
    options->TargetPosition = position;
  } else {
    ServerFileGetTime(source, &sourceTime);
  }
  std::vector<unsigned char> buffer(blockSize);
  bool atEnd = false;
  for (;;) {
    DWORD got = 0;
    if (!ServerFileRead(source, buffer.data(), blockSize, &got)) break;
    if (got == 0) {
      atEnd = true;
      break;
    }
    if (options) {
      options->BytesRead += got;
      if (options->Progress) {
        pause = 0;
        if (!options->Progress(buffer.data(), got, options)) break;
      }
    }
    DWORD put = 0;
    if (!ServerFileWrite(target, buffer.data(), got, &put)) break;
    if (options) {
      options->BytesWritten += put;
      options->TargetPosition += put;
    }
    // A write that takes fewer bytes than it was given lost data.
    if (put != got) {
      SetLastError(ERROR_WRITE_FAULT);
      break;
    }
    if (pause > 0) Sleep(pause);
  }
  const DWORD error = GetLastError();
  if (options) {
    if (!options->KeepTargetTime) ServerFileSetTime(target, &options->SourceTime);
    ServerFileGetTime(target, &options->TargetTime);
  } else {
    ServerFileSetTime(target, &sourceTime);
  }
  SetLastError(error);
  return atEnd ? TRUE : FALSE;
}

BOOL ServerFileCopyByName(const char *source, const char *target, ServerFileCopyOptions *options) {
  SetLastError(ERROR_SUCCESS);
  if (emptyName(source) || emptyName(target)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD sourceShare = FILE_SHARE_READ, disposition = CREATE_ALWAYS;
  bool existenceTest = false;
  if (options) {
    existenceTest = options->FailIfExists;
    if (options->Exclusive) sourceShare = 0;
    if (options->Append || options->StartOffset > 0) {
      disposition = OPEN_ALWAYS;
      existenceTest = false;
      if (options->Append) options->KeepTargetTime = TRUE;
    }
    if (existenceTest) {
      disposition = CREATE_NEW;
      if (ServerFileExists(target)) {
        SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
      }
    }
  }
  ServerFile in, out;
  ServerFileInit(&in);
  ServerFileInit(&out);
  if (!ServerFileOpen(&in, source, GENERIC_READ, sourceShare, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)) return FALSE;
  CloseOnExit closeIn(in);
  if (!ServerFileOpen(&out, target, GENERIC_READ | GENERIC_WRITE, 0, disposition, FILE_ATTRIBUTE_NORMAL)) return FALSE;
  CloseOnExit closeOut(out);
  return ServerFileCopyData(&in, &out, options);
}

BOOL ServerFileCopy(const char *source, const char *target, BOOL failIfExists, ServerFileCopyProgressFn progress) {
  ServerFileCopyOptions options;
  std::memset(&options, 0, sizeof options);
  options.FailIfExists = failIfExists;
  options.Progress = progress ? progress : ServerFileCopyProgress;
  return ServerFileCopyByName(source, target, &options);
}

BOOL ServerFileAppendFile(const char *source, const char *target, ServerFileCopyProgressFn progress) {
  ServerFileCopyOptions options;
  std::memset(&options, 0, sizeof options);
  options.Append = TRUE;
  options.Progress = progress ? progress : ServerFileCopyProgress;
  return ServerFileCopyByName(source, target, &options);
}

BOOL ServerFileMove(const char *source, const char *target, BOOL failIfExists, ServerFileCopyProgressFn progress) {
  if (!ServerFileCopy(source, target, failIfExists, progress)) return FALSE;
  return ServerFileDelete(source);
}

BOOL ServerFileCopyFromHandle(HANDLE *handle, const char *target, BOOL failIfExists, ServerFileCopyProgressFn progress) {
  SetLastError(ERROR_SUCCESS);
  if (!handle || *handle == INVALID_HANDLE_VALUE || emptyName(target)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ServerFile in, out;
  ServerFileInit(&in);
  in.win32Handle = *handle;
  ServerFileInit(&out);
  if (!ServerFileOpen(&out, target, GENERIC_READ | GENERIC_WRITE, 0, failIfExists ? CREATE_NEW : CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL))
    return FALSE;
  CloseOnExit closeOut(out);
  ServerFileCopyOptions options;
  std::memset(&options, 0, sizeof options);
  options.FailIfExists = failIfExists;
  options.Progress = progress ? progress : ServerFileCopyProgress;
  return ServerFileCopyData(&in, &out, &options);
}

BOOL ServerFileQueuedCopy(const char *source, const char *target, DWORD requestId, DWORD pollMs) {
  bool queued = false;
  if (requestId) queued = SubmitCopyRequest(requestId, PathFileName(source).c_str()) != FALSE;
  if (queued) {
    for (;;) {
      const DWORD head = GetNextCopyRequest();
      if (head == requestId) break;
      // An empty queue no longer holds the request: nobody is ahead of it,
      // and waiting would never end.
      if (head == 0) break;
      if (pollMs > 10) Sleep(pollMs);
    }
  }
  const BOOL result = ServerFileCopy(source, target, FALSE, nullptr);
  if (requestId) {
    const DWORD error = GetLastError();
    RemoveCopyRequest(requestId);
    SetLastError(error);
  }
  return result;
}

BOOL ServerFileCopyProgress(const void *, DWORD bytes, ServerFileCopyOptions *options) {
  if (!options) return TRUE;
  options->ProgressCounter += bytes;
  if (options->ProgressCounter > 5000000) {
    Sleep(15);
    options->ProgressCounter = 0;
  }
  return TRUE;
}
