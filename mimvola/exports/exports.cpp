// The exports of mimvola.dll: thin calls of the MIME object's operations.
#include "mimvola.h"

#include <malloc.h>

#include <cstring>
#include <new>
#include <stdexcept>

#include "core_util.h"
#include "fault_report.h"
#include "mime_api.h"
#include "open_file_ledger.h"
#include "zvguard.h"

using mimvola::MimeObject;

namespace {

// Offers MIME objects to other programs as flat functions on an opaque handle, which is the
// MimeObject pointer itself. A create call allocates the object, opens a message into it and, if
// options are given, extracts the body text; the queries then read its parts until a delete call
// destroys it. Parsing and lookups run inside Shielded, which turns a C++ exception into a failure
// value and a last error, and the server create call also runs under a guard for structured
// exceptions. Parts and attachments are each numbered from 1, in separate sequences.
MimeObject *ObjectOf(HMIMEOBJECT handle) { return static_cast<MimeObject *>(handle); }

// The last error of a C++ exception that an export stops: memory that could
// not be had is ERROR_NOT_ENOUGH_MEMORY.
DWORD ErrorOfException() {
  try {
    // Raises the exception now being handled once more, so that the clauses below can sort it by
    // type. This works only while a catch block is active; elsewhere a bare throw ends the
    // program.
    throw;
  } catch (const std::bad_alloc &) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (const std::length_error &) {
    // A string or vector asked to grow beyond its largest possible size throws this, and callers
    // see it as the same lack of memory.
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_INTERNAL_ERROR;
  }
}

// Runs an export's body; no C++ exception leaves the export: it becomes the
// export's failure value with its last error.
template <typename R, typename Body>
R Shielded(R failure, Body &&body) noexcept {
  try {
    return body();
  } catch (...) {
    // Set after the body's locals have been unwound, so their cleanup cannot overwrite the reason.
    SetLastError(ErrorOfException());
    return failure;
  }
}

// The form for bodies without a result: the last error is the only sign that one was stopped.
template <typename Body>
void Shielded(Body &&body) noexcept {
  try {
    body();
  } catch (...) {
    SetLastError(ErrorOfException());
  }
}

// Runs an export's body on the object behind the handle, shielded; a NULL
// handle is the failure value with ERROR_INVALID_PARAMETER.
template <typename R, typename Body>
R OnObject(HMIMEOBJECT handle, R failure, Body &&body) noexcept {
  MimeObject *object = ObjectOf(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return failure;
  }
  return Shielded(failure, [&] { return body(*object); });
}

// True, with ERROR_INVALID_PARAMETER, when a pointer the call needs is NULL.
bool Missing(const void *argument) {
  if (argument) return false;
  SetLastError(ERROR_INVALID_PARAMETER);
  return true;
}

// Destroys a half-made object without losing the reason it failed.
void DiscardObject(MimeObject *object) {
  const DWORD error = GetLastError();
  mimvola::DestroyMimeObject(object);
  SetLastError(error);
}

// Carries the arguments through the guard's single pointer. Nothing reads the options text before
// OpenAndExtract does, so an unreadable pointer faults inside the guard, where it can be reported.
struct ServerMessageCall {
  MimeObject *object;
  int conference;
  int messageId;
  const char *options;
};

// Runs under the guard: no destructors of its own frame run after a fault.
// A C++ exception cannot pass the guard's frame, so it ends here as a
// failure.
intptr_t OpenAndExtract(void *arg) {
  auto *call = static_cast<ServerMessageCall *>(arg);
  return Shielded(FALSE, [call]() -> BOOL {
    if (!mimvola::OpenServerMessage(*call->object, call->conference, call->messageId,
                                    call->object->workPath.c_str()))
      return FALSE;
    // Needs the parts that the open step has just filled in. The outcome of the extraction is not
    // looked at: an opened message yields an object either way.
    if (call->options && *call->options) mimvola::ExtractBodyText(*call->object, call->options);
    return TRUE;
  });
}

// C++ exceptions pass on to the caller; every structured exception becomes
// a report, written while the faulting context is still there.
LONG ReportFault(EXCEPTION_POINTERS *exception, void *) {
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  if (code == 0xE06D7363) return EXCEPTION_CONTINUE_SEARCH;
  // An overflow leaves hardly any stack for writing a report, hence the separate routine for this
  // one code.
  if (code == EXCEPTION_STACK_OVERFLOW)
    mimvola::WriteFaultReportOffStack(exception, "mimvola.dll", "", "");
  else
    mimvola::WriteFaultReport(exception, "mimvola.dll", "", "");
  return EXCEPTION_EXECUTE_HANDLER;
}

int FillAttachmentInfo(const MimeObject &object, int n, AttachmentInfo *out, bool raw) {
  std::memset(out, 0, sizeof *out);
  const int index = mimvola::FindAttachment(object, n);
  if (index < 0) return 0;
  const tagContentPart &part = object.parts[index];
  mimvola::CopyField(out->filePath, raw ? part.rawPath : part.contentPath);
  mimvola::CopyField(out->fileName, mimvola::AttachmentName(part).c_str());
  out->fileSize = ServerFileSizeByName(out->filePath);
  return -1;
}

int CountAttachments(const MimeObject &object) {
  int count = 0;
  for (const auto &part : object.parts)
    if (mimvola::PartIsAttachment(part)) ++count;
  return count;
}

}  // namespace

