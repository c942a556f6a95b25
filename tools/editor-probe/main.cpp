// editor-probe: the editor framework without a host. Builds an editor from a small
// description (parameters, faceplate, bindings), opens it in a window on the headless
// shell with the real bridge behind it, plays a timed script, prints the trace (edit
// messages, settings, status, overlays, tooltip, presented rectangles, saved keys) and
// writes the requested snapshots as PNG files.
//
//   editor-probe --editor FILE|--product [--engine] --script FILE [--out DIR] [--zoom Z]
//
// --product plays the script against korvo-7b's own editor; --engine puts the
// synthesizer behind it, so notes sound and meters and scopes show real telemetry.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "editor_run.h"
#include "product_editor.h"
#include "raster/png.h"

namespace {

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int usage() {
  std::fputs("usage: editor-probe --editor FILE|--product [--engine] --script FILE [--out DIR] [--zoom Z]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mosswork::probe;
  std::string editor_path, script_path, out = ".";
  float zoom = 1.0f;
  bool product = false, engine = false;
  for (int i = 1; i < argc; i += 2) {
    if (std::string(argv[i]) == "--product" || std::string(argv[i]) == "--engine") {
      (std::string(argv[i]) == "--product" ? product : engine) = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) return usage();
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--editor") editor_path = value;
    else if (flag == "--script") script_path = value;
    else if (flag == "--out") out = value;
    else if (flag == "--zoom") zoom = std::stof(value);
    else return usage();
  }
  if ((editor_path.empty() && !product) || script_path.empty()) return usage();
  const auto editor_text = product ? std::optional<std::string>("") : read_file(editor_path);
  const auto script_text = read_file(script_path);
  if (!editor_text || !script_text) {
    std::fputs("editor-probe: cannot read the editor or the script\n", stderr);
    return 1;
  }
  auto editor = product ? std::expected<std::unique_ptr<ProbeEditor>, std::string>(build_product_probe_editor(engine))
                        : build_probe_editor(*editor_text);
  if (!editor) {
    std::fprintf(stderr, "editor-probe: %s\n", editor.error().c_str());
    return 1;
  }
  auto steps = parse_editor_script(*script_text);
  if (!steps) {
    std::fprintf(stderr, "editor-probe: %s\n", steps.error().c_str());
    return 1;
  }
  auto result = run_editor_script(**editor, *steps, zoom);
  if (!result) {
    std::fprintf(stderr, "editor-probe: %s\n", result.error().c_str());
    return 1;
  }
  for (const std::string& line : result->trace) std::printf("%s\n", line.c_str());
  std::filesystem::create_directories(out);
  for (const auto& [name, pixmap] : result->snapshots) {
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name.starts_with('.')) {
      std::fprintf(stderr, "editor-probe: a snapshot name is a plain file name: %s\n", name.c_str());
      return 1;
    }
    auto png = mosswork::raster::encode_png(pixmap.as_ref());
    if (!png) return 1;
    std::ofstream(std::filesystem::path(out) / (name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  }
  return 0;
}
