// The exports of mimvola.dll: thin calls of the MIME object's operations.
#include "mimvola.h"

#include <cstring>

#include "core_util.h"
#include "fault_report.h"
#include "mime_api.h"
#include "zvguard.h"

using mimvola::MimeObject;

namespace {

MimeObject *ObjectOf(HMIMEOBJECT handle) { return static_cast<MimeObject *>(handle); }

// Destroys a half-made object without losing the reason it failed.
void DiscardObject(MimeObject *object) {
  const DWORD error = GetLastError();
  mimvola::DestroyMimeObject(object);
  SetLastError(error);
}

struct ServerMessageCall {
  MimeObject *object;
  int conference;
  int messageId;
  const char *options;
};

// Runs under the guard: no destructors of its own frame run after a fault.
intptr_t OpenAndExtract(void *arg) {
  auto *call = static_cast<ServerMessageCall *>(arg);
  if (!mimvola::OpenServerMessage(*call->object, call->conference, call->messageId,
                                  call->object->workPath.c_str()))
    return FALSE;
  if (call->options && *call->options) mimvola::ExtractBodyText(*call->object, call->options);
  return TRUE;
}

// C++ exceptions pass on to the caller; every structured exception becomes
// a report, written while the faulting context is still there.
LONG ReportFault(EXCEPTION_POINTERS *exception, void *) {
  if (exception->ExceptionRecord->ExceptionCode == 0xE06D7363) return EXCEPTION_CONTINUE_SEARCH;
  mimvola::WriteFaultReport(exception, "mimvola.dll", "", "");
  return EXCEPTION_EXECUTE_HANDLER;
}

int FillAttachmentInfo(HMIMEOBJECT handle, int n, AttachmentInfo *out, bool raw) {
  MimeObject *object = ObjectOf(handle);
  if (!object || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memset(out, 0, sizeof *out);
  const int index = mimvola::FindAttachment(*object, n);
  if (index < 0) return 0;
  const tagContentPart &part = object->parts[index];
  mimvola::CopyField(out->filePath, raw ? part.rawPath : part.contentPath);
  mimvola::CopyField(out->fileName, mimvola::AttachmentName(part).c_str());
  out->fileSize = ServerFileSizeByName(out->filePath);
  return -1;
}

}  // namespace

extern "C" {

HMIMEOBJECT WINAPI CreateMimeObject(int conference, int messageId, const char *options) {
  return CreateMimeObjectEx(conference, messageId, options, nullptr);
}

HMIMEOBJECT WINAPI CreateMimeObjectEx(int conference, int messageId, const char *options, const char *workPath) {
  MimeObject *object = mimvola::NewMimeObject(mimvola::ChooseWorkPath(workPath).c_str());
  ServerMessageCall call = {object, conference, messageId, options};
  const ZvGuardResult result = ZvGuardCallFiltered(OpenAndExtract, &call, ReportFault, nullptr);
  if (result.caught) {
    mimvola::DestroyMimeObject(object);
    SetLastError(result.code);
    return nullptr;
  }
  if (!result.value) {
    DiscardObject(object);
    return nullptr;
  }
  return object;
}

HMIMEOBJECT WINAPI CreateMimeObjectLocalFile(const char *fileName, const char *options, const char *workPath) {
  MimeObject *object = mimvola::NewMimeObject(mimvola::ChooseWorkPath(workPath).c_str());
  if (!mimvola::OpenLocalMessage(*object, fileName, object->workPath.c_str())) {
    DiscardObject(object);
    return nullptr;
  }
  if (options && *options) mimvola::ExtractBodyText(*object, options);
  return object;
}

BOOL WINAPI CreateMimeObjectWorkPath(const char *path) { return CreateDirectoryTree(path); }

void WINAPI DeleteMimeObject(HMIMEOBJECT object) { mimvola::DestroyMimeObject(ObjectOf(object)); }

void WINAPI DeleteMimeObjectEx(HMIMEOBJECT *object) {
  if (!object) return;
  mimvola::DestroyMimeObject(ObjectOf(*object));
  *object = nullptr;
}

BOOL WINAPI DeleteMimeObjectWorkPath(const char *path, BOOL deleteFiles) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return mimvola::DeleteWorkDirectory(path, deleteFiles);
}

int WINAPI GetMimePartsCount(HMIMEOBJECT handle) {
  MimeObject *object = ObjectOf(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return static_cast<int>(object->parts.size());
}

int WINAPI GetMimePartInfo(HMIMEOBJECT handle, int index, tagContentPart *out) {
  MimeObject *object = ObjectOf(handle);
  if (!object || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memset(out, 0, sizeof *out);
  if (index < 1 || index > static_cast<int>(object->parts.size())) return 0;
  *out = object->parts[index - 1];
  return -1;
}

int WINAPI MimePartIsAttachment(const tagContentPart *part) {
  if (!part) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return mimvola::PartIsAttachment(*part);
}

int WINAPI GetMimeAttachmentCount(HMIMEOBJECT handle) {
  MimeObject *object = ObjectOf(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int count = 0;
  for (const auto &part : object->parts)
    if (mimvola::PartIsAttachment(part)) ++count;
  return count;
}

int WINAPI GetMimeAttachmentInfo(HMIMEOBJECT object, int n, AttachmentInfo *out) {
  return FillAttachmentInfo(object, n, out, false);
}

int WINAPI GetMimeAttachmentInfoRaw(HMIMEOBJECT object, int n, AttachmentInfo *out) {
  return FillAttachmentInfo(object, n, out, true);
}

int WINAPI GetMimeAttachmentName(HMIMEOBJECT handle, int n, char *out) {
  MimeObject *object = ObjectOf(handle);
  if (!object || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  out[0] = '\0';
  const int index = mimvola::FindAttachment(*object, n);
  if (index < 0) return 0;
  mimvola::CopyField(out, kPathWidth, mimvola::AttachmentName(object->parts[index]).c_str());
  return -1;
}

DWORD WINAPI GetMimeAttachmentTotalSize(HMIMEOBJECT handle) {
  MimeObject *object = ObjectOf(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD total = 0;
  const int count = GetMimeAttachmentCount(handle);
  for (int n = 1; n <= count; ++n) {
    AttachmentInfo info;
    if (GetMimeAttachmentInfo(handle, n, &info)) total += info.fileSize;
  }
  return total;
}

int WINAPI FindMimeAttachmentIndex(HMIMEOBJECT handle, const char *name, const char *destDir) {
  MimeObject *object = ObjectOf(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int index = mimvola::FindAttachmentByName(*object, name);
  if (index < 0) return 0;
  if (destDir && *destDir) {
    std::string leaf = mimvola::AttachmentName(object->parts[index]);
    const size_t cut = leaf.find_last_of("\\/:");
    if (cut != std::string::npos) leaf.erase(0, cut + 1);
    char target[kPathWidth] = {};
    CopyWithBackslash(target, destDir);
    if (std::strlen(target) + leaf.size() >= kPathWidth) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    std::strcat(target, leaf.c_str());
    if (!ServerFileCopy(object->parts[index].contentPath, target, FALSE, mimvola::AttachmentCopyProgress)) return 0;
  }
  return index + 1;
}

int WINAPI FindMimeAttachmentTempName(HMIMEOBJECT handle, const char *name, char *out) {
  MimeObject *object = ObjectOf(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int index = mimvola::FindAttachmentByName(*object, name);
  if (index < 0) return 0;
  if (out) mimvola::CopyField(out, kPathWidth, object->parts[index].contentPath);
  return index + 1;
}

int WINAPI MimeMailHasHtml(HMIMEOBJECT handle) {
  MimeObject *object = ObjectOf(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return object->hasHtml;
}

int WINAPI GetMimvolaVersion(void) { return 512; }

int WINAPI MakeMimeFileFromParts(HMIMEOBJECT handle, const char *outFile, int flags, const char *topText,
                                 const char *bottomText) {
  MimeObject *object = ObjectOf(handle);
  if (!object || !outFile || !*outFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return mimvola::MakeMimeFile(*object, outFile, flags, topText, bottomText);
}

}  // extern "C"
