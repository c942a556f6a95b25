/*
 * Tests EditorView against FakeGui and RecordingFrame. FakeGui is a clap.gui table of lambdas that
 * log each call as a string. RecordingFrame is a host frame that logs resize requests and hands
 * them back to the view's onSize. Each test drives VST3 methods and then compares the log in
 * order, checking both which CLAP calls were made and their sequence.
 */
#include "clap-vst3/view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mosswork::vst3 {
namespace {

using ::testing::ElementsAre;

// A clap.gui that records its calls; sizes snap to multiples of 100 × 50.
struct FakeGui {
  std::vector<std::string> calls;
  double scale = 1.0;
  clap_plugin_t plugin{};
  clap_plugin_gui_t gui{};

  // Every lambda finds its FakeGui through plugin_data, which the constructor points at this
  // object.
  static FakeGui& of(const clap_plugin_t* p) { return *static_cast<FakeGui*>(p->plugin_data); }

  FakeGui() {
    plugin.plugin_data = this;
    gui.is_api_supported = [](const clap_plugin_t*, const char*, bool) { return true; };
    gui.create = [](const clap_plugin_t* p, const char* api, bool floating) {
      of(p).calls.push_back(std::string("create ") + api + (floating ? " floating" : ""));
      return true;
    };
    gui.destroy = [](const clap_plugin_t* p) { of(p).calls.push_back("destroy"); };
    gui.set_scale = [](const clap_plugin_t* p, double s) {
      // to_string gives 2.000000 for 2.0, and its first four characters make the logged text 2.00.
      of(p).calls.push_back("scale " + std::to_string(s).substr(0, 4));
      of(p).scale = s;
      return true;
    };
    // Answers 1000 × 500 times the current scale, so after set_scale(2) it reports 2000 × 1000.
    gui.get_size = [](const clap_plugin_t* p, std::uint32_t* w, std::uint32_t* h) {
      *w = static_cast<std::uint32_t>(1000 * of(p).scale);
      *h = static_cast<std::uint32_t>(500 * of(p).scale);
      return true;
    };
    gui.can_resize = [](const clap_plugin_t*) { return true; };
    // Width rounds down to a multiple of 100, and height becomes half of it whatever was asked:
    // 1234 × 999 becomes 1200 × 600.
    gui.adjust_size = [](const clap_plugin_t*, std::uint32_t* w, std::uint32_t* h) {
      *w = *w / 100 * 100;
      *h = *w / 2;
      return true;
    };
    gui.set_size = [](const clap_plugin_t* p, std::uint32_t w, std::uint32_t h) {
      of(p).calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
      return true;
    };
    gui.set_parent = [](const clap_plugin_t* p, const clap_window_t* window) {
      of(p).calls.push_back(std::string("parent ") + window->api);
      return window->win32 != nullptr;
    };
    gui.show = [](const clap_plugin_t* p) {
      of(p).calls.push_back("show");
      return true;
    };
  }
};

struct RecordingFrame final : IPlugFrame {
  std::vector<ViewRect> resizes;
  // addRef and release do no counting, because the frame lives in the fixture and is never deleted
  // through them.
  tresult KORVO_VST3_API queryInterface(const TUID, void**) override { return kNoInterface; }
  uint32 KORVO_VST3_API addRef() override { return 1; }
  uint32 KORVO_VST3_API release() override { return 1; }
  tresult KORVO_VST3_API resizeView(IPlugView* view, ViewRect* r) override {
    resizes.push_back(*r);
    // Forwarding to onSize acts like a host that applies the size at once, so each resize also
    // shows up as a logged size call.
    return view->onSize(r);
  }
};

struct ViewFixture : ::testing::Test {
  FakeGui fake;
  // The view starts with one reference, and the fixture's destructor drops it, which deletes the
  // view.
  EditorView* view = new EditorView(&fake.plugin, &fake.gui);
  RecordingFrame frame;
  int parent_window = 0;
  ~ViewFixture() override { view->release(); }
};

TEST_F(ViewFixture, AttachesToHwndParentsOnlyAndTearsDownOnRemoved) {
  EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported("NSView"), kResultFalse);
  // The refused platform type returns before any CLAP call, so the log later starts with create.
  EXPECT_EQ(view->attached(&parent_window, "NSView"), kResultFalse);
  ASSERT_EQ(view->attached(&parent_window, "HWND"), kResultOk);
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_THAT(fake.calls, ElementsAre("create win32", "parent win32", "show", "destroy"));
}

TEST_F(ViewFixture, AFailedOpenLeavesNothingCreated) {
  EXPECT_EQ(view->attached(nullptr, "HWND"), kResultFalse);
  FakeGui refusing;
  // This set_parent refuses without logging, so the log holds only create and the destroy that
  // attached issues on failure.
  refusing.gui.set_parent = [](const clap_plugin_t*, const clap_window_t*) { return false; };
  EditorView* other = new EditorView(&refusing.plugin, &refusing.gui);
  EXPECT_EQ(other->attached(&parent_window, "HWND"), kResultFalse);
  EXPECT_THAT(refusing.calls, ElementsAre("create win32", "destroy"));
  other->release();
}

TEST_F(ViewFixture, SizesFollowThePlugInsSizeRules) {
  ViewRect size{};
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.right, 1000);
  EXPECT_EQ(size.bottom, 500);
  ViewRect wanted{10, 20, 10 + 1234, 20 + 999};
  ASSERT_EQ(view->checkSizeConstraint(&wanted), kResultTrue);
  EXPECT_EQ(wanted.right - wanted.left, 1200);
  EXPECT_EQ(wanted.bottom - wanted.top, 600);
  EXPECT_EQ(view->canResize(), kResultTrue);
  ASSERT_EQ(view->onSize(&wanted), kResultOk);
  EXPECT_THAT(fake.calls, ElementsAre("size 1200x600"));
}

TEST_F(ViewFixture, ContentScaleIsTheClapScaleAndAnOpenEditorFollowsIt) {
  view->setFrame(&frame);
  ASSERT_EQ(view->attached(&parent_window, "HWND"), kResultOk);
  fake.calls.clear();
  ASSERT_EQ(view->setContentScaleFactor(2.0f), kResultOk);
  // Setting the scale makes the attached view fetch the new 2000 × 1000 size and pass it to the
  // frame, whose onSize call logs it.
  EXPECT_THAT(fake.calls, ElementsAre("scale 2.00", "size 2000x1000"));
  ASSERT_EQ(frame.resizes.size(), 1u);
  EXPECT_EQ(frame.resizes[0].right, 2000);

  EXPECT_TRUE(view->request_resize(1500, 750));  // the plug-in's own request
  EXPECT_EQ(frame.resizes.back().bottom, 750);
  view->detach_plugin();
  EXPECT_EQ(fake.calls.back(), "destroy");
  ViewRect size{};
  EXPECT_EQ(view->getSize(&size), kResultFalse);  // the plug-in is gone: nothing reaches it
}

}  // namespace
}  // namespace mosswork::vst3
