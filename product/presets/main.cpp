// korvo-factory-presets: writes the factory preset texts from their designs.
//   korvo-factory-presets write product/presets/texts
// Commit the texts with the designs that wrote them (a test checks they match).

#include <cstdio>
#include <fstream>
#include <string>

#include "product/params/param_table.h"
#include "product/presets/design.h"
#include "product/presets/file_names.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "write") {
    std::fprintf(stderr, "usage: korvo-factory-presets write <folder>\n");
    return 2;
  }
  const std::string folder = argv[2];
  const auto designs = korvo::factory::factory_designs();
  for (std::size_t i = 0; i < designs.size(); ++i) {
    const std::string path = folder + "/" + korvo::factory::text_file_name(i, designs[i].name());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << mosswork::write_preset(designs[i].preset(), korvo::param_table());
    if (!file) {
      std::fprintf(stderr, "korvo-factory-presets: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
