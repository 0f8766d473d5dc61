#include "ListAnswer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "JsonValues.h"
#include "ServerText.h"

namespace {

constexpr size_t kNumberRoom = 32;
const char kHex[] = "0123456789abcdef";

// The JSON form of valid UTF-8 text, quotes included, written at p (room for
// 6 bytes a byte plus 2). Returns the end, or nullptr when the text is not
// valid UTF-8 (nothing usable is written then).
char* WriteQuotedUtf8(char* p, const unsigned char* s, size_t n) {
  *p++ = '"';
  size_t i = 0;
  while (i < n) {
    // A run of plain ASCII and two-byte characters (Cyrillic) is copied as it is judged.
    const size_t run = PlainJsonTextRun(s + i, n - i, p);
    p += run;
    i += run;
    if (i == n) break;
    const unsigned char c = s[i];
    if (c < 0x80) {
      *p++ = '\\';
      switch (c) {
        case '"': *p++ = '"'; break;
        case '\\': *p++ = '\\'; break;
        case '\b': *p++ = 'b'; break;
        case '\t': *p++ = 't'; break;
        case '\n': *p++ = 'n'; break;
        case '\f': *p++ = 'f'; break;
        case '\r': *p++ = 'r'; break;
        default:
          *p++ = 'u';
          *p++ = '0';
          *p++ = '0';
          *p++ = kHex[c >> 4];
          *p++ = kHex[c & 15];
      }
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceLength(s + i, n - i);
    if (length == 0) return nullptr;
    std::memcpy(p, s + i, length);
    p += length;
    i += length;
  }
  *p++ = '"';
  return p;
}

// A text cell at p, with room for 6 bytes a byte plus 3.
char* WriteText(char* p, const unsigned char* text, size_t size) {
  if (char* end = WriteQuotedUtf8(p, text, size)) return end;
  // Invalid bytes get the JSON library's replacement, as before.
  std::string quoted;
  AppendJsonQuoted(quoted, std::string_view(reinterpret_cast<const char*>(text), size));
  std::memcpy(p, quoted.data(), quoted.size());
  return p + quoted.size();
}

char* WriteBlob(char* p, const void* data, size_t size) {
  const std::string encoded =
      "\"\xEF\xBF\xB0" + Base64Encode(std::string_view(data ? static_cast<const char*>(data) : "", size)) + "\"";
  std::memcpy(p, encoded.data(), encoded.size());
  return p + encoded.size();
}

// A real that is the nearest double to a number of cents (prices, sums,
// markups: nearly every real of the register) as "%.15g" writes it, without
// the general conversion; nullptr for any other. r / 100 rounds to the
// nearest double just as reading the decimal text does, so the two agree
// exactly when they are equal; with at most 15 digits that text is also the
// one "%.15g" rounds to, in its plain form since 0.01 <= |value| < 1e13.
char* WriteCents(char* p, double value) {
  if (!(std::fabs(value) < 1e13) || value == 0) return nullptr;
  const double scaled = value * 100;
  const auto cents = static_cast<long long>(std::llround(scaled));
  if (static_cast<double>(cents) / 100 != value) return nullptr;
  unsigned long long magnitude = cents < 0 ? 0ULL - static_cast<unsigned long long>(cents) : cents;
  if (cents < 0) *p++ = '-';
  p = std::to_chars(p, p + kNumberRoom, magnitude / 100).ptr;
  const unsigned fraction = static_cast<unsigned>(magnitude % 100);
  if (fraction != 0) {
    *p++ = '.';
    *p++ = static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) *p++ = static_cast<char>('0' + fraction % 10);
  }
  return p;
}

char* WriteNumberOrNull(char* p, const SqliteCell& cell) {
  switch (cell.Type) {
    case SQLITE_INTEGER: return std::to_chars(p, p + kNumberRoom, sqlite3_value_int64(cell.Value)).ptr;
    case SQLITE_FLOAT: {
      // JSON has no infinity or NaN (SELECT 1e999 makes one).
      const double value = sqlite3_value_double(cell.Value);
      if (!std::isfinite(value)) break;
      if (char* end = WriteCents(p, value)) return end;
      // Exactly printf's "%.15g".
      return std::to_chars(p, p + kNumberRoom, value, std::chars_format::general, 15).ptr;
    }
    default: break;
  }
  std::memcpy(p, "null", 4);
  return p + 4;
}

// The cell at p, with room for its SizeLimit().
char* WriteCell(char* p, const SqliteCell& cell) {
  if (cell.Type == SQLITE_TEXT) return WriteText(p, static_cast<const unsigned char*>(cell.Data), cell.Bytes);
  if (cell.Type == SQLITE_BLOB) return WriteBlob(p, cell.Data, cell.Bytes);
  return WriteNumberOrNull(p, cell);
}

size_t SizeLimit(int type, size_t bytes) {
  if (type == SQLITE_TEXT) return bytes * 6 + 3;             // every byte a \u00XX at worst
  if (type == SQLITE_BLOB) return (bytes + 2) / 3 * 4 + 6;  // the mark and base64
  return kNumberRoom;
}

}  // namespace

