#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "editor_run.h"

namespace mosswork::probe {
namespace {

std::string read(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool has(const std::vector<std::string>& trace, std::string_view line) {
  return std::find(trace.begin(), trace.end(), line) != trace.end();
}

std::string joined(const std::vector<std::string>& trace) {
  std::string all;
  for (const auto& l : trace) all += l + "\n";
  return all;
}

// The committed small editor and script, played through the real window, view, model
// and bridge: the trace is what a host and the audio side would see.
TEST(EditorProbe, TheCommittedScriptTracesGesturesUndoStatusPagesAndKeys) {
  auto editor = build_probe_editor(read("scripts/small.editor"));
  ASSERT_TRUE(editor) << editor.error();
  auto steps = parse_editor_script(read("scripts/drag-undo.script"));
  ASSERT_TRUE(steps) << steps.error();
  auto result = run_editor_script(**editor, *steps, 1.0f);
  ASSERT_TRUE(result) << result.error();
  const auto& t = result->trace;
  const std::string all = joined(t);
  const std::vector<std::string> expected{
      "40 edits: begin 0, value 0 0.25",  // a drag of 10 px past the threshold: 200 px cover the range
      "60 edits: value 0 0.4",
      "80 edits: end 0",
      "1213 tooltip: Cutoff  0.40 over 20,20 60x60",  // the pointer rested 500 ms
      "1320 edits: begin 0, value 0 0.2, end 0",      // undo: one history gesture back to the start
      "1440 status: Saving presets isn't available in this build",
      "1520 setting 0 = 1",  // the tab shows page 1 and tells the audio side
      "1900 keys: page.main=1; preset.modified=1",
      "2000 keys: page.main=1; preset.name=Pad",  // page 7 and an unknown factory place are refused
      "2945 status: (none)",                      // 1500 ms after it first showed
  };
  for (const std::string& line : expected) EXPECT_TRUE(has(t, line)) << line << "\n" << all;
  // The host's own change at 1700 is not sent back.
  EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const std::string& l) { return l.find("edits:") != std::string::npos; }),
            4);
  ASSERT_EQ(result->snapshots.size(), 3u);
}

// The browse action opens the preset browser over the factory presets: Arrow Down only
// moves its selection, Enter loads, and the host and the saved keys see the new preset.
TEST(EditorProbe, TheBrowserLoadsOnEnterAndNeverOnArrowDown) {
  auto editor = build_probe_editor(
      "param Cutoff continuous 0 1 0.2\nfaceplate 600 380\naction browse 10 5 60 18\n"
      "bind browse command browse\nfactory-presets\n");
  ASSERT_TRUE(editor) << editor.error();
  auto steps = parse_editor_script(
      "0 move 40 14\n10 press\n20 release\n100 key ArrowDown\n200 save-keys\n300 key Enter\n400 save-keys\n");
  ASSERT_TRUE(steps) << steps.error();
  auto result = run_editor_script(**editor, *steps, 1.0f);
  ASSERT_TRUE(result) << result.error();
  const auto& t = result->trace;
  const std::string all = joined(t);
  EXPECT_TRUE(has(t, "20 overlays: 1")) << all;
  const auto at = [&](std::string_view prefix) {
    return std::count_if(t.begin(), t.end(), [&](const std::string& l) { return l.starts_with(prefix); });
  };
  EXPECT_EQ(at("100 edits"), 0) << all;
  EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const std::string& l) {
              return l.starts_with("200 keys") && l.find("preset.name") != std::string::npos;
            }),
            0)
      << all;
  EXPECT_EQ(at("300 edits"), 1) << all;
  EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const std::string& l) {
              return l.starts_with("400 keys") && l.find("preset.name=") != std::string::npos &&
                     l.find("preset.place=factory:") != std::string::npos;
            }),
            1)
      << all;
}

TEST(EditorProbe, ABrokenBindingIsReportedInItsOwnWords) {
  auto editor = build_probe_editor("param Sync toggle 0\nfaceplate 200 100\nknob k 10 10 40 40\nbind k knob 0\n");
  ASSERT_FALSE(editor);
  EXPECT_EQ(editor.error(),
            "control \"knob.k\" uses ParamKnob on param \"Sync\", which is discrete (a toggle). ParamKnob needs a "
            "continuous param; use a selector, toggle or radio control for discrete ones");
}

}  // namespace
}  // namespace mosswork::probe
