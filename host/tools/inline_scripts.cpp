/*
 * Finds inline scripts by a single forward scan instead of building a document tree. Tags are
 * recognised in a lowered copy of the HTML, while script bodies are cut from the original at the
 * same offsets. Comments are skipped whole, and scanAttributes finds both where a start tag ends
 * and whether it has a src.
 */
#include "inline_scripts.h"

#include <cctype>

namespace rirozu::tools {

namespace {

// Replaces byte for byte and so keeps the length; inlineScripts relies on this when it uses
// offsets found in the lowered copy on the original text.
std::string lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values, which a plain char can hold for bytes above
  // 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Parses the attributes of a start tag from `pos` (just after the tag name) to its ">".
// Returns the position after ">" and whether a src attribute is present.
size_t scanAttributes(const std::string& low, size_t pos, bool& hasSrc) {
  hasSrc = false;
  while (pos < low.size()) {
    while (pos < low.size() && (isSpace(low[pos]) || low[pos] == '/')) ++pos;
    if (pos >= low.size()) break;
    if (low[pos] == '>') return pos + 1;
    const size_t nameStart = pos;
    while (pos < low.size() && !isSpace(low[pos]) && low[pos] != '=' && low[pos] != '>' && low[pos] != '/') ++pos;
    // The length is part of the comparison, so "data-src" or "srcset" does not count as src.
    if (low.compare(nameStart, pos - nameStart, "src") == 0) hasSrc = true;
    while (pos < low.size() && isSpace(low[pos])) ++pos;
    if (pos < low.size() && low[pos] == '=') {
      ++pos;
      while (pos < low.size() && isSpace(low[pos])) ++pos;
      if (pos < low.size() && (low[pos] == '"' || low[pos] == '\'')) {
        const char quote = low[pos];
        // A quoted value is jumped over as a whole, so the ">" in title="a>b" does not end the
        // tag. Without a closing quote the rest of the document belongs to the value.
        const size_t end = low.find(quote, pos + 1);
        pos = end == std::string::npos ? low.size() : end + 1;
      } else {
        while (pos < low.size() && !isSpace(low[pos]) && low[pos] != '>') ++pos;
      }
    }
  }
  return low.size();
}

// Turns CR LF and a lone CR into LF: "a\r\nb\rc" becomes "a\nb\nc".
std::string normaliseNewlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> inlineScripts(std::string_view html) {
  const std::string low = lower(html);
  std::vector<std::string> scripts;
  size_t pos = 0;
  while (pos < low.size()) {
    const size_t lt = low.find('<', pos);
    if (lt == std::string::npos) break;
    if (low.compare(lt, 4, "<!--") == 0) {
      const size_t end = low.find("-->", lt + 4);
      pos = end == std::string::npos ? low.size() : end + 3;
      continue;
    }
    // The character after the name must end it, so a longer name such as "<scripts" is not taken
    // for a script.
    if (low.compare(lt, 7, "<script") == 0 && lt + 7 < low.size() &&
        (isSpace(low[lt + 7]) || low[lt + 7] == '>' || low[lt + 7] == '/')) {
      bool hasSrc = false;
      const size_t bodyStart = scanAttributes(low, lt + 7, hasSrc);
      size_t bodyEnd = low.find("</script", bodyStart);
      // An unclosed script runs to the end of the document.
      if (bodyEnd == std::string::npos) bodyEnd = low.size();
      if (!hasSrc && bodyEnd > bodyStart)
        scripts.push_back(normaliseNewlines(html.substr(bodyStart, bodyEnd - bodyStart)));
      // Resumes at the end tag, so a "<!--" or "<script" inside the body is not read as markup.
      pos = bodyEnd;
      continue;
    }
    pos = lt + 1;
  }
  return scripts;
}

}  // namespace rirozu::tools
