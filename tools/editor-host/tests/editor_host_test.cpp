// editor-host as a test reads it: a knob dragged in the plug-in's editor presents the
// knob's rectangle in every frame of the drag and never the whole window, while the
// host sees the window's ticks and the drag's parameter gesture.

#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "mosswork-core/compositor.h"
#include "product/faceplate/control_table.h"

namespace {

// Runs editor-host with `arguments` and answers what it printed.
std::string run_editor_host(const std::wstring& arguments) {
  // The pipe's handles are inheritable so the child can write its stdout and stderr into it.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return {};
  // Only the write end is inherited; the child gets no copy of the read end.
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  startup.hStdError = write;
  // The executable path is quoted so spaces in it survive; `command` stays writable for
  // CreateProcessW.
  std::wstring command = L"\"" EDITOR_HOST_PATH "\" " + arguments;
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  // The parent's write end is closed right away, so ReadFile reports the end once the child's copy
  // closes.
  CloseHandle(write);
  std::string output;
  if (started) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  // When the child did not start, the answer is empty.
  CloseHandle(read);
  return output;
}

// The lines after the millisecond stamp.
std::vector<std::string> lines_of(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Drops everything up to the first space: "12.5 tick" becomes "tick"; a line without a space
    // is kept whole.
    const std::size_t space = line.find(' ');
    lines.push_back(space == std::string::npos ? line : line.substr(space + 1));
  }
  return lines;
}

std::string rect_text(const mosswork::PixelRect& r) {
  // Gives "x y width height", the form searched for inside each present line.
  return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
         std::to_string(r.height);
}

TEST(EditorHost, AKnobDragPresentsTheKnobInEveryFrameAndTheHostSeesItsGesture) {
  const mosswork::DesignRect knob = korvo::control_table()[korvo::control_id("layer_detune_l1")].rect;
  constexpr int detune_param = 41;
  std::ostringstream drag;
  // The knob's centre in design units, passed as the drag point.
  drag << knob.x + knob.width / 2 << " " << knob.y + knob.height / 2;
  const std::string drag_at = drag.str();
  const std::string output = run_editor_host(L"--clap \"" KORVO_CLAP_PATH "\" --trace --seconds 0.2 --drag " +
                                             std::wstring(drag_at.begin(), drag_at.end()));
  const std::vector<std::string> lines = lines_of(output);
  ASSERT_FALSE(lines.empty()) << "editor-host printed nothing";

  const std::string knob_rect = rect_text(mosswork::to_pixel_rect(knob, 1.0f));
  const std::string whole = "present 0 0 1060 586";
  bool dragging = false, first_present_whole = false, seen_present = false;
  int ticks = 0, drag_presents = 0, begins = 0, ends = 0;
  for (const std::string& line : lines) {
    // Only the first present line decides `first_present_whole`.
    if (line.starts_with("present") && !seen_present) first_present_whole = line == whole;
    seen_present |= line.starts_with("present");
    ticks += line == "tick";
    if (line == "drag start") dragging = true;
    if (line == "drag end") dragging = false;
    // Every present between "drag start" and "drag end" must hold the knob's rectangle and must
    // not be the whole window.
    if (dragging && line.starts_with("present")) {
      ++drag_presents;
      EXPECT_NE(line.find(knob_rect), std::string::npos) << line;
      EXPECT_NE(line, whole);
    }
    // Exactly one begin and one end of the detune parameter's gesture are expected over the run.
    begins += line == "param begin " + std::to_string(detune_param);
    ends += line == "param end " + std::to_string(detune_param);
  }
  EXPECT_TRUE(first_present_whole) << "the window's first frame is presented whole";
  EXPECT_GE(drag_presents, 3) << output;
  EXPECT_GE(ticks, 10);
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
}

}  // namespace
