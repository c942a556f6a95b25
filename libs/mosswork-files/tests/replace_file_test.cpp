/*
 * Checks write_replacing against a real temporary folder through the faulty layer. Each test gets
 * its own folder, named from the run's seed and the test name, holding the target with "old text".
 * The test first fails the write partway and then refuses the rename, each time expecting the old
 * text and no temporary file. Last, it lets a write through.
 */
#include "mosswork-files/replace_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mosswork-files/testing/faulty_file_layer.h"

namespace mosswork {
namespace {

namespace fs = std::filesystem;

struct ReplaceFile : ::testing::Test {
  // The seed and the test name keep each test's folder apart.
  fs::path dir = fs::temp_directory_path() / ("korvo-replace-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                              "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path target = dir / "User presets.presetbank";
  testing::FaultyFileLayer files;

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    write("old text");
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& text) const { std::ofstream(target, std::ios::binary) << text; }
  std::string text() const {
    std::ifstream in(target, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) out.push_back(path_text(entry.path().filename()));
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string outcome(const std::expected<void, WriteFailure>& written) const {
    return written ? "ok" : path_text(written.error().path) + ": " + written.error().error;
  }
};

TEST_F(ReplaceFile, AFullDiskOrARefusedRenameKeepsTheOldFileAndLeavesNoTemporary) {
  const fs::path temp = dir / ".User presets.presetbank.tmp";
  EXPECT_EQ(temporary_for(target), temp);
  // Three of the eight bytes are written, so the failure names the temporary file.
  files.write_budget = 3;
  EXPECT_EQ(outcome(write_replacing(files, target, "new text")),
            path_text(temp) + ": There is not enough space on the disk.");
  files.write_budget.reset();
  files.replace_error = "Access is denied.";
  // A refused rename names the target, and the temporary written before it is removed.
  EXPECT_EQ(outcome(write_replacing(files, target, "new text")), path_text(target) + ": Access is denied.");
  EXPECT_EQ(text(), "old text");
  // Only the target remains: neither failure left the temporary behind.
  EXPECT_EQ(names(), std::vector<std::string>{"User presets.presetbank"});

  files.replace_error.reset();
  ASSERT_EQ(outcome(write_replacing(files, target, "new text")), "ok");
  EXPECT_EQ(text(), "new text");
  EXPECT_EQ(names(), std::vector<std::string>{"User presets.presetbank"});
}

}  // namespace
}  // namespace mosswork
