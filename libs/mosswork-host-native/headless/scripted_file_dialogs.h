#pragma once

// A stand-in for the platform's file dialogs: it records every dialog asked for and
// answers each with what the test scripts (a path, a cancel, or nothing yet).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mosswork-host-native/preset_dialogs.h"

namespace mosswork {

class ScriptedFileDialogs final : public FileDialogFacility {
 public:
  // The answer of one started dialog: empty while open; then a path or a cancel.
  struct Answer {
    bool ready = false;
    std::optional<std::string> path;
  };

  std::unique_ptr<PendingFileDialog> start(const FileDialogRequest& request) override {
    requests.push_back(request);
    answers.push_back(std::make_shared<Answer>());
    return std::make_unique<Pending>(answers.back());
  }
  // Answers the latest dialog with a path, or with a cancel when none is given.
  void answer(std::optional<std::string> path) {
    answers.back()->path = std::move(path);
    answers.back()->ready = true;
  }

  std::vector<FileDialogRequest> requests;
  std::vector<std::shared_ptr<Answer>> answers;

 private:
  struct Pending final : PendingFileDialog {
    explicit Pending(std::shared_ptr<Answer> a) : answer(std::move(a)) {}
    std::optional<std::optional<std::string>> poll() override {
      if (!answer->ready) return std::nullopt;
      return answer->path;
    }
    std::shared_ptr<Answer> answer;
  };
};

}  // namespace mosswork
