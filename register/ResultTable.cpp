#include "ResultTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "JsonValues.h"

namespace {

// Parsed with ordered_json: the expanded layout gives the column order only
// by the key order of its first object, which a sorted object would lose.
using OrderedJson = nlohmann::ordered_json;

std::optional<std::string> CellText(const OrderedJson& v) {
  if (v.is_null()) return std::nullopt;
  if (v.is_string()) return v.get<std::string>();
  return v.dump();
}

// Reads the non-expanded layout, the one the server sends, straight from the
// token stream: no document tree, every cell text moved once. Anything out of
// the ordinary (the expanded layout, a nested cell, a repeated key) is left
// to the document parse, so both ways give the same table.
class CompactListReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  enum class Outcome { Table, NoTable, Unusual };

  Outcome Read(std::string_view text, std::vector<std::string>& names,
               std::vector<std::vector<std::optional<std::string>>>& rows) {
    if (!nlohmann::json::sax_parse(text, this)) return Unusual_ ? Outcome::Unusual : Outcome::NoTable;
    if (Unusual_) return Outcome::Unusual;
    if (!FieldCount_) return Outcome::NoTable;
    const int64_t fieldCount = *FieldCount_;
    if (fieldCount == 0) return Outcome::Table;
    if (!SeenValues_ || fieldCount < 0) return Outcome::NoTable;
    const auto count = static_cast<size_t>(fieldCount);
    if (Cells_.size() < count || Cells_.size() % count != 0 || FirstNonText_ < count) return Outcome::NoTable;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i) names.push_back(std::move(*Cells_[i]));
    rows.reserve(Cells_.size() / count - 1);
    for (size_t start = count; start < Cells_.size(); start += count)
      rows.emplace_back(std::make_move_iterator(Cells_.begin() + static_cast<std::ptrdiff_t>(start)),
                        std::make_move_iterator(Cells_.begin() + static_cast<std::ptrdiff_t>(start + count)));
    return Outcome::Table;
  }

  bool null() override { return Value(std::nullopt, false); }
  bool boolean(bool v) override { return Value(std::string(v ? "true" : "false"), false); }
  bool number_integer(number_integer_t v) override {
    if (InFieldCount()) {
      if (v < INT32_MIN || v > INT32_MAX) return Stop();
      FieldCount_ = v;
    }
    return Value(std::to_string(v), false);
  }
  bool number_unsigned(number_unsigned_t v) override {
    if (InFieldCount()) {
      if (v > static_cast<number_unsigned_t>(INT32_MAX)) return Stop();
      FieldCount_ = static_cast<int64_t>(v);
    }
    return Value(std::to_string(v), false);
  }
  bool number_float(number_float_t v, const string_t&) override {
    if (InFieldCount()) FieldCount_.reset();
    // The same text the document parse gives a number.
    return Value(nlohmann::json(v).dump(), false);
  }
  bool string(string_t& v) override {
    if (InFieldCount()) FieldCount_.reset();
    return Value(std::move(v), true);
  }
  bool binary(binary_t&) override { return Stop(); }

  bool start_object(std::size_t) override {
    if (Depth_ == 0) {
      ++Depth_;
      return true;
    }
    if (InValues()) return Stop();
    ++Depth_;
    return true;
  }
  bool end_object() override {
    --Depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    // The expanded layout and nested cells are for the document parse.
    if (Depth_ == 0 || InValues()) return Stop();
    if (Depth_ == 1 && Key_ == "values") {
      SeenValues_ = true;
      ValuesDepth_ = Depth_ + 1;
    }
    ++Depth_;
    return true;
  }
  bool end_array() override {
    if (ValuesDepth_ == Depth_) ValuesDepth_ = 0;
    --Depth_;
    return true;
  }
  bool key(string_t& k) override {
    if (Depth_ != 1) return true;
    for (const auto& seen : Keys_)
      if (seen == k) return Stop();
    Keys_.push_back(k);
    Key_ = std::move(k);
    // A later key in another letter case replaces the count read so far.
    if (SameTextAscii(Key_, "fieldCount")) FieldCount_.reset();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool InValues() const { return ValuesDepth_ != 0 && Depth_ == ValuesDepth_; }
  bool InFieldCount() const { return Depth_ == 1 && SameTextAscii(Key_, "fieldCount"); }
  bool Stop() {
    Unusual_ = true;
    return false;
  }
  bool Value(std::optional<std::string> cell, bool text) {
    if (!InValues()) return true;
    if (!text && FirstNonText_ == SIZE_MAX) FirstNonText_ = Cells_.size();
    Cells_.push_back(std::move(cell));
    return true;
  }

  int Depth_ = 0;
  int ValuesDepth_ = 0;
  bool SeenValues_ = false;
  bool Unusual_ = false;
  std::string Key_;
  std::vector<std::string> Keys_;
  std::optional<int64_t> FieldCount_;
  std::vector<std::optional<std::string>> Cells_;
  size_t FirstNonText_ = SIZE_MAX;
};

}  // namespace

