// korvo-render: plays a note script through a CLAP plug-in, headless and on one thread,
// writes a stereo 32-bit float WAV file and prints the realtime factor.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "preset_source.h"
#include "render.h"

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>

#include "support/utf8.h"
#endif

namespace {

using namespace korvo::render;

// Printed with every usage error and at the head of --help.
constexpr const char* usage_text =
    "usage: korvo-render --plugin <module.clap> --script <file> --out <file.wav>\n"
    "                    [--preset <name|file>] [--rate <hz>] [--block <frames>] [--state <file>]\n"
    "                    [--tail <seconds>]\n"
    "       korvo-render --plugin <module.clap> --preset <name|file> --out <file.wav> [options]\n";

constexpr const char* help_text =
    "\n"
    "Plays a note script through a CLAP plug-in and writes what it renders to a WAV file:\n"
    "stereo, 32-bit float samples (IEEE, little-endian). Prints the realtime factor: seconds\n"
    "of audio rendered per second of CPU time of the render (the plug-in's process calls and\n"
    "writing the file, on one thread), and per second of wall time inside the process calls.\n"
    "\n"
    "  --plugin <path>    the .clap module (its first plug-in is used)\n"
    "  --script <path>    the note script (format below)\n"
    "  --preset <name>    a built-in preset by name (\"Sync Lead\") or a .preset file, loaded\n"
    "                     at the first frame; without --script a short phrase in the\n"
    "                     preset's register plays\n"
    "  --out <path>       the WAV file to write (replaced if it exists)\n"
    "  --rate <hz>        sample rate, default 48000\n"
    "  --block <frames>   frames per process call, 1 to 8192, default 512\n"
    "  --state <path>     a state the plug-in saved (e.g. with clap-host's save command),\n"
    "                     loaded before playing\n"
    "  --tail <seconds>   how long to go on after the last event, default 2\n"
    "\n"
    "Note script: one command per line; '#' starts a comment; blank lines are ignored.\n"
    "  tempo <bpm>                            10 to 1000, at most once; default 120\n"
    "  note <time> <key> <velocity> <length>  key 0-127 (60 = middle C), velocity 0-1\n"
    "  param <time> <index> <value>           the plug-in's parameter at that index (0-based)\n"
    "                                         takes a plain value within its range\n"
    "  wheel <time> <amount>                  the modulation wheel, amount 0-1\n"
    "  pressure <time> <amount>               channel pressure (aftertouch), amount 0-1\n"
    "Times and lengths are beats at the tempo (\"4\", \"4b\") or seconds with an s (\"1.5s\").\n"
    "Events at one frame come as parameter changes, wheel and pressure, then releases, then\n"
    "starts; a release ends its key, so notes on one key should not overlap. Lines are at most 1000 bytes, a\n"
    "script at most 100000 notes and changes. The render lasts until the last note ends or\n"
    "parameter changes, plus the tail; at most one hour. The transport plays from beat 0 in\n"
    "4/4 at the tempo. Example:\n"
    "  tempo 96\n"
    "  note 0 60 0.8 1      # middle C, one beat\n"
    "  note 1 64 0.7 0.5s   # E above it, half a second\n"
    "  param 2 4 0.5        # parameter 4 to 0.5 at beat 2\n";

// Exits with status 2 for a usage error; main returns 1 when a preset lookup or the render fails.
int usage_error(const std::string& message) {
  std::fprintf(stderr, "korvo-render: %s\n%s(korvo-render --help describes the options and the script)\n",
               message.c_str(), usage_text);
  return 2;
}

// The whole text must parse: "48k", "1.0" for a whole-number type and a leading '+' are all
// refused. For a floating-point value, std::from_chars also accepts "inf" and "nan", which the
// --tail check filters out.
template <typename Number>
bool parse_whole(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Both forms keep the program name at index 0, which main's option loop skips.
std::vector<std::string> utf8_arguments(int argc, char** argv) {
#if defined(_WIN32)
  // The narrow arguments are in the ANSI code page: take the wide command line instead.
  (void)argc;
  (void)argv;
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // With no arguments, main finds none of the required options and reports them as missing.
  if (wide == nullptr) return args;
  for (int i = 0; i < count; ++i) {
    const std::u16string_view arg(reinterpret_cast<const char16_t*>(wide[i]));
    args.push_back(mosswork::utf8::from_utf16(arg));
  }
  // The array from CommandLineToArgvW is one LocalAlloc block, released once every argument has
  // been copied.
  LocalFree(wide);
  return args;
#else
  return std::vector<std::string>(argv, argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = utf8_arguments(argc, argv);
  RenderOptions options;
  bool have_plugin = false, have_script = false, have_out = false;
  std::optional<std::string> preset_name;
  // Options are read in order, and an error returns at once, so a later --help is never reached.
  // Repeating an option keeps its last value.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--help" || option == "-h") {
      std::printf("%s%s", usage_text, help_text);
      return 0;
    }
    if (!option.starts_with("--")) return usage_error("unexpected argument '" + option + "'");
    // Every option apart from --help takes the next argument as its value, even one that starts
    // with "--": "--out --rate" writes to a file named --rate.
    if (i + 1 >= args.size()) return usage_error(option + " needs a value");
    const std::string& value = args[++i];
    if (option == "--plugin") {
      options.plugin_path = value;
      have_plugin = true;
    } else if (option == "--script") {
      options.script_path = value;
      have_script = true;
    } else if (option == "--out") {
      options.out_path = value;
      have_out = true;
    } else if (option == "--preset") {
      preset_name = value;
    } else if (option == "--state") {
      options.state_path = value;
    } else if (option == "--rate") {
      if (!parse_whole(value, options.sample_rate) || options.sample_rate < 1000 || options.sample_rate > 1000000) {
        return usage_error("--rate takes a whole number of hertz from 1000 to 1000000, not '" + value + "'");
      }
    } else if (option == "--block") {
      if (!parse_whole(value, options.block_frames) || options.block_frames < 1 ||
          options.block_frames > MAX_BLOCK_FRAMES) {
        return usage_error("--block takes a whole number of frames from 1 to " + std::to_string(MAX_BLOCK_FRAMES) +
                           ", not '" + value + "'");
      }
    } else if (option == "--tail") {
      // The isfinite test is needed because parse_whole lets "inf" and "nan" through for a double;
      // NaN would also slip past the comparisons that follow.
      if (!parse_whole(value, options.tail_seconds) || !std::isfinite(options.tail_seconds) ||
          options.tail_seconds < 0.0 || options.tail_seconds > 3600.0) {
        return usage_error("--tail takes seconds from 0 to 3600, not '" + value + "'");
      }
    } else {
      return usage_error("unknown option '" + option + "'");
    }
  }
  // A preset alone stands in for the script; the plug-in and the output file are always needed.
  if (!have_plugin || !(have_script || preset_name) || !have_out) {
    return usage_error("--plugin, --script (or --preset) and --out are required");
  }
  if (preset_name) {
    auto preset = find_preset(*preset_name);
    if (!preset) {
      std::fprintf(stderr, "korvo-render: %s\n", preset.error().c_str());
      return 1;
    }
    // The preset's values become the start values even when a script is also given.
    options.start_values = std::move(preset->values);
    if (!have_script) {
      // Not a real file: this text only names the phrase's source for messages, and script_text
      // carries the phrase itself.
      options.script_path = "(the phrase for \"" + preset->name + "\")";
      options.script_text = std::string(phrase_for(*preset));
    }
  }

  const auto result = render(options);
  if (!result) {
    std::fprintf(stderr, "korvo-render: %s\n", result.error().c_str());
    return 1;
  }
  // The plug-in's log lines go to stderr, and only after a successful render.
  for (const std::string& line : result->plugin_log) std::fprintf(stderr, "plug-in log: %s\n", line.c_str());

  std::printf("rendered %.3f s (%llu frames at %u Hz, blocks of %u) to %s\n", result->audio_seconds,
              static_cast<unsigned long long>(result->frames), options.sample_rate, options.block_frames,
              options.out_path.c_str());
  // A peak of 0 would give log10(0), so it is reported as silent instead; a peak of 0.5 prints
  // −6.02 dBFS.
  if (result->peak > 0.0f) {
    std::printf("peak: %.2f dBFS\n", 20.0 * std::log10(static_cast<double>(result->peak)));
  } else {
    std::printf("peak: silent\n");
  }
  if (result->non_finite_samples > 0) {
    std::printf("warning: %llu samples are not finite numbers\n",
                static_cast<unsigned long long>(result->non_finite_samples));
  }
  // Audio seconds divided by measured seconds: 10 s of audio rendered in 0.5 s prints "20.0x".
  auto factor = [&](double seconds) {
    char text[48];
    if (seconds > 0.0) {
      std::snprintf(text, sizeof text, "%.1fx", result->audio_seconds / seconds);
    } else {
      std::snprintf(text, sizeof text, "unmeasured");  // below the clock's resolution
    }
    return std::string(text);
  };
  std::printf("realtime factor: %s (%.3f s of CPU time for the render, one thread); "
              "%s by wall time in process calls (%.3f s)\n",
              factor(result->cpu_seconds).c_str(), result->cpu_seconds, factor(result->wall_seconds).c_str(),
              result->wall_seconds);
  return 0;
}
