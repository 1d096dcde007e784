#include "scratch_name.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

std::string ScratchName(const std::string &prefix) {
#ifdef _WIN32
  const unsigned long process = GetCurrentProcessId();
#else
  const unsigned long process = static_cast<unsigned long>(getpid());
#endif
  const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? test->name() : "none";
  // A parameterised test's name holds a "/" ("Appends/Local"): one component.
  for (char &c : name)
    if (c == '/' || c == '\\') c = '.';
  return prefix + "-" + std::to_string(process) + "-" + name;
}