// Reads the very layout the register server writes, {"fieldCount":N,
// "values":[...],"rowCount":M} without blanks, at memory speed. Whatever it
// does not know for sure (blanks, \u escapes, big or odd numbers, other
// layouts) it leaves to the readers below, so all give the same table.
class ResultTable::ServerListReader {
 public:
  enum class Outcome { Table, Other };

  // The cells come row after row, as the answer holds them; their texts go
  // into cellText, each followed by a NUL.
  Outcome Read(std::string_view text, std::vector<std::string>& names, std::string& cellText, Spans& cells) {
    P_ = text.data();
    End_ = P_ + text.size();
    Out_ = &cellText;
    int64_t count = 0;
    if (!Take("{\"fieldCount\":") || !Count(count) || !Take(",\"values\":[")) return Outcome::Other;
    if (count <= 0) return Outcome::Other;
    const auto columns = static_cast<size_t>(count);
    // The texts without their quotes, separators and escapes take less than
    // the answer; a cell comes roughly every 20 bytes: one allocation each.
    cellText.reserve(text.size());
    cells.reserve(text.size() / 20);
    bool first = true;
    while (P_ < End_ && *P_ != ']') {
      if (!first) {
        if (*P_ != ',') return Outcome::Other;
        ++P_;
      }
      first = false;
      const size_t start = cellText.size();
      const Kind kind = Cell();
      if (kind == Kind::Bad) return Outcome::Other;
      if (names.size() < columns) {
        if (kind != Kind::Text) return Outcome::Other;
        names.emplace_back(cellText, start);
        cellText.resize(start);
        continue;
      }
      if (kind == Kind::Null) {
        cells.push_back({0, kNull});
        continue;
      }
      cells.push_back({start, cellText.size() - start});
      cellText += '\0';
    }
    int64_t rowCount = 0;
    if (names.size() != columns || cells.size() % columns != 0 || !Take("],\"rowCount\":") || !Count(rowCount) ||
        !Take("}"))
      return Outcome::Other;
    while (P_ < End_ && (*P_ == '\n' || *P_ == '\r')) ++P_;
    return P_ == End_ ? Outcome::Table : Outcome::Other;
  }

 private:
  enum class Kind { Text, Other, Null, Bad };

