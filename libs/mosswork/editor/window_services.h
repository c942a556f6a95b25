#pragma once

// The window's clipboard and native text prompt as plain callables, reached through a weak
// reference (the editor state outlives every window).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mosswork {

class ShellWindow;

// The clipboard's text; none once the window has gone.
std::function<std::optional<std::string>()> window_clipboard(std::weak_ptr<ShellWindow> window);

// Opens the window's prompt with a caption and a starting text; `answer` is called once.
// Answers the open prompt's handle (dropping it closes the prompt), or null where the
// window has gone or offers no prompt.
using PromptOpener = std::function<std::shared_ptr<void>(std::string_view caption, std::string_view text,
                                                         std::function<void(std::optional<std::string>)> answer)>;
PromptOpener window_prompt(std::weak_ptr<ShellWindow> window);

}  // namespace mosswork
