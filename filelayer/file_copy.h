// The copy engine: moves the bytes of one open ServerFile into another in
// blocks, and the copies by name (local and "zv:" names in any mix), append,
// move, copy from a local handle and the copy that waits for its turn in the
// server's copy-request queue. php_zvgate compiles this file too.
#pragma once

#include "server_file.h"

struct ServerFileCopyOptions;

// Called for each block read, before it is written; zero stops the copy.
typedef BOOL (*ServerFileCopyProgressFn)(const void *block, DWORD bytes, ServerFileCopyOptions *options);

// Callers zero the whole record, then set the inputs.
struct ServerFileCopyOptions {
  BOOL FailIfExists;    // in: refuse an existing target (not with Append or StartOffset)
  BOOL KeepTargetTime;  // in: 0 gives the target the source's last-write time; set by Append
  BOOL Exclusive;       // in: open the source without sharing
  BOOL Append;          // in: write at the target's end; never truncate
  DWORD StartOffset;    // in: without Append, write from this offset; never truncate
  DWORD BlockSize;      // in: bytes per read, 0 for 16384
  DWORD SleepMs;        // in: pause after each block, only without Progress
  ServerFileCopyProgressFn Progress;
  DWORD SourceSize;      // out
  FILETIME SourceTime;   // out: the source's last-write time
  DWORD BytesRead;       // out
  DWORD BytesWritten;    // out
  DWORD TargetPosition;  // out: where writing started, advanced by each write
  FILETIME TargetTime;   // out: read back after the copy
  DWORD ProgressCounter; // work: the default callbacks count bytes here
  DWORD StartTick;       // out
  DWORD Reserved[16];
};

// TRUE when the whole rest of the source was copied. A failed read or
// write gives FALSE with its error, a stop by the callback FALSE with the
// error the callback left. The files stay open.
BOOL ServerFileCopyData(ServerFile *source, ServerFile *target, ServerFileCopyOptions *options);
// Opens both files, copies, closes both. Nothing deletes a target that a
// failed copy created or partly wrote.
BOOL ServerFileCopyByName(const char *source, const char *target, ServerFileCopyOptions *options);
BOOL ServerFileCopy(const char *source, const char *target, BOOL failIfExists, ServerFileCopyProgressFn progress);
// Adds the source at the target's end (creating it); the target keeps its
// last-write time.
BOOL ServerFileAppendFile(const char *source, const char *target, ServerFileCopyProgressFn progress);
// A copy, then the source is deleted; a failed copy leaves the source.
BOOL ServerFileMove(const char *source, const char *target, BOOL failIfExists, ServerFileCopyProgressFn progress);
// Copies from the handle's position; the handle stays open.
BOOL ServerFileCopyFromHandle(HANDLE *handle, const char *target, BOOL failIfExists, ServerFileCopyProgressFn progress);
// With a request id: joins the server's copy queue with the source's file
// name, waits (polling every pollMs when above 10) until the request heads
// the queue, copies, and removes the request. Id 0 copies at once.
BOOL ServerFileQueuedCopy(const char *source, const char *target, DWORD requestId, DWORD pollMs);
// The default callback: never stops; pauses 15 ms for about every 5 MB.
BOOL ServerFileCopyProgress(const void *block, DWORD bytes, ServerFileCopyOptions *options);
