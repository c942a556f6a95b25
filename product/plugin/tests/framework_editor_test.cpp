// The editor framework inside the plug-in: a window showing a faceplate of bound
// controls turns a drag into the host's gesture, undo comes back as one more
// gesture, and a faceplate whose bindings do not fit leaves the plug-in working
// while its window refuses to open with the reason.

#include <gtest/gtest.h>

#include "mosswork-clap/entry.h"
#include "mosswork-clap/plugin.h"
#include "mosswork-host-native/headless/headless_shell.h"
#include "mosswork/bindings/command_bindings.h"
#include "mosswork/bindings/param_bindings.h"
#include "mosswork/editor/hosted_editor.h"
#include "product/params/param_table.h"
#include "product/plugin/description.h"
#include "product/plugin/engine_adapter.h"
#include "product/plugin/testing/recording_host.h"

namespace mosswork {
namespace {

using korvo::testing::OutputRecord;
using korvo::testing::RecordingHost;

// The index of the parameter the single knob is bound to; tests read it back through the params
// extension.
constexpr std::uint32_t knob_param = 4;
constexpr const char* features[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, nullptr};

// A faceplate of 1060 by 586 design units holding one control of the given kind, placed at (100,
// 100) and 60 units square. The kind decides whether the knob binding fits.
Faceplate one_knob(ControlKindCode kind) {
  Control knob;
  knob.kind.code = kind;
  knob.identifier = "cutoff_l1";
  knob.rect = {100, 100, 60, 60};
  return Faceplate{1060.0f, 586.0f, {}, {knob}};
}

// Binds ParamKnob to parameter 4 over a knob-kind control, so the binding matches the control.
EditorState knob_editor(std::unique_ptr<GuiBridge> bridge) {
  Bindings bindings;
  bindings.push_back(std::make_unique<ParamKnob>(knob_param));
  return EditorState::build_or_keep_fault(korvo::param_table(), one_knob(ControlKindCode::knob), std::move(bindings),
                                          std::move(bridge));
}

// A knob binding on a fader: a broken description.
EditorState broken_editor(std::unique_ptr<GuiBridge> bridge) {
  Bindings bindings;
  bindings.push_back(std::make_unique<ParamKnob>(knob_param));
  // The same binding over a fader. The test below expects this mismatch to be reported when the
  // window opens, with the plug-in still working.
  return EditorState::build_or_keep_fault(korvo::param_table(), one_knob(ControlKindCode::fader), std::move(bindings),
                                          std::move(bridge));
}

// The test plug-in: korvo-7b's parameters and engine under an editor of its own.
constexpr ProductDescription described(EditorState (*build_editor)(std::unique_ptr<GuiBridge>)) {
  // The parameters, engine and sample-rate range are shared by both test products; only the
  // descriptor's own id and name and the editor builder matter here.
  return ProductDescription{
      .descriptor = {CLAP_VERSION_INIT, "labs.tarvik.editor-test", "editor-test", "Tarvik Labs", "", "", "", "0.0.1",
                     "", features},
      .params = &korvo::param_table,
      .build_engine = &korvo::build_engine,
      .min_sample_rate = 1000.0,
      .max_sample_rate = 768000.0,
      .build_editor = build_editor,
      .make_editor_view = &open_hosted_editor,
  };
}

// Both descriptions have static storage because ProductEntry takes them as template arguments by
// reference.
constinit const ProductDescription knob_product = described(&knob_editor);
constinit const ProductDescription broken_product = described(&broken_editor);

template <const ProductDescription& product>
struct Opened {
  RecordingHost host;
  const clap_plugin_t* plugin = nullptr;
  const clap_plugin_gui_t* gui = nullptr;
  const clap_plugin_params_t* params = nullptr;
  std::shared_ptr<headless::HeadlessWindow> window;