  bool Take(std::string_view word) {
    if (static_cast<size_t>(End_ - P_) < word.size() || std::string_view(P_, word.size()) != word) return false;
    P_ += word.size();
    return true;
  }
  bool Count(int64_t& value) {
    const auto [ptr, ec] = std::from_chars(P_, End_, value);
    if (ec != std::errc() || ptr == P_ || *P_ == '-' || (*P_ == '0' && ptr - P_ > 1)) return false;
    P_ = ptr;
    return true;
  }
  // Appends the cell's text to *Out_.
  Kind Cell() {
    if (P_ >= End_) return Kind::Bad;
    if (*P_ == '"') return Text() ? Kind::Text : Kind::Bad;
    if (Take("null")) return Kind::Null;
    if (Take("true")) {
      *Out_ += "true";
      return Kind::Other;
    }
    if (Take("false")) {
      *Out_ += "false";
      return Kind::Other;
    }
    return Number() ? Kind::Other : Kind::Bad;
  }
  // Checks the UTF-8 as it goes, in the one pass over the text: the escapes
  // it takes make ASCII only.
  bool Text() {
    std::string& out = *Out_;
    const char* p = ++P_;
    const char* start = p;
    for (;;) {
      p += PlainJsonTextRun(reinterpret_cast<const unsigned char*>(p), static_cast<size_t>(End_ - p));
      if (p >= End_ || *p == '"') break;
      const auto c = static_cast<unsigned char>(*p);
      if (c >= 0x80) {
        const size_t length =
            Utf8SequenceLength(reinterpret_cast<const unsigned char*>(p), static_cast<size_t>(End_ - p));
        if (length == 0) return false;
        p += length;
        continue;
      }
      // Past the run only a backslash or a control character (which JSON
      // has only escaped) is ASCII.
      if (c != '\\') return false;
      out.append(start, p);
      if (++p >= End_) return false;
      switch (*p) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: return false;  // \u and anything else: the general reader
      }
      start = ++p;
    }
    if (p >= End_) return false;
    out.append(start, p);
    P_ = p + 1;
    return true;
  }
  bool Number() {
    const char* p = P_;
    if (p < End_ && *p == '-') ++p;
    const char* digits = p;
    while (p < End_ && *p >= '0' && *p <= '9') ++p;
    const auto intDigits = p - digits;
    if (intDigits == 0 || (*digits == '0' && intDigits > 1)) return false;
    const char* fraction = nullptr;
    const char* fractionEnd = nullptr;
    bool exponent = false;
    if (p < End_ && *p == '.') {
      fraction = ++p;
      while (p < End_ && *p >= '0' && *p <= '9') ++p;
      if (p == fraction) return false;
      fractionEnd = p;
    }
    if (p < End_ && (*p == 'e' || *p == 'E')) {
      exponent = true;
      ++p;
      if (p < End_ && (*p == '+' || *p == '-')) ++p;
      const char* exponentDigits = p;
      while (p < End_ && *p >= '0' && *p <= '9') ++p;
      if (p == exponentDigits) return false;
    }
    if (!fraction && !exponent) {
      if (intDigits > 18) return false;
      // The text of the number read: "-0" reads as 0.
      if (p - P_ == 2 && P_[0] == '-' && P_[1] == '0')
        *Out_ += '0';
      else
        Out_->append(P_, p);
      P_ = p;
      return true;
    }
    if (!exponent && IsShortestText(digits, intDigits, fraction, fractionEnd)) {
      Out_->append(P_, p);
      P_ = p;
      return true;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(P_, p, value);
    if (ec != std::errc() || end != p || !std::isfinite(value)) return false;
    // The text the JSON library writes for the number, as the general reader gives it.
    char buffer[64];
    char* last = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
    Out_->append(buffer, last);
    P_ = p;
    return true;
  }
  // Whether the JSON library writes the number of these digits just as they
  // stand: prices and the like ("346.74", "0.05"). With at most 15 significant
  // digits the double read back gives the same shortest digits, as long as the
  // fraction ends in no 0; the library keeps the plain form for up to 15
  // digits before the point and no more than three zeros after "0.".
  static bool IsShortestText(const char* digits, std::ptrdiff_t intDigits, const char* fraction,
                             const char* fractionEnd) {
    if (fractionEnd[-1] == '0') return false;
    std::ptrdiff_t significant = 0;
    if (intDigits == 1 && *digits == '0') {
      const char* first = fraction;
      while (first < fractionEnd && *first == '0') ++first;
      if (first - fraction > 3) return false;
      significant = fractionEnd - first;
    } else {
      significant = intDigits + (fractionEnd - fraction);
    }
    return intDigits <= 15 && significant <= 15;
  }

  const char* P_ = nullptr;
  const char* End_ = nullptr;
  std::string* Out_ = nullptr;
};

ResultTable::ResultTable(std::vector<std::string> fieldNames, std::vector<std::vector<std::optional<std::string>>> rows)
    : FieldNames_(std::move(fieldNames)), RowCount_(static_cast<int>(rows.size())), FieldTypes_(FieldNames_.size()) {
  const size_t fields = FieldNames_.size();
  std::string text;
  Spans spans;
  spans.reserve(rows.size() * fields);
  for (const auto& row : rows) {
    // A short row reads as NULLs at its end; the cells past the names are none of the table's.
    for (size_t i = 0; i < fields; ++i) {
      if (i >= row.size() || !row[i]) {
        spans.push_back({0, kNull});
        continue;
      }
      spans.push_back({text.size(), row[i]->size()});
      text += *row[i];
      text += '\0';
    }
  }
  Text_ = std::make_shared<const std::string>(std::move(text));
  Spans_ = std::make_shared<const Spans>(std::move(spans));
}

