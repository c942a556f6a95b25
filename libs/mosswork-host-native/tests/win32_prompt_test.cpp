/*
 * Drives TextPrompt popups on real Windows windows. The tests check where a popup is placed, its
 * initial selection, and that every way of closing it calls the answer callback exactly once and
 * leaves no window behind. The suite shares two top-level windows, while each test gets a fresh
 * TextPrompt on the owner and its own answers list. Closing actions run either through direct
 * messages or through the system input queue, and the test then pumps messages until the answer
 * and the window's destruction are both observed.
 */
#include "mosswork-host-native/win32/text_prompt.h"

#include <gtest/gtest.h>

#include "mosswork-host-native/testing/win32_fixtures.h"

namespace mosswork::win32 {
namespace {

using testing::pump_until;
using testing::send_key;
using testing::type_text;
using testing::TopLevelWindow;

// Top-level windows are slow to come and go under wine: the suite shares its two.
struct PromptFixture : ::testing::Test {
  // The owner is 801 by 401 at (100, 200), so its rect is {100, 200, 901, 601}, as in the
  // PromptOrigin test.
  static void SetUpTestSuite() {
    owner_window = new TopLevelWindow(100, 200, 801, 401);
    other_window = new TopLevelWindow(0, 0, 50, 50);
  }
  static void TearDownTestSuite() {
    delete owner_window;
    delete other_window;
  }
  static inline TopLevelWindow* owner_window = nullptr;
  static inline TopLevelWindow* other_window = nullptr;
  // Each test binds to the shared owner, so SetUpTestSuite must already have run.
  TopLevelWindow& owner = *owner_window;
  TextPrompt prompts{owner.handle()};

  // Every answer the prompt gave, in order.
  std::vector<std::optional<std::string>> answers;
  // Records every answer in order, so a second answer from the same prompt shows up as an extra
  // entry.
  std::unique_ptr<PromptHandle> open(const char* label, const char* text) {
    return prompts.open(label, text, [this](std::optional<std::string> a) { answers.push_back(std::move(a)); });
  }
  // The popup's text field is its first EDIT child.
  static HWND field_of(const PromptHandle& handle) {
    return FindWindowExW(prompt_popup(handle), nullptr, L"EDIT", nullptr);
  }
  bool answered() const { return !answers.empty(); }
};

// Expects the same origin that PromptOrigin computes for this owner rect.
TEST_F(PromptFixture, PopupIsCentredOnTheOwnerWithTheInitialTextSelected) {
  auto handle = open("Preset name", "Init");
  HWND popup = prompt_popup(*handle);
  ASSERT_NE(popup, nullptr);
  RECT r{};
  GetWindowRect(popup, &r);
  EXPECT_EQ(r.left, 340);
  EXPECT_EQ(r.top, 358);
  EXPECT_EQ(r.right - r.left, 320);
  EXPECT_EQ(r.bottom - r.top, 84);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), owner.handle());
  // EM_GETSEL from 0 to 4 means all four characters of "Init" are selected.
  DWORD from = 0, to = 0;
  SendMessageW(field_of(*handle), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 4u);
  EXPECT_FALSE(answered());
}

// The centre is (left + right) / 2 and (top + bottom) / 2, moved back by half of 320 by 84. For
// example (100 + 901) / 2 - 160 = 340 and (200 + 601) / 2 - 42 = 358. The negative rect gives
// (-301 + 0) / 2 = -150, minus 160. A null rect yields 100.
TEST(PromptOrigin, CentresA320By84PopupOrFallsBackTo100) {
  const RECT owner{100, 200, 901, 601};
  EXPECT_EQ(TextPrompt::popup_origin(&owner).x, 340);
  EXPECT_EQ(TextPrompt::popup_origin(&owner).y, 358);
  const RECT negative{-301, -101, 0, 0};  // halves truncate toward zero
  EXPECT_EQ(TextPrompt::popup_origin(&negative).x, -150 - 160);
  EXPECT_EQ(TextPrompt::popup_origin(&negative).y, -50 - 42);
  EXPECT_EQ(TextPrompt::popup_origin(nullptr).x, 100);
}

