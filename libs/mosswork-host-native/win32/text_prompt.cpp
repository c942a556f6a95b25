/*
 * Shows a small topmost popup with a caption and a one-line edit field, asks for a line of text
 * and reports it once through a PromptAnswer. open creates the popup and its field, subclasses the
 * field with edit_proc and stores one heap PromptWindowState as the user data of both windows.
 * Enter answers with the field's text; Escape, or losing activation after having been active,
 * answers with nothing; then finish destroys the popup. popup_proc frees the state at WM_NCDESTROY
 * and answers nothing if no answer was given yet. The returned handle destroys a popup that is
 * still open, and the shared PopupRecord tells it whether one is.
 */
#include "mosswork-host-native/win32/text_prompt.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "support/utf8.h"

namespace mosswork::win32 {
namespace {

// Fixed popup size in pixels, also used to center the popup on its owner.
constexpr int POPUP_WIDTH = 320;
constexpr int POPUP_HEIGHT = 84;

// Set once the class is registered in this module; its address names the class.
bool g_class_registered = false;

// The popup of one prompt, shared by the handle's guard and the window's state so
// the guard never destroys a handle that was reused after the popup went away.
struct PopupRecord {
  HWND popup = nullptr;
};

// Stored as the user data of the popup and of its edit field.
struct PromptWindowState {
  std::optional<PromptAnswer> answer;  // taken out by the one answer
  WNDPROC previous_edit_proc = nullptr;
  // A deactivation counts as dismissal only once the popup has been active.
  bool activated = false;
  std::shared_ptr<PopupRecord> record;
};

class Win32PromptHandle final : public PromptHandle {
 public:
  explicit Win32PromptHandle(std::shared_ptr<PopupRecord> record) : record_(std::move(record)) {}
  // Closing the popup answers nothing when no answer was given.
  ~Win32PromptHandle() override {
    // popup_proc clears the record at WM_NCDESTROY, so a popup that already went away is not
    // destroyed twice.
    if (record_->popup != nullptr && IsWindow(record_->popup)) DestroyWindow(record_->popup);
  }
  HWND popup() const { return record_->popup; }

 private:
  std::shared_ptr<PopupRecord> record_;
};

std::wstring wide(std::string_view text) {
  const std::u16string u16 = utf8::to_utf16(text);
  return std::wstring(u16.begin(), u16.end());
}

PromptWindowState* state_of(HWND window) {
  return reinterpret_cast<PromptWindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Delivers the one answer and closes the popup; later calls drop theirs.
void finish(HWND popup, PromptWindowState* state, std::optional<std::string> text) {
  if (state == nullptr || !state->answer) return;
  // The answer is taken out before it is called. A nested finish, such as from the WM_ACTIVATE
  // that DestroyWindow causes, then finds none and returns.
  const PromptAnswer answer = std::move(*state->answer);
  state->answer.reset();
  answer(std::move(text));
  DestroyWindow(popup);  // frees the state
}

std::string field_text(HWND field) {
  const int length = GetWindowTextLengthW(field);
  // An empty field gives an empty string, so Enter on an empty field answers "" rather than
  // nothing.
  if (length <= 0) return {};
  std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
  const int got = GetWindowTextW(field, buffer.data(), length + 1);
  return utf8::from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(buffer.data()),
                                              static_cast<std::size_t>(got > 0 ? got : 0)));
}

LRESULT CALLBACK edit_proc(HWND field, UINT message, WPARAM wparam, LPARAM lparam) {
  PromptWindowState* state = state_of(field);
  if (message == WM_KEYDOWN && wparam == VK_RETURN) {
    finish(GetParent(field), state, field_text(field));
    return 0;  // the field is gone now
  }
  if (message == WM_KEYDOWN && wparam == VK_ESCAPE) {
    finish(GetParent(field), state, std::nullopt);
    return 0;
  }
  // Keeps Enter, Escape and Tab coming to this procedure instead of being taken by dialog
  // navigation.
  if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
  // All other messages go to the EDIT control's own procedure, saved when the field was
  // subclassed.
  if (state != nullptr && state->previous_edit_proc != nullptr) {
    return CallWindowProcW(state->previous_edit_proc, field, message, wparam, lparam);
  }
  return DefWindowProcW(field, message, wparam, lparam);
}

LRESULT CALLBACK popup_proc(HWND popup, UINT message, WPARAM wparam, LPARAM lparam) {
  PromptWindowState* state = state_of(popup);
  if (message == WM_ACTIVATE && state != nullptr) {
    const WORD how = LOWORD(wparam);
    if (how == WA_ACTIVE || how == WA_CLICKACTIVE) {
      state->activated = true;
    } else if (how == WA_INACTIVE && state->activated) {
      finish(popup, state, std::nullopt);
    }
    return 0;
  }
  if (message == WM_NCDESTROY && state != nullptr) {
    // The state is detached from the popup and the record before it is freed. The pending answer
    // is moved out first and called last, after the state is gone.
    SetWindowLongPtrW(popup, GWLP_USERDATA, 0);
    if (state->record) state->record->popup = nullptr;
    const std::optional<PromptAnswer> answer = std::move(state->answer);
    delete state;
    if (answer) (*answer)(std::nullopt);
  }
  return DefWindowProcW(popup, message, wparam, lparam);
}

void register_class_once(HINSTANCE instance, const std::wstring& name) {
  if (g_class_registered) return;
  // The flag is set before registering, so a failed registration is not retried.
  g_class_registered = true;
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = popup_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = name.c_str();
  RegisterClassW(&wc);  // a failure shows as a popup that cannot be created
}

}  // namespace

