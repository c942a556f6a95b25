// The overlays in a real Win32 editor window, driven through the system's input queue:
// a Save As dialog answered through the native prompt, and a dropdown chosen with the
// pointer.

#include <windows.h>

#include <chrono>
#include <cmath>

#include "mosswork-host-native/editor_window.h"
#include "mosswork-host-native/testing/win32_fixtures.h"
#include "mosswork-host-native/win32/shell.h"
#include "mosswork/bindings/command_bindings.h"
#include "mosswork/editor/hosted_editor.h"
#include "mosswork/overlays/dropdown.h"
#include "mosswork/overlays/name_folder_dialog.h"
#include "mosswork/widgets/dialog_paint.h"

#include "overlay_rig.h"

namespace mosswork {
namespace {
using namespace testing;
using win32::testing::pump_until;
using win32::testing::send_key;
using win32::testing::send_mouse;
using win32::testing::type_text;

// Opens its parameter's option list when clicked.
class OptionsButton final : public Binding {
 public:
  // A binding that does nothing but queue a dropdown command for its parameter, tagged with the id
  // of the control it was bound to.
  explicit OptionsButton(std::uint32_t param) : param_{param} {}
  void handle_input(const ControlEventKind& event, ModelHandle model) override {
    if (std::holds_alternative<control_event::Click>(event))
      model.queue_command({.code = static_cast<std::uint8_t>(EditorCommand::dropdown), .arg = id_, .param = param_});
  }
  DisplayState display(const Model& model) const override {
    // 20 steps, matching the 20 Shape options.
    return {.value = model.normalized_value(param_), .steps = 20};
  }
  std::span<const std::uint32_t> params() const override { return {&param_, 1}; }
  std::optional<std::string> bind(const Control& control, std::span<const ParamSpec>, const Faceplate&) override {
    // The control id is captured at bind time and sent as the command argument on each click.
    id_ = static_cast<std::uint16_t>(control.id);
    return std::nullopt;
  }

 private:
  std::uint32_t param_;
  std::uint16_t id_ = 0;
};




// The native prompt is detected by keyboard focus landing on a window of the standard "Edit"
// class. The 16-character buffer is enough to hold that name.
bool focus_is_an_edit_field() {
  wchar_t name[16]{};
  const HWND focus = GetFocus();
  return focus != nullptr && GetClassNameW(focus, name, 16) > 0 && std::wstring(name) == L"Edit";
}

// The rig's EditorState is moved into a shared cell that the hosted editor opens on. hosted is
// captured inside the view factory so the tests can count the view's overlays.
struct Win32Overlays : ::testing::Test {
  win32::testing::TopLevelWindow parent{0, 0, 640, 480};
  EditorRig rig = overlay_rig();
  SharedCell<EditorState> state;
  HostedEditor* hosted = nullptr;
  win32::Win32Shell shell;
  std::optional<EditorWindow> window;
  std::vector<std::string> saved;

  void SetUp() override {
    // A dropdown control at (100, 20), 90 by 20, bound to Shape, and a Save As action control at
    // (300, 20), 60 by 20.
    rig.add(make_control(ControlKindCode::dropdown, "shape", {100, 20, 90, 20}), std::make_unique<OptionsButton>(3));
    rig.add(make_control(ControlKindCode::action, "save_as", {300, 20, 60, 20}),
            std::make_unique<PresetCommand>(PresetAction::save_as));
    ASSERT_TRUE(rig.build());
    rig.state->targets.open_dropdown = open_dropdown;
    // The Save As target places a 280 by 130 dialog relative to the origin frame, offering "Init"
    // and one folder. Its save callback records the name and closes the dialog.
    rig.state->targets.save_as = [this](EditorState& s, const SaveAsOrigin& origin) -> std::unique_ptr<Overlay> {
      return open_save_as_dialog(dialog_place(origin.frame, 280, 130, s.design_width(), s.design_height()), "Init",
                                 std::nullopt, {"Pads"}, s.design_width(), s.design_height(),
                                 [this](std::string name, std::optional<std::string>, EditorState&) {
                                   saved.push_back(std::move(name));
                                   return std::expected<Response, std::string>(std::in_place, response::Close{});
                                 });
    };
    state = make_shared_cell<EditorState>(std::move(*rig.state));
    rig.host_lines();
    auto opened = EditorWindow::open(
        shell, {NativeHandle::Kind::win32, reinterpret_cast<std::uintptr_t>(parent.handle())},
        WindowOptions{"overlays", 400, 300, 1.0f, false, true}, [this](const ViewContext& context) {
          auto made = open_hosted_editor(state, context);
          if (made) hosted = static_cast<HostedEditor*>(made->get());
          return made;
        });
    ASSERT_TRUE(opened) << opened.error();
    window.emplace(std::move(*opened));
    window->show();
    // Input is pumped for 100 ms so the window is up before any synthetic input is sent.
    win32::testing::pump_for(std::chrono::milliseconds(100));
  }
  POINT on_screen(float x, float y) const {
    // Design coordinates are floored to client pixels (the window opens at scale 1.0) and then
    // converted to screen coordinates for send_mouse.
    POINT p{static_cast<LONG>(std::floor(x)), static_cast<LONG>(std::floor(y))};
    ClientToScreen(reinterpret_cast<HWND>(window->native_handle().value), &p);
    return p;
  }
  void click(float x, float y) {
    // A move is sent before the button press so the editor sees the pointer over the target first,
    // as it would with a real mouse.
    send_mouse(on_screen(x, y), 0);
    send_mouse(on_screen(x, y), MOUSEEVENTF_LEFTDOWN);
    send_mouse(on_screen(x, y), MOUSEEVENTF_LEFTUP);
  }
};

TEST_F(Win32Overlays, ASaveAsDialogIsAnsweredThroughTheNativePrompt) {
  // (330, 30) is the centre of the Save As control. The prompt opens on the overlay's first tick
  // and takes focus, the typed text goes into the native edit field, and Enter commits it. The "é"
  // reaches the save callback encoded as UTF-8.
  click(330, 30);
  ASSERT_TRUE(pump_until([&] { return hosted->view().overlay_count() == 1; }));
  ASSERT_TRUE(pump_until(focus_is_an_edit_field));  // the prompt opened on the first tick
  type_text(L"Warm Pad \u00e9");
  send_key(VK_RETURN);
  ASSERT_TRUE(pump_until([&] { return !saved.empty(); }));
  EXPECT_EQ(saved, std::vector<std::string>{"Warm Pad \xc3\xa9"});
  EXPECT_TRUE(pump_until([&] { return hosted->view().overlay_count() == 0; }));
}

TEST_F(Win32Overlays, ADropdownIsChosenWithThePointer) {
  // (140, 30) is the centre of the dropdown control. The list opens 2 below the control's bottom
  // edge at 40, so option 3's centre is 42 + 3 + 3 × 18 + 9 = 108.
  click(140, 30);
  ASSERT_TRUE(pump_until([&] { return hosted->view().overlay_count() == 1; }));
  click(130, 42 + 3 + 18 * 3 + 9);
  ASSERT_TRUE(pump_until([&] { return hosted->view().overlay_count() == 0; }));
  EXPECT_EQ(rig.host_lines(), (std::vector<std::string>{"begin 3", "value 3 3.000000", "end 3"}));
}

}  // namespace
}  // namespace mosswork
