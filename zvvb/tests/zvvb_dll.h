// The DLL under test, loaded once, and its exports by name.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

inline HMODULE zvvb() {
  static HMODULE module = LoadLibraryA("zvvb.dll");
  return module;
}

template <typename F>
F entry(const char *name) {
  FARPROC p = GetProcAddress(zvvb(), name);
  EXPECT_NE(nullptr, p) << name << " not exported";
  return reinterpret_cast<F>(reinterpret_cast<void *>(p));
}