ResultTable::ResultTable(std::vector<std::string> fieldNames, std::string text, Spans spans)
    : FieldNames_(std::move(fieldNames)), FieldTypes_(FieldNames_.size()) {
  const size_t fields = FieldNames_.size();
  if (fields == 0) return;
  spans.resize(spans.size() / fields * fields);
  RowCount_ = static_cast<int>(spans.size() / fields);
  Text_ = std::make_shared<const std::string>(std::move(text));
  Spans_ = std::make_shared<const Spans>(std::move(spans));
}

namespace {

// Code built for AVX (some of the GUI libraries' drawing, for one) may leave
// the upper halves of the vector registers in use when it returns. Until they
// are cleared, every SSE instruction of ours waits on them: reading a long
// list took more than twice its time in the client after such a paint.
void ClearUpperVectorHalves() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  static const bool hasAvx = __builtin_cpu_supports("avx");
  if (hasAvx) asm volatile("vzeroupper" ::: "memory");
#endif
}

}  // namespace

std::unique_ptr<ResultTable> ResultTable::Parse(std::string_view text) {
  ClearUpperVectorHalves();
  std::vector<std::string> names;
  {
    std::string cellText;
    Spans cells;
    if (ServerListReader().Read(text, names, cellText, cells) == ServerListReader::Outcome::Table)
      return std::unique_ptr<ResultTable>(new ResultTable(std::move(names), std::move(cellText), std::move(cells)));
  }
  names.clear();
  std::vector<std::vector<std::optional<std::string>>> rows;
  switch (CompactListReader().Read(text, names, rows)) {
    case CompactListReader::Outcome::Table:
      return std::make_unique<ResultTable>(std::move(names), std::move(rows));
    case CompactListReader::Outcome::NoTable: return nullptr;
    case CompactListReader::Outcome::Unusual: break;
  }
  names.clear();
  rows.clear();
  OrderedJson doc = OrderedJson::parse(text, nullptr, false);
  if (doc.is_discarded()) return nullptr;
  if (doc.is_object()) {
    // Non-expanded layout; "FieldCount":0 is the empty statement result.
    const OrderedJson* count = nullptr;
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (SameTextAscii(it.key(), "fieldCount")) count = &it.value();
    if (count == nullptr || !count->is_number_integer()) return nullptr;
    const int fieldCount = count->get<int>();
    auto values = doc.find("values");
    if (fieldCount == 0) return std::make_unique<ResultTable>();
    if (values == doc.end() || !values->is_array() || fieldCount < 0) return nullptr;
    const auto& arr = *values;
    if (arr.size() < static_cast<size_t>(fieldCount) || arr.size() % fieldCount != 0) return nullptr;
    for (int i = 0; i < fieldCount; ++i) {
      if (!arr[i].is_string()) return nullptr;
      names.push_back(arr[i].get<std::string>());
    }
    for (size_t start = fieldCount; start < arr.size(); start += fieldCount) {
      std::vector<std::optional<std::string>> row;
      for (int i = 0; i < fieldCount; ++i) row.push_back(CellText(arr[start + i]));
      rows.push_back(std::move(row));
    }
  } else if (doc.is_array()) {
    // Expanded layout: names from the first object.
    if (!doc.empty()) {
      if (!doc[0].is_object()) return nullptr;
      for (auto it = doc[0].begin(); it != doc[0].end(); ++it) names.push_back(it.key());
    }
    for (const auto& object : doc) {
      if (!object.is_object()) return nullptr;
      std::vector<std::optional<std::string>> row;
      for (const auto& name : names) {
        auto cell = object.find(name);
        row.push_back(cell == object.end() ? std::nullopt : CellText(*cell));
      }
      rows.push_back(std::move(row));
    }
  } else {
    return nullptr;
  }
  return std::make_unique<ResultTable>(std::move(names), std::move(rows));
}

