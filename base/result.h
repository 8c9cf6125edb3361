// The suite's one result type: a value, or the error that kept it from being made. Every layer
// uses it, from the level model up, so it stands on nothing but the standard library.
//
// Read it with ok() (or in a condition), value() and error(); asking for the side a result does
// not hold throws std::bad_variant_access. It is a std::variant of the two, so std::get,
// std::get_if and std::holds_alternative work on it too. The value and the error must be of two
// different types.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace base {

template <class T, class E>
class Result : public std::variant<T, E> {
  static_assert(!std::is_same_v<T, E>, "a result's value and error need two types");

 public:
  using std::variant<T, E>::variant;

  bool ok() const { return this->index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(*this); }
  const T& value() const& { return std::get<0>(*this); }
  T&& value() && { return std::get<0>(std::move(*this)); }

  E& error() & { return std::get<1>(*this); }
  const E& error() const& { return std::get<1>(*this); }
  E&& error() && { return std::get<1>(std::move(*this)); }
};

}  // namespace base
