#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace rirozu::local {

using Json = nlohmann::ordered_json;

struct DemoProject {
  Json record;   // the server record as the API serves it
  Json content;  // module id -> live content; restaurant_menus holds one menu per menu type
};

struct DemoAccount {
  std::string key;  // chosen on the login page
  std::string name;
  std::string email;
  std::vector<DemoProject> projects;
};

std::vector<DemoAccount> demoAccounts();

}  // namespace rirozu::local