int ResultTable::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < FieldNames_.size(); ++i)
    if (SameTextAscii(FieldNames_[i], name)) return static_cast<int>(i);
  return -1;
}

int ResultTable::FieldIndexID() const {
  for (size_t i = 0; i < FieldNames_.size(); ++i)
    if (SameTextAscii(FieldNames_[i], "ID") || SameTextAscii(FieldNames_[i], "RowID")) return static_cast<int>(i);
  return -1;
}

const char* ResultTable::Get(int row, int field) const {
  if (row == 0 && field >= 0 && field < FieldCount()) return FieldNames_[field].c_str();
  if (row < 1 || row > RowCount() || field < 0 || field >= FieldCount()) return nullptr;
  const Span& cell = At(row, field);
  return cell.Length == kNull ? nullptr : Text_->data() + cell.Offset;
}

std::optional<std::string_view> ResultTable::Cell(int row, int field) const {
  if (row < 1 || row > RowCount() || field < 0 || field >= FieldCount()) return std::nullopt;
  return View(At(row, field));
}

std::string ResultTable::GetString(int row, int field) const {
  const char* p = Get(row, field);
  return p ? std::string(p) : std::string();
}

std::string ResultTable::GetString(int row, std::string_view fieldName) const {
  return GetString(row, FieldIndex(fieldName));
}

int ResultTable::RowFromID(TID id, bool notFoundMinusOne) const {
  const int field = FieldIndexID();
  if (field >= 0) {
    for (int row = 1; row <= RowCount(); ++row) {
      const char* p = Get(row, field);
      if (p && std::strtoll(p, nullptr, 10) == id) return row;
    }
  }
  return notFoundMinusOne ? -1 : RowCount();
}

void ResultTable::SetFieldType(int field, ColumnType type, int contentSize) {
  if (field < 0 || field >= FieldCount()) return;
  FieldTypes_.resize(FieldNames_.size());
  ContentSizes_.resize(FieldNames_.size(), -1);
  FieldTypes_[field] = type;
  ContentSizes_[field] = contentSize;
}

void ResultTable::SetFieldType(std::string_view fieldName, ColumnType type, int contentSize) {
  SetFieldType(FieldIndex(fieldName), type, contentSize);
}

std::optional<ColumnType> ResultTable::FieldType(int field) const {
  if (field < 0 || field >= static_cast<int>(FieldTypes_.size())) return std::nullopt;
  return FieldTypes_[field];
}

int ResultTable::FieldContentSize(int field) const {
  if (field < 0 || field >= static_cast<int>(ContentSizes_.size())) return -1;
  return ContentSizes_[field];
}

void ResultTable::SortFields(int field, bool ascending) {
  if (field < 0 || field >= FieldCount()) return;
  const auto type = FieldType(field);
  const bool numeric = type && (*type == ColumnType::Integer || *type == ColumnType::Float ||
                                *type == ColumnType::Boolean || *type == ColumnType::Enumeration ||
                                *type == ColumnType::Reference || *type == ColumnType::ModTime ||
                                *type == ColumnType::CreateTime);
  std::vector<int> order(static_cast<size_t>(RowCount_));
  for (int row = 0; row < RowCount_; ++row) order[static_cast<size_t>(row)] = row + 1;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const auto x = View(At(a, field));
    const auto y = View(At(b, field));
    if (!x || !y) return ascending ? (!x && y) : (x && !y);
    if (numeric) {
      // The texts end in a NUL.
      const double dx = std::strtod(x->data(), nullptr), dy = std::strtod(y->data(), nullptr);
      return ascending ? dx < dy : dy < dx;
    }
    return ascending ? *x < *y : *y < *x;
  });
  // The spans in the new order; the texts stay where they are.
  const size_t fields = FieldNames_.size();
  auto sorted = std::make_shared<Spans>();
  sorted->reserve(Spans_->size());
  for (const int row : order) {
    auto first = Spans_->begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(row - 1) * fields);
    sorted->insert(sorted->end(), first, first + static_cast<std::ptrdiff_t>(fields));
  }
  Spans_ = std::move(sorted);
}
