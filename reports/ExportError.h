#pragma once
// An export that could not save its file. The export page shows the text
// like any other error of an export.

#include <stdexcept>
#include <string>

class EExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The server gave no table for an export's query: it did not answer (it
// stopped, is out of reach or took too long) or it refused the query. That
// says nothing about the period, so it must not pass for one without
// records. The text names the server's failure in one Russian sentence.
class EServerQueryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
