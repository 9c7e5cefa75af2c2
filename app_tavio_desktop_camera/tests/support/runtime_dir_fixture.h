// A private XDG_RUNTIME_DIR for one test, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace tavio::camera::testing {

// Points XDG_RUNTIME_DIR at a fresh directory before each test and restores the earlier value, or
// its absence, afterwards. The variable is process-wide, so these tests cannot share a process in
// parallel.
class PrivateRuntimeDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavio-camera-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    const char* old = getenv("XDG_RUNTIME_DIR");
    hadOld = old != nullptr;
    // Copied now because setenv may invalidate getenv's pointer.
    if (old) oldValue = old;
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  void TearDown() override {
    if (hadOld)
      setenv("XDG_RUNTIME_DIR", oldValue.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(dir);
  }
  std::string dir;

 private:
  bool hadOld = false;
  std::string oldValue;
};

}  // namespace tavio::camera::testing
