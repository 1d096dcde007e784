// Linux stand-in for the few Win32 types and calls the shared sources use.
// The last-error code lives in libzvplatform.so, which every Linux module
// links, so that a code set by one library is seen by the others.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WINAPI
#define ZV_PLATFORM_EXPORT __attribute__((visibility("default")))

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef int32_t INT;
typedef uint32_t UINT;
typedef char CHAR;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef void *LPVOID;
typedef void *HANDLE;
typedef void *HMODULE;
typedef DWORD *LPDWORD;
typedef LONG *PLONG;
typedef const void *LPCVOID;
typedef uint16_t WCHAR;
typedef const WCHAR *LPCWSTR;
typedef DWORD LCID;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define ERROR_SUCCESS 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_EOF 38L
#define ERROR_HANDLE_DISK_FULL 39L
#define ERROR_FILE_EXISTS 80L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_DIRECTORY 267L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_NOT_FOUND 1168L

typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME;

typedef struct _SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME;

ZV_PLATFORM_EXPORT DWORD GetLastError(void);
ZV_PLATFORM_EXPORT void SetLastError(DWORD code);

// Files, directories and finds (win32_files.cpp).
#define MAX_PATH 260
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_APPEND_DATA 0x4u
#define FILE_SHARE_READ 0x1
#define FILE_SHARE_WRITE 0x2
#define FILE_SHARE_DELETE 0x4
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x1
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_ARCHIVE 0x20
#define FILE_ATTRIBUTE_NORMAL 0x80
#define FILE_ATTRIBUTE_REPARSE_POINT 0x400
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

typedef struct _WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

// Names may use "\" or "/" between components; "\" is read as "/".
ZV_PLATFORM_EXPORT HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, void *security, DWORD disposition,
                                      DWORD flags, HANDLE templateFile);
ZV_PLATFORM_EXPORT BOOL CloseHandle(HANDLE handle);
ZV_PLATFORM_EXPORT BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD done, void *overlapped);
ZV_PLATFORM_EXPORT BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD done, void *overlapped);
ZV_PLATFORM_EXPORT DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD method);
ZV_PLATFORM_EXPORT DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh);
ZV_PLATFORM_EXPORT BOOL SetEndOfFile(HANDLE handle);
ZV_PLATFORM_EXPORT BOOL GetFileTime(HANDLE handle, FILETIME *creation, FILETIME *access, FILETIME *write);
ZV_PLATFORM_EXPORT BOOL SetFileTime(HANDLE handle, const FILETIME *creation, const FILETIME *access,
                                    const FILETIME *write);
ZV_PLATFORM_EXPORT BOOL DeleteFileA(LPCSTR name);
// Refuses an existing target (ERROR_ALREADY_EXISTS), as on Windows.
ZV_PLATFORM_EXPORT BOOL MoveFileA(LPCSTR from, LPCSTR to);
#define MOVEFILE_REPLACE_EXISTING 0x1
// With MOVEFILE_REPLACE_EXISTING an entry of the target's name is replaced
// (a link itself, never what it points to); a directory there refuses.
ZV_PLATFORM_EXPORT BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
ZV_PLATFORM_EXPORT BOOL CreateDirectoryA(LPCSTR name, void *security);
ZV_PLATFORM_EXPORT BOOL RemoveDirectoryA(LPCSTR name);
ZV_PLATFORM_EXPORT DWORD GetFileAttributesA(LPCSTR name);
ZV_PLATFORM_EXPORT HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA *data);
ZV_PLATFORM_EXPORT BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA *data);
ZV_PLATFORM_EXPORT BOOL FindClose(HANDLE find);
ZV_PLATFORM_EXPORT DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR *filePart);
ZV_PLATFORM_EXPORT DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
ZV_PLATFORM_EXPORT DWORD GetTempPathA(DWORD size, LPSTR buffer);
ZV_PLATFORM_EXPORT UINT GetTempFileNameA(LPCSTR directory, LPCSTR prefix, UINT unique, LPSTR name);
ZV_PLATFORM_EXPORT DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// The host name; *size is the buffer's size in, the name's length out.
ZV_PLATFORM_EXPORT BOOL GetComputerNameA(LPSTR buffer, DWORD *size);
// The process's arguments joined by blanks (an argument holding a blank is
// quoted).
ZV_PLATFORM_EXPORT LPSTR GetCommandLineA(void);

// Clock, time conversions, zone and locale pictures (win32_time.cpp). The
// locale is the default one (English, United States).
#define TIME_NOMINUTESORSECONDS 0x1
#define TIME_NOSECONDS 0x2
#define TIME_NOTIMEMARKER 0x4
#define TIME_FORCE24HOURFORMAT 0x8
#define DATE_SHORTDATE 0x1
#define DATE_LONGDATE 0x2
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define TIME_ZONE_ID_INVALID ((DWORD)0xFFFFFFFF)
#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2

typedef struct _TIME_ZONE_INFORMATION {
  LONG Bias;
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
} TIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

ZV_PLATFORM_EXPORT void Sleep(DWORD milliseconds);
ZV_PLATFORM_EXPORT DWORD GetTickCount(void);
ZV_PLATFORM_EXPORT void GetLocalTime(SYSTEMTIME *time);
ZV_PLATFORM_EXPORT void GetSystemTime(SYSTEMTIME *time);
ZV_PLATFORM_EXPORT BOOL SystemTimeToFileTime(const SYSTEMTIME *system, FILETIME *file);
ZV_PLATFORM_EXPORT BOOL FileTimeToSystemTime(const FILETIME *file, SYSTEMTIME *system);
ZV_PLATFORM_EXPORT BOOL FileTimeToLocalFileTime(const FILETIME *utc, FILETIME *local);
ZV_PLATFORM_EXPORT BOOL LocalFileTimeToFileTime(const FILETIME *local, FILETIME *utc);
ZV_PLATFORM_EXPORT DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION *info);
ZV_PLATFORM_EXPORT LCID GetThreadLocale(void);
ZV_PLATFORM_EXPORT int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME *date, LPCSTR picture, LPSTR buffer,
                                      int size);
ZV_PLATFORM_EXPORT int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME *time, LPCSTR picture, LPSTR buffer,
                                      int size);

// Text (win32_text.cpp). The ANSI code page is Latin-1 here: UTF-16 units
// below 256 map to their byte, others to '?'.
#define CP_ACP 0
ZV_PLATFORM_EXPORT int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR out,
                                           int outSize, LPCSTR defaultChar, BOOL *usedDefault);
// Lower-cases ASCII and Latin-1 letters in place.
ZV_PLATFORM_EXPORT LPSTR CharLowerA(LPSTR text);

// Clears memory that held a secret; unlike memset, the compiler cannot drop
// it as a store nothing reads.
static inline void *SecureZeroMemory(void *memory, size_t length) {
  explicit_bzero(memory, length);
  return memory;
}

#ifdef __cplusplus
}
#endif
