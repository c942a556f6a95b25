#include "product/plugin/description.h"

#include "mosswork/stand_in_view.h"
#include "product/params/param_table.h"
#include "product/plugin/engine_adapter.h"
#include "product/presets/factory.h"

namespace korvo {
namespace {

constexpr const char* FEATURES[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_SYNTHESIZER,
                                    CLAP_PLUGIN_FEATURE_STEREO, nullptr};

mosswork::EditorState build_editor(std::unique_ptr<mosswork::GuiBridge> bridge) {
  using namespace mosswork;
  Faceplate faceplate{1060.0f, 586.0f,
                      {PageGroup{"main", std::vector<SkinFrame>(3), DesignRect{10.0f, 88.0f, 1040.0f, 488.0f}}}};
  return EditorState(param_table(), std::move(faceplate), std::move(bridge));
}

}  // namespace

constinit const mosswork::ProductDescription product{
    .descriptor = {CLAP_VERSION_INIT, "labs.tarvik.korvo7b", "korvo-7b", "Tarvik Labs", "", "", "", "0.1.4", "",
                   FEATURES},
    .params = &param_table,
    .build_engine = &build_engine,
    // The rates the engine is built for.
    .min_sample_rate = 1000.0,
    .max_sample_rate = 768000.0,
    .build_editor = &build_editor,
    // A stand-in view until the editor framework draws the faceplate.
    .make_editor_view = &mosswork::make_stand_in_view,
    .factory_presets = &factory_presets,
};

}  // namespace korvo
