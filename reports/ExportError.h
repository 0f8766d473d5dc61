#pragma once
// An export that could not save its file. The export page shows the text
// like any other error of an export.

#include <stdexcept>
#include <string>

class EExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
