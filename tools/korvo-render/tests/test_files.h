#pragma once

// A scratch folder per test and UTF-8 paths inside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../file_io.h"

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace korvo::render::testing {

// A path the build gave as a compile definition; wine shows the Unix root as drive Z:.
inline std::string host_path(const char* path) {
  std::string text = path;
#if defined(_WIN32)
  if (!text.empty() && text.front() == '/') text = "Z:" + text;
#endif
  return text;
}

inline std::string utf8_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline std::filesystem::path path_from_utf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

class ScratchFolder {
 public:
  ScratchFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
#if defined(_WIN32)
    const int process = _getpid();
#else
    const int process = static_cast<int>(getpid());
#endif
    // Named by process too: builds of the tests may run side by side.
    folder_ = std::filesystem::temp_directory_path() / (std::string("korvo-render-") + std::to_string(process) + "-" +
                                                        info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // A UTF-8 path for a file name (UTF-8 too) inside the folder.
  std::string file(const std::string& name) const { return utf8_path(folder_ / path_from_utf8(name)); }
  bool exists(const std::string& name) const { return std::filesystem::exists(folder_ / path_from_utf8(name)); }
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string path = file(name);
    File out = open_file(path, "wb");
    EXPECT_TRUE(out != nullptr) << path;
    if (out) {
      EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out.get()), bytes.size());
    }
    return path;
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace korvo::render::testing
