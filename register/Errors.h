#pragma once
// Exceptions of our own for the few failures that are left to the
// application's default handler.

#include <stdexcept>
#include <string>

// A text that does not convert to a number or a date.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A floating-point division by zero in the price rules.
class EZeroDivide : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
