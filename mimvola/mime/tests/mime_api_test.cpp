// Where an attachment may be copied: device names and names that are paths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mime_api.h"

namespace {

// Runs tables of cases through the check for device names and through the joining of a directory
// and an attachment's name. The joining tests pass a 260-character buffer and judge a call by its
// return value, the buffer and the thread's last error. That error outlives a call, so it is
// cleared before each call whose error is read.
TEST(IsDeviceName, DevicesInAnyCaseWithOrWithoutAnExtension) {
  // What counts is the name before the first dot, without trailing blanks: "lpt9.tar.gz" is LPT9,
  // but "COM10.txt" is COM10, which is no device.
  const struct {
    const char *name;
    bool device;
  } cases[] = {
      {"CON", true},         {"con", true},          {"PRN", true},          {"Aux", true},
      {"nul", true},         {"nul.txt", true},      {"COM1.log", true},     {"com9", true},
      {"LPT1", true},        {"lpt9.tar.gz", true},  {"aux.dat", true},      {"CON .txt", true},
      {"COM\xB9", true},     {"lpt\xB3.x", true},    {"COM0", false},        {"LPT10", false},
      {"COM10.txt", false},  {"console", false},     {"nul_", false},        {"xcon", false},
      {"con-1.txt", false},  {"", false},            {".con", false},        {"auxiliary.dat", false},
  };
  for (const auto &c : cases) EXPECT_EQ(mimvola::IsDeviceName(c.name), c.device) << c.name;
}

TEST(AttachmentTarget, TheLastComponentInTheDestination) {
  // Only what follows the last slash, backslash or drive colon is kept, so "..\\..\\evil.txt"
  // gives evil.txt. "D:" gets no backslash, which would turn the drive's current directory into
  // its root.
  const struct {
    const char *directory, *name;
    const char *target;  // NULL: refused
    DWORD error;
  } cases[] = {
      {"C:\\out", "report.pdf", "C:\\out\\report.pdf", 0},
      {"C:\\out\\", "..\\..\\evil.txt", "C:\\out\\evil.txt", 0},
      {"C:\\out", "sub/evil.txt", "C:\\out\\evil.txt", 0},
      {"C:\\out", "C:evil.txt", "C:\\out\\evil.txt", 0},
      {"D:", "a.txt", "D:a.txt", 0},
      {"C:\\out", "nul.txt", nullptr, ERROR_INVALID_NAME},
      {"C:\\out", "dir\\COM1", nullptr, ERROR_INVALID_NAME},
      {"C:\\out", "..", nullptr, ERROR_INVALID_NAME},
      {"C:\\out", "dir\\", nullptr, ERROR_INVALID_NAME},
      {"C:\\out", ". .", nullptr, ERROR_INVALID_NAME},
      {"C:\\out", "", nullptr, ERROR_INVALID_NAME},
  };
  for (const auto &c : cases) {
    // The marker text proves that a refusal leaves the caller's buffer as it was.
    char target[260] = "untouched";
    SetLastError(0);
    const BOOL made = mimvola::AttachmentTarget(c.directory, c.name, target);
    EXPECT_EQ(made != FALSE, c.target != nullptr) << c.name;
    EXPECT_STREQ(target, c.target ? c.target : "untouched") << c.name;
    if (!c.target) {
      EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
  }
}

TEST(AttachmentTarget, ATargetThatWouldNotFitIsRefused) {
  // Directory, backslash and name: 259 characters fit, 260 do not.
  const std::string directory(250, 'd');
  // 250 + 1 + 8 = 259 leaves one place for the final NUL; a ninth letter takes it.
  const struct {
    size_t nameLength;
    bool fits;
  } cases[] = {{8, true}, {9, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE("a name of " + std::to_string(c.nameLength) + " characters");
    const std::string name(c.nameLength, 'n');
    char target[260] = "untouched";
    SetLastError(0);
    EXPECT_EQ(mimvola::AttachmentTarget(directory.c_str(), name.c_str(), target) != FALSE, c.fits);
    if (c.fits) {
      EXPECT_EQ(std::string(target), directory + "\\" + name);
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    }
  }
  // Here the directory alone overruns the buffer, however short the name.
  const std::string tooLong(300, 'd');
  char target[260];
  EXPECT_FALSE(mimvola::AttachmentTarget(tooLong.c_str(), "a", target)) << "a directory longer than a path";
}

}  // namespace
