// Prints korvo-7b's parameter table, one line per parameter, so the table can
// be diffed against its description and between builds:
//
//   index <TAB> id <TAB> name <TAB> min <TAB> max <TAB> default <TAB> flags
//         <TAB> text of default <TAB> text of min <TAB> text of max
//
// Numbers are the shortest text that reads back as the same float; flags are
// the host flags in hexadecimal. The output is the same bytes on every target.

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "mosswork-model/param.h"
#include "product/params/param_table.h"
#include "support/number_text.h"

namespace {

std::string hex32(std::uint32_t v) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) out.push_back(digits[(v >> shift) & 0xF]);
  return out;
}

}  // namespace

int main() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // "\n", not "\r\n"
#endif
  const auto table = korvo::param_table();
  if (const auto map = mosswork::validate_param_table(table); !map) {
    std::fprintf(stderr, "paramdump: %s\n", map.error().c_str());
    return 1;
  }
  std::string out;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const mosswork::ParamSpec& p = table[i];
    out += std::to_string(i);
    out += '\t';
    out += std::to_string(p.id);
    out += '\t';
    out += p.name;
    out += '\t';
    out += mosswork::format_shortest(p.min);
    out += '\t';
    out += mosswork::format_shortest(p.max);
    out += '\t';
    out += mosswork::format_shortest(p.default_value);
    out += '\t';
    out += hex32(mosswork::param_flags(p));
    out += '\t';
    out += p.format_value(p.default_value);
    out += '\t';
    out += p.format_value(p.min);
    out += '\t';
    out += p.format_value(p.max);
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
