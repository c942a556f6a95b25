// korvo-artwork: draws the faceplate pictures.
//   korvo-artwork write FOLDER     all 222 PNG files the module embeds
//   korvo-artwork preview FOLDER   each page composed at zoom 1, 1.25 and 2, for looking at

#include <cstdio>
#include <string_view>

#include "product/artwork/generate.h"
#include "product/artwork/preview.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s write|preview FOLDER\n", argv[0]);
    return 2;
  }
  const std::string_view mode = argv[1];
  if (mode == "write") {
    const auto written = korvo::artwork::write_pictures(argv[2]);
    if (!written) {
      std::fprintf(stderr, "%s\n", written.error().c_str());
      return 1;
    }
    std::printf("%u pictures written\n", *written);
    return 0;
  }
  if (mode == "preview") {
    const auto written = korvo::artwork::write_previews(argv[2]);
    if (!written) {
      std::fprintf(stderr, "%s\n", written.error().c_str());
      return 1;
    }
    std::printf("%d previews written\n", *written);
    return 0;
  }
  std::fprintf(stderr, "unknown mode %s\n", argv[1]);
  return 2;
}
