// Temporary folders for the host's C++ suites: a scratch folder that removes itself, and a fixture holding one
// per test with small readers for what the test left in it. Header-only; GoogleTest and the standard library.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::testing_support {

// A new folder under the system's temporary folder, made by mkdtemp (mode 0700, a name nobody can guess), and
// removed with all it holds when the object ends. Ends the test program when no folder can be made.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix = "vantrel-test") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(tmpl.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path_ = tmpl;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace();
    root_ = scratch_->path();
  }
  void TearDown() override { scratch_.reset(); }

  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in `folder`, sorted.
  static std::vector<std::string> listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::optional<ScratchFolder> scratch_;
  std::filesystem::path root_;
};

}  // namespace vantrel::testing_support
