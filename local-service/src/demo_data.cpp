/*
 * Builds the fixed accounts and projects of the demo service. Three small helpers give
 * integrations, menus and dishes one shape; a function for each project fills in its record and
 * content, and demoAccounts puts the projects into accounts. The projects differ on purpose-sized
 * details: number and string ids, present and absent members, spent and open quotas. In each
 * project the keys of content are the modules that its record allows, so a change to one list
 * needs the same change in the other.
 */
#include "demo_data.hpp"

namespace rirozu::local {
namespace {

// keyHint becomes a JSON string, so pass "" when there is no hint, not a null pointer. The four
// projects that call this cover the four combinations of locked and connected.
Json mailerLite(bool available, bool locked, bool connected, const char* keyHint) {
  return Json{{"available", available}, {"locked", locked}, {"connected", connected}, {"keyHint", keyHint}};
}

// items is taken by value and moved into the object. Callers build it with Json::array, which
// keeps a menu with one dish a list.
Json menu(const char* title, const char* validFrom, Json items) {
  return Json{{"title", title}, {"validFrom", validFrom}, {"items", std::move(items)}};
}

// price is a double, so a whole number such as 5 is stored as floating point and written by the
// JSON library as 5.0.
Json item(const char* name, const char* description, double price) {
  return Json{{"name", name}, {"description", description}, {"price", price}};
}

// The fullest record: an active plan that can publish, with quota left for both menu types.
// website_copy is an allowed module without an entry in allowedActions.
DemoProject trattoria() {
  DemoProject p;
  p.record = {
      {"id", 101},
      {"projectName", "Trattoria Sole"},
      {"domain", "trattoria-sole.example"},
      {"permissions",
       {{"allowedModules", {"restaurant_menus", "contact_info", "website_copy"}},
        {"allowedActions", {{"restaurant_menus", {"weekly", "monthly"}}, {"contact_info", {"edit", "update"}}}}}},
      {"subscription", {{"status", "active"}, {"plan", "business"}, {"canPublish", true}, {"readOnly", false}}},
      {"menuQuota", {{"weekly", {{"remaining", 3}, {"limit", 3}}}, {"monthly", {{"remaining", 1}, {"limit", 3}}}}},
      {"integrations", {{"mailerlite", mailerLite(true, false, false, "")}}},
  };
  // restaurant_menus has one level more than the other modules: its keys are menu types, and a
  // whole menu sits under each.
  p.content = {
      {"restaurant_menus",
       {{"weekly", menu("Wochenkarte", "2026-12-14",
                        Json::array({item("Minestrone", "Gemüsesuppe mit Parmesan", 6.5),
                                     item("Risotto ai funghi", "Steinpilze, Thymian", 14.9),
                                     item("Tiramisù", "hausgemacht", 5)}))},
        {"monthly",
         menu("Monatskarte Dezember", "2026-12-01",
              Json::array({item("Ossobuco", "mit Safranrisotto", 24.5), item("Panna cotta", "Beerenragout", 6.2)}))}}},
      {"contact_info",
       {{"phone", "+49 30 1234567"},
        {"email", "ciao@trattoria-sole.example"},
        {"address", "Sonnenallee 12, 12045 Berlin"}}},
      {"website_copy",
       {{"headline", "Echte italienische Küche in Neukölln"},
        {"intro", "Seit 1998 kochen wir mit Zutaten vom Markt."}}},
  };
  return p;
}

// A past-due, read-only project with a string id. Its weekly quota is 0 and has no limit member,
// and there is no monthly entry in the actions, the quota or the content.
DemoProject alpenblick() {
  DemoProject p;
  p.record = {
      {"id", "alpen-7"},
      {"projectName", "Café Alpenblick"},
      {"permissions",
       {{"allowedModules", {"restaurant_menus", "business_hours"}},
        {"allowedActions", {{"restaurant_menus", {"weekly"}}}}}},
      {"subscription", {{"status", "past_due"}, {"canPublish", false}, {"readOnly", true}}},
      {"menuQuota", {{"weekly", {{"remaining", 0}}}}},
      {"integrations", {{"mailerlite", mailerLite(true, true, false, "")}}},
  };
  p.content = {
      {"restaurant_menus",
       {{"weekly",
         menu("Wochenkarte", "2026-12-14", Json::array({item("Kaiserschmarrn", "mit Zwetschgenröster", 11.8)}))}}},
      {"business_hours", {{"monday", "closed"}, {"tuesday_to_sunday", "08:00–18:00"}}},
  };
  return p;
}

// A canceled project without allowedActions or menuQuota. Its contact module is contact_details,
// not contact_info, and the instagram integration has just the connected member.
DemoProject morgenrot() {
  DemoProject p;
  p.record = {
      {"id", 303},
      {"projectName", "Bäckerei Morgenrot"},
      {"permissions", {{"allowedModules", {"website_copy", "contact_details"}}}},
      {"subscription", {{"status", "canceled"}, {"canPublish", false}, {"readOnly", true}}},
      {"integrations",
       {{"mailerlite", mailerLite(true, true, true, "••••7f3c")}, {"instagram", {{"connected", false}}}}},
  };
  p.content = {
      {"website_copy", {{"headline", "Frisch aus dem Ofen seit 5 Uhr"}, {"intro", "Sauerteig, Zeit und gutes Mehl."}}},
      {"contact_details", {{"phone", "+49 89 555 0101"}, {"email", "hallo@morgenrot.example"}}},
  };
  return p;
}

// The smallest record. The slash in its id has to be percent-encoded when the id goes into a URL
// path, or it splits the segment in two.
DemoProject studioNord() {
  DemoProject p;
  // No subscription member at all: the page must treat the project as read-only.
  p.record = {
      {"id", "studio/42"},
      {"projectName", "Studio Nord"},
      {"permissions", {{"allowedModules", {"website_copy"}}}},
  };
  p.content = {{"website_copy", {{"headline", "Design aus Hamburg"}, {"intro", "Wir gestalten Marken."}}}};
  return p;
}

// Weekly and monthly quotas differ here: 0 left for one, 2 for the other, although the plan can
// publish.
DemoProject weinstube() {
  DemoProject p;
  // business_hours gets an explicit Json::array(), since bare braces would not make an empty list.
  // The module is allowed, but its list of actions is empty.
  p.record = {
      {"id", 505},
      {"projectName", "Weinstube am Markt"},
      {"permissions",
       {{"allowedModules", {"restaurant_menus", "business_hours", "contact_info"}},
        {"allowedActions",
         {{"restaurant_menus", {"weekly", "monthly"}},
          {"business_hours", Json::array()},
          {"contact_info", {"update"}}}}}},
      {"subscription", {{"status", "active"}, {"canPublish", true}, {"readOnly", false}}},
      {"menuQuota", {{"weekly", {{"remaining", 0}}}, {"monthly", {{"remaining", 2}}}}},
      {"integrations", {{"mailerlite", mailerLite(true, false, true, "••••a1b2")}}},
  };
  p.content = {
      {"restaurant_menus",
       {{"weekly", menu("Wochenkarte", "2026-12-14", Json::array({item("Flammkuchen", "Speck, Zwiebeln", 9.5)}))},
        {"monthly",
         menu("Dezemberkarte", "2026-12-01", Json::array({item("Rehragout", "Spätzle, Preiselbeeren", 21)}))}}},
      {"business_hours", {{"wednesday_to_saturday", "17:00–23:00"}}},
      {"contact_info", {{"phone", "+49 6221 987654"}, {"email", "wein@markt.example"}}},
  };
  return p;
}

}  // namespace

// Builds new values on each call, so changes to a returned list do not reach later callers. The
// key "demo" is also the literal that answerLogin falls back on when the form names no account, so
// the two have to stay the same. The "empty" account has no projects.
std::vector<DemoAccount> demoAccounts() {
  return {
      {"demo",
       "Mara Keller",
       "mara.keller@rirozu-demo.example",
       {trattoria(), alpenblick(), morgenrot(), studioNord(), weinstube()}},
      {"empty", "Jonas Brandt", "jonas.brandt@rirozu-demo.example", {}},
  };
}

}  // namespace rirozu::local
