#pragma once
// The list answer {"fieldCount":N,"values":[names...,cells...],"rowCount":M}
// written straight from SQLite's rows into one buffer that becomes the reply
// body: each cell goes in place, with no text made for it on the way.

#include <sqlite3.h>

#include <cstdint>
#include <string>

// Appends one result cell as the framework writes it: numbers (reals as
// "%.15g" gives them), strings, null, and blobs as "\uFFF0<base64>".
void AppendCellJson(std::string& out, sqlite3_stmt* stmt, int column);
// At least as many bytes as the current row of stmt takes in a list answer.
size_t RowJsonSizeLimit(sqlite3_stmt* stmt, int columns);

class TListAnswer {
 public:
  // Writes the header: the field count and the statement's column names.
  explicit TListAnswer(sqlite3_stmt* stmt);

  // Bytes written so far.
  size_t Size() const { return Length_; }
  // Appends the statement's current row; rowBound is RowJsonSizeLimit of it.
  void AddRow(size_t rowBound);
  // Closes the answer with the row count and hands the buffer over.
  std::string Finish(int64_t rows);

 private:
  // Room for n more bytes at Length_; returns where they go.
  char* Reserve(size_t n);

  sqlite3_stmt* Stmt_;
  int Columns_;
  std::string Buffer_;  // its size is the room, Length_ the part written
  size_t Length_ = 0;
};
