// The stand-in's text calls follow the server client library's size protocol
// and keep "zv:" names inside the chosen root.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>

#include "test_dir.h"
#include "zvsrv2.h"
#include "zvsrv2_control.h"

namespace {

namespace fs = std::filesystem;

class TextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "cfig");
    fs::create_directories(root_ / "texts");
    write("cfig/hello.arf", "Hello there");
    write("cfig/empty.arf", "");
    write("texts/welcome", "Welcome!");
    ZvStandinSetRoot(root_.string().c_str());
  }
  void TearDown() override {
    ZvStandinSetRoot(nullptr);
  }
  void write(const std::string &name, const std::string &text) {
    std::ofstream(root_ / name, std::ios::binary) << text;
  }
  TestDir dir_{"zvsrv2-texts"};
  const fs::path root_{native(dir_.root())};
};

struct SizeCase {
  const char *key;
  BOOL ok;
  DWORD error;
  DWORD length;
};

TEST_F(TextsTest, SizeQueryReportsTheSizeOrWhyNot) {
  const SizeCase cases[] = {
      {"zv:\\cfig\\hello.arf", FALSE, ERROR_INSUFFICIENT_BUFFER, 11},
      {"ZV:\\cfig\\hello.arf", FALSE, ERROR_INSUFFICIENT_BUFFER, 11},
      {"zV:/cfig/hello.arf", FALSE, ERROR_INSUFFICIENT_BUFFER, 11},
      {"zv:\\cfig\\empty.arf", TRUE, ERROR_SUCCESS, 0},
      {"welcome", FALSE, ERROR_INSUFFICIENT_BUFFER, 8},
      {"zv:\\cfig\\missing.arf", FALSE, ERROR_FILE_NOT_FOUND, 77},
      {"zv:\\cfig\\..\\..\\outside", FALSE, ERROR_PATH_NOT_FOUND, 77},
      {"zv:\\cfig\\\\hello.arf", FALSE, ERROR_PATH_NOT_FOUND, 77},
      {"..", FALSE, ERROR_PATH_NOT_FOUND, 77},
      {"texts\\welcome", FALSE, ERROR_PATH_NOT_FOUND, 77},
  };
  for (const auto &c : cases) {
    // 77 marks a length the call did not touch. Rows that fail on the path or the file expect it
    // back, while the others expect the real size.
    DWORD length = 77;
    // A code that none of the rows expect shows that the call sets the error itself, on success
    // too.
    SetLastError(12345);
    EXPECT_EQ(c.ok, GetText(c.key, nullptr, 0, &length)) << c.key;
    EXPECT_EQ(c.error, GetLastError()) << c.key;
    EXPECT_EQ(c.length, length) << c.key;
  }
}

TEST_F(TextsTest, ReadsIntoABufferThatIsLargeEnough) {
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  DWORD length = 0;
  // The call is told 11 although the array holds 16, so a write past the claimed size would land
  // in a byte the test can look at.
  ASSERT_TRUE(GetText("zv:\\cfig\\hello.arf", buffer, 11, &length));
  EXPECT_EQ(11u, length);
  EXPECT_EQ("Hello there", std::string(buffer, 11));
  EXPECT_EQ('x', buffer[11]) << "a buffer of exactly the size gets no terminator written past it";
}

TEST_F(TextsTest, ShortBufferFailsWithTheSizeNeeded) {
  char buffer[4];
  DWORD length = 0;
  EXPECT_FALSE(GetText("zv:\\cfig\\hello.arf", buffer, sizeof buffer, &length));
  EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(11u, length);
}

TEST_F(TextsTest, NoRootMeansNoTexts) {
  ZvStandinSetRoot(nullptr);
  DWORD length = 0;
  EXPECT_FALSE(GetText("zv:\\cfig\\hello.arf", nullptr, 0, &length));
  EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), GetLastError());
}

TEST(Registration, CountsRegisteredModulesUntilUnregistered) {
  // The value serves only as a key in the list and is not used as a loaded module.
  HMODULE module = reinterpret_cast<HMODULE>(0x1000);
  // The list outlives single tests, so counts are compared with the starting value and not with 0.
  const DWORD before = ZvStandinRegisteredDllCount();
  ZvsrvRegisterDll(module);
  EXPECT_EQ(before + 1, ZvStandinRegisteredDllCount());
  EXPECT_TRUE(ZvsrvUnRegisterDll(module));
  EXPECT_FALSE(ZvsrvUnRegisterDll(module));
  EXPECT_EQ(before, ZvStandinRegisteredDllCount());
}

}  // namespace
