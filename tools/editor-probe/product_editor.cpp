/*
 * Assembles a ProbeEditor from the product's own faceplate, parameter table and editor over a
 * fresh bridge, which starts from the table's default values; the product editor takes the gui
 * end, and link wraps the audio end.
 */
#include "product_editor.h"

#include "product/editor/build_editor.h"
#include "product/faceplate/faceplate.h"
#include "product/params/param_table.h"
#include "product/plugin/engine_adapter.h"

namespace mosswork::probe {

std::unique_ptr<ProbeEditor> build_product_probe_editor(bool with_engine) {
  auto editor = std::make_unique<ProbeEditor>();
  editor->faceplate = std::make_unique<ProbeFaceplate>();
  editor->faceplate->faceplate = korvo::product_faceplate();
  const auto table = korvo::param_table();
  editor->table.assign(table.begin(), table.end());
  BridgeEndpoints ends = new_bridge(Model::default_values(table), table.size(), 1024, 0);
  editor->state = make_shared_cell<EditorState>(korvo::build_editor(std::move(ends.gui)));
  editor->link = std::make_unique<Link>(new_link(std::move(ends.audio)));
  // Without with_engine, engine stays null.
  if (with_engine) editor->engine = korvo::build_engine(48000.0f);
  return editor;
}

}  // namespace mosswork::probe
