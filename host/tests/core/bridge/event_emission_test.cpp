/*
 * Checks that an emission's JSON parses back to its event, ids and payload: quotes survive the
 * round trip, while spaces and invalid bytes arrive percent-encoded.
 */
#include "core/bridge/event_emission.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace rirozu {
namespace {

TEST(EventEmission, CarriesEventIdsAndPayloadAsJson) {
  auto message = nlohmann::json::parse(emissionJson("url-opened", {3, 9}, {"rirozu://a?x=\"y\"", "bad \xff"}));
  EXPECT_EQ(message["event"], "url-opened");
  EXPECT_EQ(message["ids"], nlohmann::json({3, 9}));
  EXPECT_EQ(message["payload"], nlohmann::json({"rirozu://a?x=\"y\"", "bad%20%FF"}));
}

}  // namespace
}  // namespace rirozu