extern "C" {

HMIMEOBJECT WINAPI CreateMimeObject(int conference, int messageId, const char *options) {
  return CreateMimeObjectEx(conference, messageId, options, nullptr);
}

HMIMEOBJECT WINAPI CreateMimeObjectEx(int conference, int messageId, const char *options, const char *workPath) {
  // Allocated outside the guard, so the pointer is still known here after a fault and the
  // half-made object can be destroyed.
  MimeObject *object = Shielded<MimeObject *>(nullptr, [workPath] {
    return mimvola::NewMimeObject(mimvola::ChooseWorkPath(workPath).c_str());
  });
  if (!object) return nullptr;
  // A fault abandons the call wherever it is: the ledger knows the files it
  // left open, which must be closed before they can be deleted.
  OpenFileLedger ledger;
  ServerMessageCall call = {object, conference, messageId, options};
  const ZvGuardResult result = ZvGuardCallFiltered(OpenAndExtract, &call, ReportFault, nullptr);
  if (result.caught) {
    // The overflow used up the stack's guard page: put it back, so that a
    // later overflow on this thread is caught too.
    if (result.code == EXCEPTION_STACK_OVERFLOW) _resetstkoflw();
    ledger.closeAll();
    Shielded([object] { mimvola::DestroyMimeObject(object); });
    // Comes last because the cleanup above may change the last error. An access violation thus
    // reaches the caller as 0xC0000005.
    SetLastError(result.code);
    return nullptr;
  }
  // An ordinary failure or a stopped C++ exception ends here; its last error is kept through the
  // cleanup.
  if (!result.value) {
    ledger.closeAll();
    DiscardObject(object);
    return nullptr;
  }
  return object;
}

// Takes the same steps as the server call but without the guard: C++ exceptions become a failure,
// while a structured exception passes on to the caller and no report is written.
HMIMEOBJECT WINAPI CreateMimeObjectLocalFile(const char *fileName, const char *options, const char *workPath) {
  MimeObject *object = Shielded<MimeObject *>(nullptr, [workPath] {
    return mimvola::NewMimeObject(mimvola::ChooseWorkPath(workPath).c_str());
  });
  if (!object) return nullptr;
  OpenFileLedger ledger;
  const BOOL made = Shielded(FALSE, [&]() -> BOOL {
    if (!mimvola::OpenLocalMessage(*object, fileName, object->workPath.c_str())) return FALSE;
    if (options && *options) mimvola::ExtractBodyText(*object, options);
    return TRUE;
  });
  if (!made) {
    ledger.closeAll();
    DiscardObject(object);
    return nullptr;
  }
  return object;
}

BOOL WINAPI CreateMimeObjectWorkPath(const char *path) {
  return Shielded(FALSE, [path] { return CreateDirectoryTree(path); });
}

void WINAPI DeleteMimeObject(HMIMEOBJECT object) {
  Shielded([object] { mimvola::DestroyMimeObject(ObjectOf(object)); });
}

void WINAPI DeleteMimeObjectEx(HMIMEOBJECT *object) {
  if (!object) return;
  DeleteMimeObject(*object);
  *object = nullptr;
}

BOOL WINAPI DeleteMimeObjectWorkPath(const char *path, BOOL deleteFiles) {
  // An empty path is refused before any directory is walked.
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Shielded(FALSE, [=] { return mimvola::DeleteWorkDirectory(path, deleteFiles); });
}

int WINAPI GetMimePartsCount(HMIMEOBJECT handle) {
  return OnObject(handle, 0, [](const MimeObject &object) { return static_cast<int>(object.parts.size()); });
}

int WINAPI GetMimePartInfo(HMIMEOBJECT handle, int index, tagContentPart *out) {
  return OnObject(handle, 0, [=](const MimeObject &object) {
    if (Missing(out)) return 0;
    std::memset(out, 0, sizeof *out);
    if (index < 1 || index > static_cast<int>(object.parts.size())) return 0;
    *out = object.parts[index - 1];
    return -1;
  });
}

int WINAPI MimePartIsAttachment(const tagContentPart *part) {
  if (Missing(part)) return 0;
  return Shielded(0, [part] { return mimvola::PartIsAttachment(*part); });
}

int WINAPI GetMimeAttachmentCount(HMIMEOBJECT handle) {
  return OnObject(handle, 0, [](const MimeObject &object) { return CountAttachments(object); });
}

int WINAPI GetMimeAttachmentInfo(HMIMEOBJECT handle, int n, AttachmentInfo *out) {
  return OnObject(handle, 0, [=](const MimeObject &object) {
    return Missing(out) ? 0 : FillAttachmentInfo(object, n, out, false);
  });
}

int WINAPI GetMimeAttachmentInfoRaw(HMIMEOBJECT handle, int n, AttachmentInfo *out) {
  return OnObject(handle, 0, [=](const MimeObject &object) {
    return Missing(out) ? 0 : FillAttachmentInfo(object, n, out, true);
  });
}

int WINAPI GetMimeAttachmentName(HMIMEOBJECT handle, int n, char *out) {
  return OnObject(handle, 0, [=](const MimeObject &object) {
    if (Missing(out)) return 0;
    out[0] = '\0';
    const int index = mimvola::FindAttachment(object, n);
    if (index < 0) return 0;
    mimvola::CopyField(out, kPathWidth, mimvola::AttachmentName(object.parts[index]).c_str());
    return -1;
  });
}

DWORD WINAPI GetMimeAttachmentTotalSize(HMIMEOBJECT handle) {
  return OnObject<DWORD>(handle, 0, [](const MimeObject &object) {
    DWORD total = 0;
    const int count = CountAttachments(object);
    for (int n = 1; n <= count; ++n) {
      AttachmentInfo info;
      if (FillAttachmentInfo(object, n, &info, false)) total += info.fileSize;
    }
    return total;
  });
}

int WINAPI FindMimeAttachmentIndex(HMIMEOBJECT handle, const char *name, const char *destDir) {
  return OnObject(handle, 0, [=](const MimeObject &object) {
    const int index = mimvola::FindAttachmentByName(object, name);
    if (index < 0) return 0;
    if (destDir && *destDir) {
      const tagContentPart &part = object.parts[index];
      char target[kPathWidth];
      if (!mimvola::AttachmentTarget(destDir, mimvola::AttachmentName(part).c_str(), target)) return 0;
      if (!ServerFileCopy(part.contentPath, target, FALSE, mimvola::AttachmentCopyProgress)) return 0;
    }
    return index + 1;
  });
}

int WINAPI FindMimeAttachmentTempName(HMIMEOBJECT handle, const char *name, char *out) {
  return OnObject(handle, 0, [=](const MimeObject &object) {
    const int index = mimvola::FindAttachmentByName(object, name);
    if (index < 0) return 0;
    if (out) mimvola::CopyField(out, kPathWidth, object.parts[index].contentPath);
    return index + 1;
  });
}

int WINAPI MimeMailHasHtml(HMIMEOBJECT handle) {
  return OnObject(handle, 0, [](const MimeObject &object) { return object.hasHtml; });
}

int WINAPI GetMimvolaVersion(void) { return 512; }

int WINAPI MakeMimeFileFromParts(HMIMEOBJECT handle, const char *outFile, int flags, const char *topText,
                                 const char *bottomText) {
  OpenFileLedger ledger;
  const int result = OnObject(handle, 0, [=](MimeObject &object) {
    if (!outFile || !*outFile) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    return mimvola::MakeMimeFile(object, outFile, flags, topText, bottomText);
  });
  ledger.closeAll();
  return result;
}

}  // extern "C"
