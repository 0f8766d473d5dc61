#pragma once
// The list answer {"fieldCount":N,"values":[names...,cells...],"rowCount":M}
// written straight from SQLite's rows into one buffer that becomes the reply
// body: each cell goes in place, with no text made for it on the way.

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One cell of a statement's current row, each of its parts asked of SQLite
// once: the type first (asking a number for its byte count would turn it into
// text), then the pointer, then the size, as SQLite asks.
struct SqliteCell {
  int Type;
  const void* Data;  // text or blob
  size_t Bytes;
  sqlite3_value* Value;

  // Filled in place, field by field: a cell built aside and copied in whole
  // would be read back before its parts are stored, a stall on every cell.
  void Read(sqlite3_stmt* stmt, int column);
};

// Appends the statement's current row as one JSON object: keys[c], the text
// that comes before column c (`{"ID":`, then `,"Name":` and so on), then the
// cell as the framework writes it: numbers (reals as "%.15g" gives them),
// strings, null, and blobs as "\uFFF0<base64>"; then the closing brace.
// One column per key; the room for it all is made once.
void AppendRowJson(std::string& out, sqlite3_stmt* stmt, const std::vector<std::string>& keys);

class TListAnswer {
 public:
  // Writes the header: the field count and the statement's column names.
  // The answer may grow to maxBytes. expectedBytes, the size the last answer
  // of the statement had, is taken at once: a long answer grown by doubling
  // would be copied and its fresh pages faulted in several times over.
  // grow, when given, is asked before the answer takes more memory (bytes
  // more); when it says no, the answer is refused with 503.
  TListAnswer(sqlite3_stmt* stmt, size_t maxBytes, size_t expectedBytes = 0,
              std::function<bool(size_t bytes)> grow = {});

  // Bytes written so far.
  size_t Size() const { return Length_; }
  // Appends the statement's current row. Throws RequestError(400) once the
  // answer would pass its limit, before the memory for more is taken.
  void AddRow();
  // Closes the answer with the row count and hands the buffer over.
  std::string Finish(int64_t rows);

 private:
  // Room for n more bytes at Length_; returns where they go.
  char* Reserve(size_t n);
  [[noreturn]] void TooBig() const;
  // Makes Buffer_ size bytes long, asking grow for what it adds.
  void Resize(size_t size);

  sqlite3_stmt* Stmt_;
  size_t MaxBytes_;
  std::function<bool(size_t)> Grow_;
  int Columns_;
  std::vector<SqliteCell> Cells_;
  std::string Buffer_;  // its size is the room, Length_ the part written
  size_t Length_ = 0;
};
