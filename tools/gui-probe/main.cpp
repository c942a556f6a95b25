// gui-probe: shows the GUI runtime without a host. Builds a test faceplate from a short
// description (every widget kind by default), opens it in an editor window on the headless
// shell, plays a timed input script, and writes PNG snapshots, the damage of every frame and
// the control-event transcript.
//
//   gui-probe --out DIR [--faceplate FILE] [--script FILE] [--zoom Z] [--scale S]
//
// Without a script it feeds the meters and takes one snapshot, "faceplate".

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "description.h"
#include "probe_faceplate.h"
#include "probe_run.h"
#include "script.h"
#include "text_lines.h"

namespace {

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int usage(const char* why) {
  std::fprintf(stderr, "gui-probe: %s\nusage: gui-probe --out DIR [--faceplate FILE] [--script FILE] [--zoom Z] [--scale S]\n", why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mosswork::probe;
  std::string out, faceplate_path, script_path;
  RunOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage(("missing value after " + arg).c_str());
    const std::string value = argv[++i];
    if (arg == "--out") out = value;
    else if (arg == "--faceplate") faceplate_path = value;
    else if (arg == "--script") script_path = value;
    else if (arg == "--zoom" || arg == "--scale") {
      const auto v = parse_double(value);
      if (!v || !(*v >= 0.25 && *v <= 4.0)) return usage("zoom and scale are 0.25 to 4");
      if (arg == "--zoom")
        options.zoom = static_cast<float>(*v);
      else
        options.system_scale = *v;
    } else return usage(("unknown option " + arg).c_str());
  }
  if (out.empty()) return usage("--out is required");
  std::string description_text(every_widget_description());
  if (!faceplate_path.empty()) {
    auto text = read_file(faceplate_path);
    if (!text) return usage(("cannot read " + faceplate_path).c_str());
    description_text = *text;
  }
  // By default the meters show a signal and the label a version.
  std::string script_text = "0 meter m_out 0.5 0.25\n0 meter m_in 1 0.05\n0 label v0.1.4\n40 snapshot faceplate\n";
  if (!script_path.empty()) {
    auto text = read_file(script_path);
    if (!text) return usage(("cannot read " + script_path).c_str());
    script_text = *text;
  }
  auto description = parse_description(description_text);
  if (!description) return usage(("faceplate: " + description.error()).c_str());
  auto faceplate = build_faceplate(*description);
  if (!faceplate) return usage(("faceplate: " + faceplate.error()).c_str());
  auto steps = parse_script(script_text);
  if (!steps) return usage(("script: " + steps.error()).c_str());
  auto result = run_script(**faceplate, *steps, options);
  if (!result) {
    std::fprintf(stderr, "gui-probe: %s\n", result.error().c_str());
    return 1;
  }
  if (auto written = write_result(*result, out); !written) {
    std::fprintf(stderr, "gui-probe: %s\n", written.error().c_str());
    return 1;
  }
  std::printf("%zu snapshots, %zu frames, %zu control events written to %s\n", result->snapshots.size(),
              result->damage.size(), result->transcript.size(), out.c_str());
  return 0;
}