std::wstring prompt_class_name() {
  char digits[2 * sizeof(std::uintptr_t)];
  // The flag's address makes the class name unique per loaded module, as in the editor window
  // class.
  const auto address = reinterpret_cast<std::uintptr_t>(&g_class_registered);
  const auto end = std::to_chars(digits, digits + sizeof digits, address, 16).ptr;
  std::wstring name = L"MossworkPrompt";
  for (const char* c = digits; c != end; ++c) name.push_back(static_cast<wchar_t>(*c));
  return name;
}

void unregister_prompt_class() {
  if (!g_class_registered) return;
  // Uses the process module, the same one open registers with.
  UnregisterClassW(prompt_class_name().c_str(), GetModuleHandleW(nullptr));
  g_class_registered = false;
}

POINT TextPrompt::popup_origin(const RECT* owner) {
  // For example, an owner spanning 0 to 800 by 0 to 600 gives (240, 258). Without an owner
  // rectangle the popup goes to (100, 100).
  if (owner == nullptr) return {100, 100};
  return {(owner->left + owner->right) / 2 - POPUP_WIDTH / 2, (owner->top + owner->bottom) / 2 - POPUP_HEIGHT / 2};
}

std::unique_ptr<PromptHandle> TextPrompt::open(std::string_view label, std::string_view text, PromptAnswer answer) {
  auto record = std::make_shared<PopupRecord>();
  auto handle = std::make_unique<Win32PromptHandle>(record);

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring class_name = prompt_class_name();
  register_class_once(instance, class_name);

  // The popup is owned by the editor's top-level window, so it stays above that window and centers
  // on it.
  HWND owner = GetAncestor(editor_window_, GA_ROOT);
  RECT owner_rect{};
  const bool has_rect = owner != nullptr && GetWindowRect(owner, &owner_rect);
  const POINT origin = popup_origin(has_rect ? &owner_rect : nullptr);

  const std::wstring caption = wide(label);
  HWND popup = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, class_name.c_str(), caption.c_str(),
                               WS_POPUP | WS_VISIBLE | WS_BORDER, origin.x, origin.y, POPUP_WIDTH, POPUP_HEIGHT,
                               owner, nullptr, instance, nullptr);
  if (popup == nullptr) {
    // When the popup cannot be created, the answer is given at once as nothing, and the handle
    // holds no popup.
    answer(std::nullopt);
    return handle;
  }
  record->popup = popup;
  CreateWindowExW(0, L"STATIC", caption.c_str(), WS_CHILD | WS_VISIBLE, 12, 12, 296, 16, popup, nullptr, instance,
                  nullptr);
  const std::wstring initial = wide(text);
  HWND field = CreateWindowExW(0, L"EDIT", initial.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 12,
                               34, 296, 24, popup, nullptr, instance, nullptr);

  // The answer moves into the state; from here only finish or WM_NCDESTROY calls it.
  auto* state = new PromptWindowState{std::move(answer), nullptr, false, record};
  SetWindowLongPtrW(popup, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  // Without a field the popup still shows, and only deactivation or the handle can close it.
  if (field != nullptr) {
    state->previous_edit_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&edit_proc)));
    SetWindowLongPtrW(field, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    // The whole initial text is selected, so typing replaces it.
    SendMessageW(field, EM_SETSEL, 0, -1);
    SetFocus(field);
  }
  SetForegroundWindow(popup);
  // A visible popup is activated while it is created, before it has its state:
  // count that activation, or a click elsewhere would never close the prompt.
  if (IsWindow(popup) && GetActiveWindow() == popup) state->activated = true;
  return handle;
}

// The popup of a handle made by this file, or null for other handle types and after the popup is
// gone.
HWND prompt_popup(const PromptHandle& handle) {
  const auto* native = dynamic_cast<const Win32PromptHandle*>(&handle);
  return native != nullptr ? native->popup() : nullptr;
}

}  // namespace mosswork::win32
