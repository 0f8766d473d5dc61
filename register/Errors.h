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

// A failed floating-point operation in the price rules.
class EMathError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A division of a non-zero value by zero.
class EZeroDivide : public EMathError {
 public:
  using EMathError::EMathError;
};

// An operation without a result, such as zero divided by zero.
class EInvalidOp : public EMathError {
 public:
  using EMathError::EMathError;
};
