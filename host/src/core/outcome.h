#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace rirozu {

// Why something was not done, in words the caller can show, log or hand back to the page.
struct Refusal {
  std::string text;
};

// A value, or the refusal given instead of it. There is no conversion to bool: ask ok() first, then take
// value() or refusal() (taking the side that is not there throws).
template <class T>
class Outcome {
 public:
  Outcome(T value) : state_(std::move(value)) {}
  Outcome(Refusal refusal) : state_(std::move(refusal)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  const Refusal& refusal() const { return std::get<Refusal>(state_); }

 private:
  std::variant<T, Refusal> state_;
};

// Done, or the refusal given instead. A default-made one is done.
template <>
class Outcome<void> {
 public:
  Outcome() = default;
  Outcome(Refusal refusal) : refusal_(std::move(refusal)) {}

  bool ok() const { return !refusal_.has_value(); }
  const Refusal& refusal() const { return refusal_.value(); }

 private:
  std::optional<Refusal> refusal_;
};

}  // namespace rirozu
