// A value or the one error text that explains why there is none, for calls that can fail.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace quillmere {

// Holds either a T or an error text meant for people. Expected failures travel as this value;
// asking for the wrong alternative is a bug (std::bad_variant_access).
template <typename T>
class ValueOrError {
 public:
  ValueOrError(T value) : state_(std::in_place_index<0>, std::move(value)) {}

  static ValueOrError failure(std::string error) {
    return ValueOrError(std::in_place_index<1>, std::move(error));
  }

  bool ok() const { return state_.index() == 0; }
  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const std::string& error() const { return std::get<1>(state_); }

 private:
  ValueOrError(std::in_place_index_t<1> tag, std::string error) : state_(tag, std::move(error)) {}

  std::variant<T, std::string> state_;
};

}  // namespace quillmere
