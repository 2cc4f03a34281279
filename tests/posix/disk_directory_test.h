#pragma once
// A fixture: a fresh directory on the real disk for each test (drive C, for the channels), with
// everything in it removed afterwards.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch_directory.h"

namespace twolist {

class DiskDirectoryTest : public testing::Test {
 protected:
  std::string at(const std::string& name) const { return root_ + "/" + name; }
  void put(const std::string& name, const std::string& content) const {
    scratch_.write(name, content);
  }
  // The whole file; empty when it does not exist.
  std::string content(const std::string& name) const { return scratch_.read(name); }

 private:
  ScratchDirectory scratch_;

 protected:
  const std::string root_ = scratch_.path().string();
};

}  // namespace twolist
