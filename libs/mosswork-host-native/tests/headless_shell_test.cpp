/*
 * Exercises HeadlessShell through a logging ShellHandler; the shell's clock moves only when a test
 * calls advance, timers and requested frames fire at set points on that clock, and each callback
 * is logged with the time it saw. Presents, prompts, clipboard text, closing a window from inside
 * its own callback, and refused opens are checked against what the shell records.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mosswork-host-native/headless/headless_shell.h"

namespace mosswork {
namespace {

// A handler that logs what the shell calls and paints a counter into a 4 x 2 frame.
struct Log final : ShellHandler {
  std::shared_ptr<ShellWindow> window;
  std::unique_ptr<Presenter> presenter;
  std::vector<std::string>* log;
  // A 4 × 2 frame, matching the presenter size set in the constructor.
  raster::Pixmap frame = *raster::Pixmap::create(4, 2);
  std::vector<PixelRect> damage;
  int frames_wanted = 0;

  Log(std::shared_ptr<ShellWindow> w, std::vector<std::string>* log) : window(std::move(w)), log(log) {
    // The presenter is made and sized to 4 × 2 at once, so the first present after this resize is
    // whole.
    presenter = std::move(*window->make_presenter());
    (void)presenter->resize(4, 2);
  }
  // Log prefix: the window clock in whole milliseconds.
  std::string at() const { return std::to_string(static_cast<int>(window->now_ms())) + " "; }
  std::expected<void, std::string> on_frame() override {
    log->push_back(at() + "frame");
    // Post-decrement: frames_wanted 2 requests one more frame on the first call and none on the
    // second, giving two frames.
    if (frames_wanted-- > 1) window->request_frame();
    return presenter->present(frame.as_ref(), damage, false, false);
  }
  void on_expose(const PixelRect&) override { log->push_back(at() + "expose"); }
  std::expected<void, std::string> on_resize(const WindowInfo& info) override {
    log->push_back(at() + "resize " + std::to_string(info.physical_width));
    return {};
  }
  EventAnswer on_event(const ShellEvent&) override {
    log->push_back(at() + "event");
    return EventAnswer::captured;
  }
  void on_timer(TimerId) override { log->push_back(at() + "timer"); }
};

TEST(HeadlessShell, TimersAndTheFrameTimerRunOnTheCallersClock) {
  std::vector<std::string> log;
  // Scale 1.5 and a clock starting at 100 ms.
  headless::HeadlessShell shell(1.5, 100.0);
  Log* handler = nullptr;
  auto window = shell.open_child({}, {"korvo-7b", 200, 100}, [&](std::shared_ptr<ShellWindow> w) {
    auto h = std::make_unique<Log>(w, &log);
    handler = h.get();
    EXPECT_TRUE(w->start_timer(std::chrono::milliseconds(16)));
    return std::expected<std::unique_ptr<ShellHandler>, std::string>(std::move(h));
  });
  ASSERT_TRUE(window);
  // 200 logical × 1.5 = 300.
  EXPECT_EQ((*window)->info().physical_width, 300u);
  auto headless = shell.last_window();
  headless->advance(40);
  // A 16 ms timer from 100 fires at 116 and 132 within 40 ms; 148 is past 140.
  EXPECT_EQ(log, (std::vector<std::string>{"116 timer", "132 timer"}));
  log.clear();
  handler->frames_wanted = 2;
  (*window)->request_frame();
  headless->advance(40);  // frames at 155 and 170, then the frame timer stops
  EXPECT_EQ(log, (std::vector<std::string>{"148 timer", "155 frame", "164 timer", "170 frame", "180 timer"}));
  // Once the handler stops requesting, no frame stays pending.
  EXPECT_FALSE(headless->frame_requested());
  ASSERT_EQ(headless->presents().size(), 2u);
  EXPECT_TRUE(headless->presents()[0].whole);  // the first present after a resize is whole
  EXPECT_EQ(headless->presents()[1].pixels, 8u);  // an empty damage list presents the whole frame
  log.clear();
  EXPECT_EQ(headless->feed(shell::KeyChanged{"a", true, {}}), EventAnswer::captured);
  // Scale 2 resizes to 200 × 2 = 400 and logs it; a negative scale is refused and logs nothing.
  EXPECT_TRUE(headless->set_scale(2.0));
  EXPECT_FALSE(headless->set_scale(-1.0));
  EXPECT_EQ(log, (std::vector<std::string>{"180 event", "180 resize 400"}));
  (*window)->close();
  EXPECT_FALSE(headless->is_open());
  headless->advance(100);  // nothing runs after close
  EXPECT_EQ(log.size(), 2u);
}

TEST(HeadlessShell, PresentsCopyOnlyTheDamagedPixelsAndPromptsAnswerOnce) {
  std::vector<std::string> log;
  headless::HeadlessShell shell;
  Log* handler = nullptr;
  auto window = shell.open_child({}, {"p", 4, 2}, [&](std::shared_ptr<ShellWindow> w) {
    auto h = std::make_unique<Log>(w, &log);
    handler = h.get();
    return std::expected<std::unique_ptr<ShellHandler>, std::string>(std::move(h));
  });
  auto headless = shell.last_window();
  // The first present after the resize copies the whole white frame.
  handler->frame.fill(raster::Color::white());
  (*window)->request_frame();
  headless->advance(20);
  handler->frame.fill(raster::Color::black());
  handler->damage = {{1, 0, 2, 1}};
  (*window)->request_frame();
  headless->advance(20);
  const auto screen = (*window)->capture();
  ASSERT_TRUE(screen);
  // The damage rect {1, 0, 2, 1} is two pixels wide and one high, so only (1, 0) and (2, 0) turn
  // black.
  EXPECT_EQ(headless->presents().back().pixels, 2u);
  EXPECT_EQ(screen->pixel(0, 0).r, 255);
  EXPECT_EQ(screen->pixel(1, 0).r, 0);
  EXPECT_EQ(screen->pixel(2, 0).r, 0);
  EXPECT_EQ(screen->pixel(1, 1).r, 255);

  std::vector<std::optional<std::string>> answers;
  auto prompt = (*window)->open_prompt("Name", "", [&](std::optional<std::string> a) { answers.push_back(a); });
  EXPECT_EQ(headless->prompt_caption(), "Name");
  // Answering delivers "abc" once; resetting the handle after that adds no second answer.
  headless->answer_prompt("abc");
  prompt.reset();
  auto second = (*window)->open_prompt("Again", "", [&](std::optional<std::string> a) { answers.push_back(a); });
  second.reset();  // dropping the handle answers none
  EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{"abc", std::nullopt}));
  // Multi-byte UTF-8 text comes back byte for byte.
  headless->set_clipboard("gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
  EXPECT_EQ((*window)->read_clipboard_text(), "gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
}

// The handler goes only after the call that closed its window has returned.
TEST(HeadlessShell, AHandlerMayCloseItsWindowFromItsOwnCallback) {
  struct Closer final : ShellHandler {
    std::shared_ptr<ShellWindow> window;
    int* ticks;
    Closer(std::shared_ptr<ShellWindow> w, int* ticks) : window(std::move(w)), ticks(ticks) {}
    std::expected<void, std::string> on_frame() override { return {}; }
    void on_expose(const PixelRect&) override {}
    std::expected<void, std::string> on_resize(const WindowInfo&) override { return {}; }
    EventAnswer on_event(const ShellEvent&) override { return EventAnswer::captured; }
    void on_timer(TimerId) override {
      ++*ticks;
      window->close();
      ++*ticks;  // still alive here
    }
  };
  int ticks = 0;
  headless::HeadlessShell shell;
  std::weak_ptr<ShellWindow> weak;
  {
    auto window = shell.open_child({}, {"x", 10, 10}, [&](std::shared_ptr<ShellWindow> w) {
      (void)w->start_timer(std::chrono::milliseconds(16));
      return std::expected<std::unique_ptr<ShellHandler>, std::string>(std::make_unique<Closer>(w, &ticks));
    });
    weak = *window;
  }
  shell.last_window()->advance(100);
  // Two increments from one timer call: the handler ran on after the close, and the closed window
  // fired no further timers.
  EXPECT_EQ(ticks, 2);
  // With the test's own shared_ptr gone, closing released the window.
  EXPECT_TRUE(weak.expired());
}

TEST(HeadlessShell, ABuilderErrorFailsTheOpen) {
  headless::HeadlessShell shell;
  auto window = shell.open_child({}, {"x", 10, 10}, [](std::shared_ptr<ShellWindow>) {
    return std::expected<std::unique_ptr<ShellHandler>, std::string>(std::unexpected("no editor"));
  });
  ASSERT_FALSE(window);
  EXPECT_NE(window.error().find("no editor"), std::string::npos);
  // A zero or NaN width fails the open even with an empty builder.
  EXPECT_FALSE(shell.open_child({}, {"x", 0, 10}, {}));
  EXPECT_FALSE(shell.open_child({}, {"x", NAN, 10}, {}));
}

}  // namespace
}  // namespace mosswork
