#pragma once

namespace rirozu {

// With RIROZU_TEST_LOAD_MARK set, prints "phase <name> <µs since the epoch>", so measurements can time
// start-up and URL delivery part by part (test builds only; no-op otherwise).
void markPhase(const char* name);

}  // namespace rirozu
