/*
 * Turns a weakly held shell window into the editor's clipboard reader and prompt opener. Each call
 * first locks the window and answers nothing (nullopt or null) once the window has gone.
 */
#include "mosswork/editor/window_services.h"

#include "mosswork-host-native/shell.h"

namespace mosswork {

std::function<std::optional<std::string>()> window_clipboard(std::weak_ptr<ShellWindow> window) {
  return [window = std::move(window)]() -> std::optional<std::string> {
    const auto w = window.lock();
    return w ? w->read_clipboard_text() : std::nullopt;
  };
}

PromptOpener window_prompt(std::weak_ptr<ShellWindow> window) {
  return [window = std::move(window)](std::string_view caption, std::string_view text,
                                      std::function<void(std::optional<std::string>)> answer) -> std::shared_ptr<void> {
    const auto w = window.lock();
    if (!w) return nullptr;
    // Wrapping the handle in shared_ptr<void> lets callers hold it without knowing its type.
    return std::shared_ptr<PromptHandle>(w->open_prompt(caption, text, std::move(answer)));
  };
}

}  // namespace mosswork
