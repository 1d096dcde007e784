// The host program test under Wine: this test program is a console image,
// and images made up here stand in for the others (GetModuleHandleA is
// answered through this program's own import table).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

#include "import_patch.h"
#include "vb_results.h"

namespace {

// The image the patched GetModuleHandleA hands out; null for none.
const void *fakeImage = nullptr;

// A request without a name gets the staged image, while a named request gets this program's real
// main module, whatever the name says. It asks GetModuleHandleW because that import is not
// patched, so the fake cannot call itself.
HMODULE WINAPI fakeModuleHandle(LPCSTR name) {
  return name ? GetModuleHandleW(nullptr) : static_cast<HMODULE>(const_cast<void *>(fakeImage));
}

// peOffset must leave room for the NT headers within the 4096 bytes that imageOf allocates, as the
// copy there is not bounds-checked. expected is a Visual Basic truth value: -1 for a non-GUI host,
// 0 for a GUI one.
struct Image {
  const char *name;
  WORD dosMagic;
  DWORD peOffset;
  DWORD signature;
  bool pe32;  // a 32-bit optional header instead of the 64-bit one
  WORD subsystem;
  int32_t expected;
};

std::vector<uint8_t> imageOf(const Image &c) {
  std::vector<uint8_t> image(4096, 0);
  IMAGE_DOS_HEADER dos = {};
  dos.e_magic = c.dosMagic;
  dos.e_lfanew = LONG(c.peOffset);
  std::memcpy(image.data(), &dos, sizeof dos);
  // The two header layouts differ in size, yet Subsystem lies 68 bytes into the optional header in
  // both. With peOffset 0x80 that is 0x80 + 4 + 20 + 68 = 0xDC either way.
  if (c.pe32) {
    IMAGE_NT_HEADERS32 nt = {};
    nt.Signature = c.signature;
    nt.OptionalHeader.Magic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
    nt.OptionalHeader.Subsystem = c.subsystem;
    std::memcpy(image.data() + c.peOffset, &nt, sizeof nt);
  } else {
    IMAGE_NT_HEADERS64 nt = {};
    nt.Signature = c.signature;
    nt.OptionalHeader.Magic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
    nt.OptionalHeader.Subsystem = c.subsystem;
    std::memcpy(image.data() + c.peOffset, &nt, sizeof nt);
  }
  return image;
}

TEST(IsNonGuiHost, ThisConsoleProgramIsNotAGuiHost) {
  const auto *image = reinterpret_cast<const uint8_t *>(GetModuleHandleA(nullptr));
  const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(image);
  const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(image + dos->e_lfanew);
  ASSERT_EQ(IMAGE_SUBSYSTEM_WINDOWS_CUI, nt->OptionalHeader.Subsystem) << "the test program is no console program";
  EXPECT_EQ(-1, zvvb::IsNonGuiHost());
}

// The bad signatures are near misses. 0x4D5A is the DOS magic with its bytes swapped, and
// 0x00014550 has the right low half, "PE", but a wrong high half, so a 16-bit comparison would
// accept it.
TEST(IsNonGuiHost, ImagesOfEveryKind) {
  static const Image cases[] = {
      {"Windows GUI", IMAGE_DOS_SIGNATURE, 0x80, IMAGE_NT_SIGNATURE, false, IMAGE_SUBSYSTEM_WINDOWS_GUI, 0},
      {"Windows GUI, 32-bit header", IMAGE_DOS_SIGNATURE, 0x80, IMAGE_NT_SIGNATURE, true, IMAGE_SUBSYSTEM_WINDOWS_GUI,
       0},
      {"Windows GUI, headers further on", IMAGE_DOS_SIGNATURE, 0x400, IMAGE_NT_SIGNATURE, false,
       IMAGE_SUBSYSTEM_WINDOWS_GUI, 0},
      {"console", IMAGE_DOS_SIGNATURE, 0x80, IMAGE_NT_SIGNATURE, false, IMAGE_SUBSYSTEM_WINDOWS_CUI, -1},
      {"native", IMAGE_DOS_SIGNATURE, 0x80, IMAGE_NT_SIGNATURE, false, IMAGE_SUBSYSTEM_NATIVE, -1},
      {"subsystem 0", IMAGE_DOS_SIGNATURE, 0x80, IMAGE_NT_SIGNATURE, false, 0, -1},
      {"no MZ", 0x4D5A, 0x80, IMAGE_NT_SIGNATURE, false, IMAGE_SUBSYSTEM_WINDOWS_GUI, -1},
      {"no PE signature", IMAGE_DOS_SIGNATURE, 0x80, 0x00014550, false, IMAGE_SUBSYSTEM_WINDOWS_GUI, -1},
      {"NE image", IMAGE_DOS_SIGNATURE, 0x80, IMAGE_OS2_SIGNATURE, false, IMAGE_SUBSYSTEM_WINDOWS_GUI, -1},
  };
  // The handle is fetched before patching, since afterwards the same call would return fakeImage.
  HMODULE self = GetModuleHandleA(nullptr);
  ASSERT_TRUE(PatchImport(self, "kernel32.dll", "GetModuleHandleA", reinterpret_cast<void *>(fakeModuleHandle)));
  for (const Image &c : cases) {
    const std::vector<uint8_t> image = imageOf(c);
    // fakeImage points into a vector that dies at the end of this round, so the call under test
    // must come before that, and the pointer is cleared after the loop.
    fakeImage = image.data();
    EXPECT_EQ(c.expected, zvvb::IsNonGuiHost()) << c.name;
  }
  fakeImage = nullptr;
  EXPECT_EQ(-1, zvvb::IsNonGuiHost()) << "no main module";
  PatchImport(self, "kernel32.dll", "GetModuleHandleA", reinterpret_cast<void *>(GetModuleHandleA));
  EXPECT_EQ(-1, zvvb::IsNonGuiHost()) << "this program again";
}

}  // namespace
