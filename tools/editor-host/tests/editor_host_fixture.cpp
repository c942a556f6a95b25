/*
 * Implements the fixture's helpers: screen grabs and their difference, keys read back from a saved
 * state, and the session's life. SetUp points APPDATA at a folder of the process's own before the
 * first load, and TearDown releases the host before deleting that folder. Tests drive the editor
 * through run, which alternates a 16 ms message pump with the host's idle work, and through click,
 * which moves, presses and releases with a run between each. Design points are scaled by zoom,
 * floored and mapped from the editor's client area to the screen.
 */
#include "tools/editor-host/tests/editor_host_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "mosswork-clap/state.h"
#include "product/faceplate/control_table.h"

namespace editor_host::testing {

using namespace std::chrono_literals;
using mosswork::win32::testing::pump_for;
using mosswork::win32::testing::send_mouse;

std::vector<std::uint32_t> grab(const RECT& area) {
  const LONG width = area.right - area.left, height = area.bottom - area.top;
  BITMAPINFO info{};
  // A negative height makes the DIB top-down, so row 0 of the result is the top row of `area`.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  // Flushes GDI so the BitBlt has finished writing `bits` before they are copied.
  GdiFlush();
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::memcpy(pixels.data(), bits, pixels.size() * sizeof(std::uint32_t));
  // Clears the top byte so only the colour takes part in comparisons.
  for (std::uint32_t& p : pixels) p &= 0x00ffffffu;
  // The bitmap is deselected, restoring the original object, before it is deleted.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

RECT changed_area(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, LONG width) {
  // Starts inverted (left = width, top = rows, right = bottom = 0), so when no pixel differs the
  // result stays empty with left > right; e.g. width 4 and 8 pixels give {4, 2, 0, 0}.
  RECT r{width, static_cast<LONG>(a.size()) / width, 0, 0};
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    // Index to column and row: at width 1060, i = 1065 is x 5, y 1.
    const LONG x = static_cast<LONG>(i % static_cast<std::size_t>(width)), y = static_cast<LONG>(i) / width;
    // Right and bottom are exclusive, hence the + 1.
    r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
  }
  return r;
}

std::optional<std::string> saved_key(const std::vector<unsigned char>& state, std::string_view key) {
  auto parsed = mosswork::parse_state(state, [](std::uint32_t) { return std::optional<std::uint32_t>(); });
  if (!parsed) return std::nullopt;
  // The first pair with the key wins; a state that does not parse, or lacks the key, answers
  // nullopt.
  for (const mosswork::StatePair& pair : parsed->pairs)
    if (pair.key == key) return pair.value;
  return std::nullopt;
}

void EditorHostSession::SetUp() {
  std::filesystem::create_directories(appdata);
  SetEnvironmentVariableW(L"APPDATA", appdata.wstring().c_str());
  load();
}

void EditorHostSession::load() {
  // The old instance is released before the new one is loaded.
  host.reset();
  auto loaded = load_clap(KORVO_CLAP_MODULE, [this](const std::string& l) { host_lines.push_back(l); });
  // On failure the assertion leaves this function early with `host` still null.
  ASSERT_TRUE(loaded) << loaded.error();
  host = std::move(*loaded);
}

void EditorHostSession::TearDown() {
  host.reset();
  std::filesystem::remove_all(appdata);
}

void EditorHostSession::run(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  // Each pass pumps for 16 ms and then idles the host, so a span can be overrun by up to one pass.
  while (std::chrono::steady_clock::now() < end) {
    pump_for(16ms);
    host->idle();
  }
}

POINT EditorHostSession::on_screen(float x, float y, float zoom) const {
  // Flooring: design x 4.0 at zoom 1.5 is client pixel 6.
  POINT p{static_cast<LONG>(std::floor(x * zoom)), static_cast<LONG>(std::floor(y * zoom))};
  ClientToScreen(editor(), &p);
  return p;
}

void EditorHostSession::click(POINT at) {
  send_mouse(at, 0);
  run(30ms);
  send_mouse(at, MOUSEEVENTF_LEFTDOWN);
  run(30ms);
  send_mouse(at, MOUSEEVENTF_LEFTUP);
  run(30ms);
}

RECT EditorHostSession::client_on_screen() const {
  RECT client{};
  GetClientRect(editor(), &client);
  // Both corners of the client rectangle are mapped, as two points.
  MapWindowPoints(editor(), nullptr, reinterpret_cast<POINT*>(&client), 2);
  return client;
}

POINT EditorHostSession::control_centre(std::string_view id, float zoom) const {
  const mosswork::DesignRect r = korvo::control_table()[korvo::control_id(id)].rect;
  return on_screen(r.x + r.width / 2, r.y + r.height / 2, zoom);
}

}  // namespace editor_host::testing
