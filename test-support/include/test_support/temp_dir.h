// A private temporary directory, removed with everything in it when the
// owning test ends.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace test_support {

class TempDir {
 public:
  TempDir() : TempDir(std::filesystem::temp_directory_path()) {}
  // Inside `base` (for example a memory file system, where a test that
  // commits thousands of small transactions does not wait for the disk).
  explicit TempDir(const std::filesystem::path& base) {
#if defined(_WIN32)
    // A fresh-process scenario runs in a second run of the test program
    // (test_support/fresh_process.h), which makes the test's directories
    // again in the same order: it is handed the parent's names and uses
    // them, leaving their removal to the parent.
    static int made = 0;
    static std::string test;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string running =
        info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "";
    if (running != test) {  // counted per test
      test = running;
      made = 0;
      made_names().clear();
    }
    const int index = made++;
    if (const char* parent = std::getenv("FRESH_PROCESS_TEMP_DIRS")) {
      const std::string names = parent;
      std::size_t begin = 0;
      for (int i = 0; i < index && begin != std::string::npos; ++i) {
        begin = names.find('|', begin);
        if (begin != std::string::npos) ++begin;
      }
      if (begin != std::string::npos) {
        path_ = names.substr(begin, names.find('|', begin) - begin);
        owned_ = false;
        return;
      }
    }
    // No mkdtemp: a random name, created only if nobody has it yet.
    std::random_device entropy;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const auto candidate = base / ("engine-test-" + std::to_string(entropy()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
    }
    if (path_.empty()) ADD_FAILURE() << "cannot create a temporary directory";
    made_names() += (made_names().empty() ? "" : "|") + path_.string();
#else
    std::string pattern = (base / "engine-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
#endif
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    if (!owned_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  // Path of a file (not created) inside the directory.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

#if defined(_WIN32)
  // The names of the directories this process made, in order, '|' apart.
  static std::string& made_names() {
    static std::string names;
    return names;
  }
#endif

 private:
  std::filesystem::path path_;
  bool owned_ = true;
};

}  // namespace test_support
