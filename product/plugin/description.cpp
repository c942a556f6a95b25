/*
 * Fills in the description the CLAP glue reads for the plug-in: its descriptor and feature list,
 * the parameter table, the engine and editor builders, the accepted sample-rate range, the factory
 * presets and the editor services to install.
 */
#include "product/plugin/description.h"

#include "mosswork/browser/preset_browser.h"
#include "mosswork/editor/hosted_editor.h"
#include "mosswork/overlays/dropdown.h"
#include "mosswork/preset_actions/install.h"
#include "product/editor/build_editor.h"
#include "product/params/param_table.h"
#include "product/plugin/engine_adapter.h"
#include "product/presets/factory.h"

namespace korvo {
namespace {

// CLAP reads the feature list up to a null pointer, so the trailing nullptr ends the list.
constexpr const char* FEATURES[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_SYNTHESIZER,
                                    CLAP_PLUGIN_FEATURE_STEREO, nullptr};

// Adapts build_editor to the plain function pointer the description holds.
mosswork::EditorState build_product_editor(std::unique_ptr<mosswork::GuiBridge> bridge) {
  return build_editor(std::move(bridge));
}

// The framework's editor services korvo-7b's editor uses.
constexpr mosswork::EditorService EDITOR_SERVICES[] = {
    &mosswork::install_preset_actions,
    &mosswork::install_preset_browser,
    &mosswork::install_dropdown_list,
};

}  // namespace

// constinit makes this object constant-initialised, so the glue can read it before any dynamic
// initialisation runs.
constinit const mosswork::ProductDescription product{
    .descriptor = {CLAP_VERSION_INIT, "labs.tarvik.korvo7b", "korvo-7b", "Tarvik Labs", "", "", "", "0.1.4", "",
                   FEATURES},
    .params = &param_table,
    .build_engine = &build_engine,
    // The rates the engine is built for.
    .min_sample_rate = 1000.0,
    .max_sample_rate = 768000.0,
    .build_editor = &build_product_editor,
    .make_editor_view = &mosswork::open_hosted_editor,
    .factory_presets = &factory_presets,
    .editor_services = EDITOR_SERVICES,
};

}  // namespace korvo
