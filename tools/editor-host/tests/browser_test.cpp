// The preset browser of the plug-in's own editor, opened through the CLAP module as a host
// opens it and driven by system input: where it is drawn at zoom 1 and 2, and what a search
// followed by Arrow Down and Enter hands to the host and to the saved state.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor_host_session.h"
#include "mosswork-host-native/testing/win32_fixtures.h"
#include "product/faceplate/control_table.h"

namespace {

using namespace std::chrono_literals;
using editor_host::testing::saved_key;
using mosswork::win32::testing::pump_until;
using mosswork::win32::testing::send_key;
using mosswork::win32::testing::send_mouse;

// The screen's pixels inside `area`, colour only, row by row from the top.
std::vector<std::uint32_t> grab(const RECT& area) {
  const LONG width = area.right - area.left, height = area.bottom - area.top;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  GdiFlush();
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::memcpy(pixels.data(), bits, pixels.size() * sizeof(std::uint32_t));
  for (std::uint32_t& p : pixels) p &= 0x00ffffffu;
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// The smallest rectangle holding every pixel that differs between two grabs of one area.
RECT changed_area(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, LONG width) {
  RECT r{width, static_cast<LONG>(a.size()) / width, 0, 0};
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    const LONG x = static_cast<LONG>(i % static_cast<std::size_t>(width)), y = static_cast<LONG>(i) / width;
    r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
  }
  return r;
}

struct EditorHostBrowser : editor_host::testing::EditorHostSession {
  // Opens the editor at `zoom`, clicks the browse button and answers where the screen changed
  // (device pixels in the editor's client area); the pointer then rests on the backdrop.
  RECT open_browser(float zoom) {
    if (!host->open(parent.handle(), zoom, 0.0)) return {};
    run(150ms);
    RECT client{};
    GetClientRect(editor(), &client);
    MapWindowPoints(editor(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    const POINT rest = on_screen(4.0f, 4.0f, zoom);
    send_mouse(rest, 0);
    run(60ms);
    const auto before = grab(client);
    const mosswork::DesignRect browse = korvo::control_table()[korvo::control_id("browse")].rect;
    click(on_screen(browse.x + browse.width / 2, browse.y + browse.height / 2, zoom));
    send_mouse(rest, 0);
    run(100ms);
    return changed_area(before, grab(client), client.right - client.left);
  }
};

TEST_F(EditorHostBrowser, OpensInItsFrameAndASearchLoadsOnEnterOnly) {
  // The frame of a 1060 × 586 faceplate: 520 × 320 design pixels, centred.
  for (const float zoom : {1.0f, 2.0f}) {
    SCOPED_TRACE(zoom);
    const RECT drawn = open_browser(zoom);
    const auto at = [zoom](float design) { return static_cast<LONG>(std::lround(design * zoom)); };
    EXPECT_EQ(drawn.left, at(270));
    EXPECT_EQ(drawn.top, at(133));
    EXPECT_EQ(drawn.right, at(790));
    EXPECT_EQ(drawn.bottom, at(453));
    if (zoom == 1.0f) host->close();
  }
  ASSERT_TRUE(pump_until([&] { return GetFocus() == editor(); }));
  const auto values_seen = [&] {
    return std::count_if(host_lines.begin(), host_lines.end(),
                         [](const std::string& l) { return l.starts_with("param value "); });
  };
  // Typed key by key: the editor names a key from its virtual key, as a keyboard sends it.
  for (const char key : std::string_view("LADDER")) send_key(static_cast<WORD>(key));
  run(60ms);
  send_key(VK_DOWN);
  run(100ms);
  EXPECT_EQ(values_seen(), 0);
  EXPECT_EQ(saved_key(host->save_state(), "preset.name"), std::nullopt);
  // Only one factory preset's name holds "ladder": Enter loads it.
  send_key(VK_RETURN);
  run(150ms);
  EXPECT_GT(values_seen(), 0);
  const std::vector<unsigned char> state = host->save_state();
  EXPECT_EQ(saved_key(state, "preset.name"), "Ladder Bass");
  EXPECT_EQ(saved_key(state, "preset.place"), "factory:Bass");
  host->close();
}

}  // namespace
