// libFuzzer target: the editor keys a saved state restores, as any list of
// key/value texts (fields separated by NUL bytes). What the editor keeps of
// them saves as valid text and restores to the same keys.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "product/plugin/fuzz/fuzz_plugin.h"
#include "support/utf8.h"

namespace {

std::vector<mosswork::EditorKey> split_pairs(std::string_view bytes) {
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = bytes.find('\0', start);
    fields.emplace_back(bytes.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::vector<mosswork::EditorKey> keys;
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) keys.emplace_back(fields[i], fields[i + 1]);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static korvo::fuzzing::FuzzPlugin instance;
  auto editor = instance.main().editor->try_borrow();
  if (!editor) std::abort();
  (*editor)->restore_state_keys(split_pairs(std::string_view(reinterpret_cast<const char*>(data), size)));
  const auto kept = (*editor)->save_state_keys();
  for (const auto& [key, value] : kept) {
    if (!mosswork::utf8::is_valid(key) || !mosswork::utf8::is_valid(value)) std::abort();
  }
  (*editor)->restore_state_keys(kept);
  if ((*editor)->save_state_keys() != kept) std::abort();
  return 0;
}
