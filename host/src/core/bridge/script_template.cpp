/*
 * Fills placeholders in one pass from left to right, copying the text between them. Inserted
 * values are not scanned again, so an "@" inside a value is harmless to the result.
 */
#include "core/bridge/script_template.h"

namespace rirozu {

std::string fillScriptTemplate(std::string_view source,
                               const std::vector<std::pair<std::string_view, std::string_view>>& values) {
  std::string out;
  out.reserve(source.size());
  std::size_t pos = 0;
  while (pos < source.size()) {
    std::size_t open = source.find('@', pos);
    if (open == std::string_view::npos) break;
    std::size_t close = source.find('@', open + 1);
    if (close == std::string_view::npos) break;
    std::string_view name = source.substr(open + 1, close - open - 1);
    const std::string_view* value = nullptr;
    for (const auto& [key, replacement] : values) {
      if (key == name) value = &replacement;
    }
    if (value) {
      out.append(source.substr(pos, open - pos));
      out.append(*value);
      pos = close + 1;
    } else {
      // Not a placeholder: keep the "@" and look again from the next character.
      out.append(source.substr(pos, open + 1 - pos));
      // The second "@" may open a real placeholder: in "a@b@NAME@" the name "b" is not listed, and
      // the search resumes at "b" and then finds "@NAME@".
      pos = open + 1;
    }
  }
  out.append(source.substr(pos));
  return out;
}

}  // namespace rirozu