  Opened() {
    const clap_plugin_entry_t& entry = ProductEntry<product>::entry;
    EXPECT_TRUE(entry.init(""));
    const auto* factory = static_cast<const clap_plugin_factory_t*>(entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    plugin = factory->create_plugin(factory, &host.host, product.descriptor.id);
    EXPECT_TRUE(plugin->init(plugin));
    gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    // Installed before gui->create, so the editor's windows open in the headless shell. Recording
    // keeps the last window it opened so the test can feed it input.
    main_thread_state(plugin)->window_shell = [this](std::optional<double> scale) -> std::unique_ptr<WindowShell> {
      struct Recording final : WindowShell {
        headless::HeadlessShell shell;
        std::shared_ptr<headless::HeadlessWindow>* last;
        Recording(double s, std::shared_ptr<headless::HeadlessWindow>* l) : shell(s), last(l) {}
        std::expected<std::shared_ptr<ShellWindow>, std::string> open_child(NativeHandle parent,
                                                                           const OpenOptions& options,
                                                                           const WindowBuilder& builder) override {
          auto opened = shell.open_child(parent, options, builder);
          *last = shell.last_window();
          return opened;
        }
      };
      // Without a host scale, the scale is 1.
      return std::make_unique<Recording>(scale.value_or(1.0), &window);
    };
    EXPECT_TRUE(gui->create(plugin, CLAP_WINDOW_API_WIN32, false));
  }
  // The plug-in is destroyed before the entry is deinitialised.
  ~Opened() {
    plugin->destroy(plugin);
    ProductEntry<product>::entry.deinit();
  }
  bool open() {
    // Any non-null handle opens a headless window.
    clap_window_t parent{CLAP_WINDOW_API_WIN32, {reinterpret_cast<void*>(std::uintptr_t{0x1234})}};
    return gui->set_parent(plugin, &parent);
  }
  // The events a host's flush collects now.
  std::vector<std::uint16_t> flushed_types(std::vector<double>* values = nullptr) {
    // Flushing with no input events collects only what the editor queued. When values is given, it
    // receives each PARAM_VALUE's value in order.
    OutputRecord out;
    params->flush(plugin, nullptr, &out.list);
    std::vector<std::uint16_t> types;
    for (std::size_t i = 0; i < out.events.size(); ++i) {
      types.push_back(out.at(i).type);
      if (values != nullptr && out.at(i).type == CLAP_EVENT_PARAM_VALUE)
        values->push_back(reinterpret_cast<const clap_event_param_value_t&>(out.at(i)).value);
    }
    return types;
  }
};

TEST(FrameworkEditor, AKnobDragIsOneHostGestureAndUndoIsAnotherThatRestoresTheValue) {
  Opened<knob_product> opened;
  ASSERT_TRUE(opened.open());
  ASSERT_NE(opened.window, nullptr);
  double before = 0.0;
  ASSERT_TRUE(opened.params->get_value(opened.plugin, knob_param, &before));
  // The pointer starts at (130, 130), inside the knob's 100..160 rect, then drags up 8 units per
  // step, 40 units in all.
  opened.window->feed(shell::PointerMoved{{130, 130}, {}});
  opened.window->feed(shell::ButtonPressed{});
  for (int step = 1; step <= 5; ++step) opened.window->feed(shell::PointerMoved{{130, 130.0 - 8 * step}, {}});
  opened.window->feed(shell::ButtonReleased{});
  std::vector<double> values;
  const auto types = opened.flushed_types(&values);
  ASSERT_GE(types.size(), 3u);
  EXPECT_EQ(types.front(), CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(types.back(), CLAP_EVENT_PARAM_GESTURE_END);
  // Every event between begin and end is a value, so there are as many values as events minus the
  // two gesture ends.
  EXPECT_EQ(values.size(), types.size() - 2);
  double after = 0.0;
  ASSERT_TRUE(opened.params->get_value(opened.plugin, knob_param, &after));
  EXPECT_NE(after, before);
  // The last value sent equals what the plug-in now reports.
  EXPECT_EQ(values.back(), after);

  {
    // The borrow is scoped so that the editor is released before the next flush.
    auto editor = main_thread_state(opened.plugin)->editor->try_borrow();
    ASSERT_TRUE(editor);
    ASSERT_TRUE((*editor)->undo());
  }
  values.clear();
  const auto undo_types = opened.flushed_types(&values);
  // Undo sends exactly one value, wrapped in its own begin and end.
  EXPECT_EQ(undo_types, (std::vector<std::uint16_t>{CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE,
                                                    CLAP_EVENT_PARAM_GESTURE_END}));
  double undone = 0.0;
  ASSERT_TRUE(opened.params->get_value(opened.plugin, knob_param, &undone));
  EXPECT_EQ(undone, before);
}

TEST(FrameworkEditor, TheGlueInstallsNoEditorServiceTheDescriptionDoesNotName) {
  Opened<knob_product> opened;
  auto editor = main_thread_state(opened.plugin)->editor->try_borrow();
  ASSERT_TRUE(editor);
  const CommandTargets& targets = (*editor)->targets;
  // The test description names no preset, browser or dropdown services, so none of these targets
  // may be set.
  EXPECT_FALSE(targets.step || targets.save || targets.save_as || targets.init || targets.random ||
               targets.import_text || targets.open_browser || targets.open_dropdown);
  EXPECT_EQ((*editor)->product->name, std::string("editor-test"));  // the product is still the description's
}

TEST(FrameworkEditor, BrokenBindingsLeaveThePluginWorkingAndTheWindowRefusesWithTheReason) {
  ::testing::internal::CaptureStderr();
  Opened<broken_product> opened;
  // The plug-in itself was made, but set_parent fails, and the reason goes to stderr and to the
  // host log.
  EXPECT_FALSE(opened.open());
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("control \"fader.cutoff_l1\" is a fader but is bound with ParamKnob, which drives knobs. Use "
                      "the fader's own binding"),
            std::string::npos)
      << said;
  EXPECT_FALSE(opened.host.log_texts.empty());
  double value = 0.0;
  // Parameters still answer, so the engine side is unaffected by the broken editor.
  EXPECT_TRUE(opened.params->get_value(opened.plugin, knob_param, &value));
}

}  // namespace
}  // namespace mosswork