// Each road out of a prompt gives exactly one answer, and the popup is gone after it.
TEST_F(PromptFixture, EveryRoadOutAnswersExactlyOnce) {
  struct Case {
    const char* name;
    const wchar_t* typed;
    void (*act)(HWND popup, HWND field);
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"return", L"gr\u00fc\u00dfe \u20ac",
       [](HWND, HWND f) { SendMessageW(f, WM_KEYDOWN, VK_RETURN, 0); }, "gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac"},
      {"return on empty", L"", [](HWND, HWND f) { SendMessageW(f, WM_KEYDOWN, VK_RETURN, 0); }, ""},
      {"return twice",
       L"once",
       [](HWND, HWND f) {
         // Both Returns are queued before either is handled, so the second arrives after the
         // prompt has already answered.
         PostMessageW(f, WM_KEYDOWN, VK_RETURN, 0);
         PostMessageW(f, WM_KEYDOWN, VK_RETURN, 0);
       },
       "once"},
      {"escape", L"x", [](HWND, HWND f) { SendMessageW(f, WM_KEYDOWN, VK_ESCAPE, 0); }, std::nullopt},
      {"destroyed by someone else", L"x", [](HWND p, HWND) { DestroyWindow(p); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answers.clear();
    auto handle = open("Name", "");
    HWND popup = prompt_popup(*handle);
    HWND field = field_of(*handle);
    ASSERT_NE(field, nullptr);
    // The field's text is set directly, so no key handling is involved before the action.
    SetWindowTextW(field, c.typed);
    c.act(popup, field);
    // Waits for both conditions, because the answer and the window's destruction need not arrive
    // in the same message.
    ASSERT_TRUE(pump_until([&] { return answered() && !IsWindow(popup); }));
    // Keeps pumping briefly so that any late queued message, such as the second Return, is handled
    // before the answers are counted.
    testing::pump_for(std::chrono::milliseconds(20));
    // Dropping the handle after the prompt has answered must not add a second answer.
    handle.reset();
    EXPECT_EQ(answers, std::vector<std::optional<std::string>>{c.expected});
  }
}

TEST_F(PromptFixture, ActivatingAnotherWindowAnswersNothingOnce) {
  auto handle = open("Name", "typed");
  HWND popup = prompt_popup(*handle);
  // The popup must be active first, otherwise activating the other window is not a deactivation of
  // the popup.
  ASSERT_TRUE(pump_until([&] { return GetActiveWindow() == popup; }));
  SetActiveWindow(other_window->handle());
  ASSERT_TRUE(pump_until([&] { return answered(); }));
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(prompt_popup(*handle), nullptr);  // the guard forgot the window
  // The handle is dropped after its window is already gone.
  handle.reset();
  EXPECT_EQ(answers, std::vector<std::optional<std::string>>{std::nullopt});
}



// SendInput's absolute coordinates run from 0 to 65535 across the screen. For example, x = 150 on
// a 1920-pixel-wide screen gives MulDiv(150, 65535, 1919) = 5123.
void click_at(POINT p) {
  INPUT clicks[2]{};
  for (INPUT& c : clicks) {
    c.type = INPUT_MOUSE;
    c.mi.dx = MulDiv(p.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    c.mi.dy = MulDiv(p.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  // Both inputs carry the same move, so the press and the release land on the same point.
  clicks[0].mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTUP;
  SendInput(2, clicks, sizeof(INPUT));
}

// The same roads through the system's input queue: typed text, Return, Escape, a click elsewhere.
TEST_F(PromptFixture, RealKeysAndClicksAnswerExactlyOnce) {
  struct Case {
    const char* name;
    void (*act)();
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"typed text and Return",
       [] {
         type_text(L"Pad \u00e9t\u00e9 \u20ac");
         send_key(VK_RETURN);
       },
       "Pad \xc3\xa9t\xc3\xa9 \xe2\x82\xac"},
      {"Escape", [] { send_key(VK_ESCAPE); }, std::nullopt},
      {"click outside", [] { click_at({150, 250}); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answers.clear();
    auto handle = open("Name", "");
    HWND popup = prompt_popup(*handle);
    // Synthesized input goes to the focused window, so the test waits until the field has focus.
    ASSERT_TRUE(pump_until([&] { return GetFocus() == field_of(*handle); }));
    c.act();
    ASSERT_TRUE(pump_until([&] { return answered() && !IsWindow(popup); }));
    testing::pump_for(std::chrono::milliseconds(30));
    handle.reset();
    EXPECT_EQ(answers, std::vector<std::optional<std::string>>{c.expected});
  }
}

// No messages are pumped: dropping the handle closes the popup and answers before reset returns.
TEST_F(PromptFixture, DroppingTheHandleClosesThePopupAndAnswersNothing) {
  auto handle = open("Name", "typed");
  HWND popup = prompt_popup(*handle);
  handle.reset();
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(answers, std::vector<std::optional<std::string>>{std::nullopt});
}

// The name is "MossworkPrompt" (14 characters) followed by lowercase hex digits.
TEST(PromptClass, NamedAfterTheModuleFlagAndUnregisteredAtUnload) {
  const std::wstring name = prompt_class_name();
  EXPECT_EQ(name.rfind(L"MossworkPrompt", 0), 0u);
  EXPECT_GT(name.size(), 14u);
  for (wchar_t c : name.substr(14)) EXPECT_TRUE((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'));
  {
    TopLevelWindow owner(0, 0, 100, 100);
    TextPrompt prompts(owner.handle());
    // The returned handle is discarded, which closes the popup at once.
    prompts.open("x", "", [](std::optional<std::string>) {});
  }
  WNDCLASSW info{};
  EXPECT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), name.c_str(), &info));
  // Only this explicit call removes the class.
  unregister_prompt_class();
  EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(nullptr), name.c_str(), &info));
}

}  // namespace
}  // namespace mosswork::win32