void SqliteCell::Read(sqlite3_stmt* stmt, int column) {
  // The cell's value rather than the column: a column call checks the
  // connection and takes its mutex each time, a list asks hundreds of
  // thousands of them, and the statement is in this thread's hands alone.
  Value = sqlite3_column_value(stmt, column);
  Type = sqlite3_value_type(Value);
  Data = nullptr;
  Bytes = 0;
  if (Type == SQLITE_TEXT) Data = sqlite3_value_text(Value);
  if (Type == SQLITE_BLOB) Data = sqlite3_value_blob(Value);
  if (Type == SQLITE_TEXT || Type == SQLITE_BLOB) Bytes = static_cast<size_t>(sqlite3_value_bytes(Value));
}

void AppendRowJson(std::string& out, sqlite3_stmt* stmt, const std::vector<std::string>& keys) {
  using Cell = SqliteCell;
  // Rows of the model have a few dozen columns at most.
  constexpr size_t kInPlace = 64;
  Cell inPlace[kInPlace];
  std::vector<Cell> more;
  Cell* cells = inPlace;
  if (keys.size() > kInPlace) {
    more.resize(keys.size());
    cells = more.data();
  }
  size_t room = 1;
  for (size_t c = 0; c < keys.size(); ++c) {
    Cell& cell = cells[c];
    cell.Read(stmt, static_cast<int>(c));
    room += keys[c].size() + SizeLimit(cell.Type, cell.Bytes);
  }
  const size_t start = out.size();
  out.resize(start + room);
  char* p = out.data() + start;
  for (size_t c = 0; c < keys.size(); ++c) {
    const Cell& cell = cells[c];
    std::memcpy(p, keys[c].data(), keys[c].size());
    p += keys[c].size();
    p = WriteCell(p, cell);
  }
  *p++ = '}';
  out.resize(static_cast<size_t>(p - out.data()));
}

TListAnswer::TListAnswer(sqlite3_stmt* stmt, size_t maxBytes, size_t expectedBytes, std::function<bool(size_t)> grow)
    : Stmt_(stmt), MaxBytes_(maxBytes), Grow_(std::move(grow)), Columns_(sqlite3_column_count(stmt)) {
  std::string head = "{\"fieldCount\":" + std::to_string(Columns_) + ",\"values\":[";
  for (int c = 0; c < Columns_; ++c) {
    if (c) head += ',';
    const char* name = sqlite3_column_name(stmt, c);
    AppendJsonQuoted(head, name ? name : "");
  }
  if (head.size() > MaxBytes_) TooBig();
  // Room for a little over the last size (a renamed row or two still fits)
  // is only reserved: its pages are touched as the rows come, so a short
  // answer to a statement that once gave a long one costs no more.
  Buffer_.reserve(head.size() + std::min(expectedBytes + expectedBytes / 16, MaxBytes_));
  Resize(head.size() + std::min<size_t>(64 * 1024, MaxBytes_));
  std::memcpy(Buffer_.data(), head.data(), head.size());
  Length_ = head.size();
}

void TListAnswer::TooBig() const {
  throw RequestError(400, "the answer would exceed " + std::to_string(MaxBytes_) + " bytes");
}

void TListAnswer::Resize(size_t size) {
  if (Grow_ && size > Buffer_.size() && !Grow_(size - Buffer_.size()))
    throw RequestError(503, "the answers of this caller, or of all, take all the memory they may");
  Buffer_.resize(size);
}

char* TListAnswer::Reserve(size_t n) {
  if (Buffer_.size() - Length_ < n) {
    // Doubling, but not far past the limit: what is written stays under it;
    // nor past the room reserved, while what is needed fits in it.
    size_t doubled = std::min(Buffer_.size() * 2, MaxBytes_ + n);
    if (Length_ + n <= Buffer_.capacity()) doubled = std::min(doubled, Buffer_.capacity());
    Resize(std::max(doubled, Length_ + n));
  }
  return Buffer_.data() + Length_;
}

void TListAnswer::AddRow() {
  // What the row's values take as they are is the least their JSON takes:
  // a row that cannot fit is refused before any room is made for it.
  size_t least = static_cast<size_t>(Columns_);
  Cells_.resize(static_cast<size_t>(Columns_));
  for (int c = 0; c < Columns_; ++c) {
    SqliteCell& cell = Cells_[static_cast<size_t>(c)];
    cell.Read(Stmt_, c);
    least += cell.Bytes + 1;
  }
  if (Length_ + least > MaxBytes_) TooBig();
  // Room is made cell by cell, for the cell's worst case only.
  size_t length = Length_;
  for (int c = 0; c < Columns_; ++c) {
    const SqliteCell& cell = Cells_[static_cast<size_t>(c)];
    Length_ = length;
    char* const start = Reserve(SizeLimit(cell.Type, cell.Bytes) + 1);
    char* p = start;
    *p++ = ',';
    p = WriteCell(p, cell);
    length += static_cast<size_t>(p - start);
    if (length > MaxBytes_) TooBig();
  }
  Length_ = length;
}

std::string TListAnswer::Finish(int64_t rows) {
  Buffer_.resize(Length_);
  Buffer_ += "],\"rowCount\":" + std::to_string(rows) + "}\n";
  // A short answer does not hold on to the room a long one had.
  if (Buffer_.capacity() > 2 * Buffer_.size() + 64 * 1024) Buffer_.shrink_to_fit();
  Length_ = Buffer_.size();
  return std::move(Buffer_);
}
