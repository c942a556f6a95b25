// Random in the plug-in's own editor, opened through the CLAP module as a host opens it:
// four fresh sessions (the module loaded anew, the editor opened, one click on Random)
// draw four different first seeds, read from the comment in the state the host saves.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tools/editor-host/tests/editor_host_fixture.h"

namespace {

using namespace std::chrono_literals;
using editor_host::testing::saved_key;

struct EditorHostRandom : editor_host::testing::EditorHostSession {
  // The five-symbol code of the seed one Random click draws in a fresh session.
  std::string first_random_code() {
    load();
    if (!host || !host->open(parent.handle(), 1.0f, 0.0)) return "no editor";
    run(150ms);
    mosswork::win32::testing::send_mouse(on_screen(4.0f, 4.0f, 1.0f), 0);  // the pointer comes in from outside
    run(30ms);
    click(control_centre("random_l1", 1.0f));
    run(100ms);
    const std::string comment = saved_key(host->save_state(), "preset.comment").value_or("no comment");
    host->close();
    const std::size_t at = comment.rfind(", seed ");
    return at == std::string::npos ? comment : comment.substr(at + 7);
  }
};

TEST_F(EditorHostRandom, FourFreshSessionsDrawFourDifferentFirstSeeds) {
  std::vector<std::string> codes;
  for (int session = 0; session < 4; ++session) codes.push_back(first_random_code());
  std::string seen;
  for (const std::string& code : codes) {
    EXPECT_EQ(code.size(), 5u) << code;
    seen += " " + code;
  }
  RecordProperty("first_seeds", seen);
  std::printf("first seeds:%s\n", seen.c_str());
  EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()).size(), codes.size()) << seen;
}

}  // namespace
