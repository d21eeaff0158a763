/*
 * Turns request text into draft content and compares proposed content with current content.
 * Restaurant menus are structured: menuTypeOf recognises their actions and menuFromText reads the
 * dishes line by line. For other areas changedField names a single field. diffOf works on the
 * fields of any two JSON values and knows nothing about areas.
 */
#include "draft_content.hpp"

#include <chrono>
#include <ctime>
#include <regex>
#include <sstream>

namespace rirozu::local {

std::string isoNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  // Seconds and milliseconds come from the same clock reading, so the fraction belongs to the
  // second printed before it.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  // gmtime_r fills a local struct, so calls from several threads do not share a buffer.
  gmtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03dZ", buf, static_cast<int>(ms));
  return out;
}

std::string trim(const std::string& s) {
  const auto begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  const auto end = s.find_last_not_of(" \t\r\n");
  return s.substr(begin, end - begin + 1);
}

std::optional<std::string> menuTypeOf(const std::string& module, const std::string& action) {
  if (module == "restaurant_menus" && (action == "weekly" || action == "monthly")) return action;
  return std::nullopt;
}

Json menuFromText(const std::string& menuType, const std::string& text) {
  // The groups are name, whole euros and decimals. "Flammkuchen: 9,5 €" gives "Flammkuchen", "9"
  // and "5". A number of five digits does not match, and that line becomes a name without a price.
  static const std::regex priced(R"(^(.*?)[\s:\-]+(\d{1,4})(?:[.,](\d{1,2}))?\s*(?:€|EUR|eur)?$)");
  Json items = Json::array();
  std::istringstream lines(text);
  std::string line;
  // Reading stops at 40 items and later lines are dropped. Blank lines do not count.
  while (std::getline(lines, line) && items.size() < 40) {
    line = trim(line);
    if (line.empty()) continue;
    std::smatch m;
    // The second test catches a line such as "- 12", where the name group is empty; the whole line
    // is then kept as a name.
    if (std::regex_match(line, m, priced) && !trim(m[1].str()).empty()) {
      double price = std::stod(m[2].str());
      // One digit counts tenths and two count hundredths: "9,5" gives 9 + 5/10 = 9.5, "12,05"
      // gives 12 + 5/100 = 12.05.
      if (m[3].matched) price += std::stod(m[3].str()) / (m[3].length() == 1 ? 10.0 : 100.0);
      items.push_back({{"name", trim(m[1].str())}, {"description", ""}, {"price", price}});
    } else {
      items.push_back({{"name", line}, {"description", ""}, {"price", nullptr}});
    }
  }
  // Any type other than "monthly" is treated as weekly, here and in the title and date below.
  if (items.empty()) {
    items =
        menuType == "monthly"
            ? Json::array({Json{{"name", "Gänsekeule"}, {"description", "Rotkohl, Klöße"}, {"price", 23.5}},
                           Json{{"name", "Bratapfel"}, {"description", "Vanillesauce"}, {"price", 7}}})
            : Json::array({Json{{"name", "Kürbissuppe"}, {"description", "Kürbiskernöl"}, {"price", 6.9}},
                           Json{{"name", "Spaghetti al limone"}, {"description", "Zitrone, Parmesan"}, {"price", 12.5}},
                           Json{{"name", "Affogato"}, {"description", "Espresso, Vanilleeis"}, {"price", 4.8}}});
  }
  return {{"title", menuType == "monthly" ? "Monatskarte Januar" : "Wochenkarte"},
          {"validFrom", menuType == "monthly" ? "2027-01-01" : "2026-12-21"},
          {"items", std::move(items)}};
}

std::string changedField(const std::string& module) {
  if (module == "website_copy") return "intro";
  if (module == "business_hours") return "holiday_note";
  if (module == "contact_info" || module == "contact_details") return "notice";
  return "note";
}

Json diffOf(const Json& current, const Json& proposed) {
  Json diff = Json::array();
  // Keys found only in current are not reported, so a diff does not show removed fields. A
  // proposal that is not an object gives an empty diff.
  if (!proposed.is_object()) return diff;
  for (const auto& [key, after] : proposed.items()) {
    // Reading a missing key from a const Json is undefined, so current[key] is used only when
    // known is true. A new field gets null as its before value.
    const bool known = current.is_object() && current.contains(key);
    if (known && current[key] == after) continue;
    diff.push_back({{"field", key}, {"before", known ? current[key] : Json(nullptr)}, {"after", after}});
  }
  return diff;
}

}  // namespace rirozu::local
