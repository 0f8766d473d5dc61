/*
 * Turns client values into checked column values and runs the REST interface's single-row reads
 * and writes against SQLite. Values pass through ValueFromJson or ValueFromText into a RowValues,
 * one key or position at a time, and are range-checked on the way. Insert, Update, Delete and
 * UpdateField first apply the access rules: the table right, then the organisation of new values
 * and of existing rows. They then bind the values to a statement that WriteStatement prepares once
 * per column set. Reads use a per-table SELECT built in the constructor. They keep rows in memory
 * only while the database's commit count stays where it was when the rows were read.
 */
#include "RecordStore.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "JsonValues.h"
#include "ServerText.h"

namespace {

// Checked in ValueFromText only after the blob marker and the number range, so an oversized text
// that spells a huge number is refused as out of range.
constexpr size_t kMaxTextBytes = 1024 * 1024;

// Wraps a model name in double quotes for use as an SQL identifier: User becomes "User".
std::string Quoted(std::string_view name) {
  std::string out(1, '"');
  out.append(name).push_back('"');
  return out;
}

// 2^63: no column keeps a number of this size or more exactly. SQLite keeps
// a whole number beyond the signed 64-bit range, a float that large, or a
// text that a numeric column reads as such a number, as an inexact float,
// and one beyond a float as infinity, which JSON cannot carry back: each is
// refused, as the whole numbers from 2^63 on are.
constexpr double kTwoTo63 = 9223372036854775808.0;

// Example: 1e19 and infinity fail, NaN fails isfinite, and -9.2e18 passes because its magnitude is
// below 2^63.
bool WithinRange(double value) { return std::isfinite(value) && std::fabs(value) < kTwoTo63; }

// Whether SQLite turns a text stored in the column into a number when the
// text spells one (numeric affinity).
bool ReadsTextsAsNumbers(const ColumnDescriptor& column) {
  // Text, DateTime and Blob keep texts as written; every other listed type counts as numeric.
  switch (column.Type) {
    case ColumnType::Text:
    case ColumnType::DateTime:
    case ColumnType::Blob: return false;
    case ColumnType::Integer:
    case ColumnType::Float:
    case ColumnType::Boolean:
    case ColumnType::Enumeration:
    case ColumnType::Reference:
    case ColumnType::ModTime:
    case ColumnType::CreateTime: return true;
  }
  // Reached only for a value outside the enumerators listed above.
  return false;
}

// Whether the text is a decimal number, as SQLite's numeric affinity reads
// one (blanks around it, a sign, digits with a point, an exponent), that
// lies beyond the range.
bool SpellsNumberBeyondRange(std::string_view text) {
  // Blanks are the space and the characters from tab to carriage return, trimmed from both ends
  // before the number is parsed.
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // digits counts both sides of the point, so ".5" and "5." are numbers but "." alone is not.
  size_t i = 0, digits = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  for (; i < text.size() && digit(text[i]); ++i) ++digits;
  bool whole = true;
  if (i < text.size() && text[i] == '.') {
    whole = false;
    for (++i; i < text.size() && digit(text[i]); ++i) ++digits;
  }
  // Rejects a text with no digits (such as "+", "." or ""), which is then stored as text.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    whole = false;
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t start = i;
    while (i < text.size() && digit(text[i])) ++i;
    // An exponent needs at least one digit: "1e" and "1e+" are not numbers.
    if (i == start) return false;
  }
  // Trailing characters make it no number: "12abc" returns false.
  if (i != text.size()) return false;
  // from_chars takes no leading '+', hence its removal. Example: "9223372036854775807" fits int64
  // and returns false, while "9223372036854775808" overflows and returns true.
  if (whole) {
    if (text.front() == '+') text.remove_prefix(1);
    int64_t value = 0;
    return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range;
  }
  // Fractions and exponents go through strtod: "1e19" gives 1e19, which is at least 2^63, and
  // "1e400" gives infinity; both return true.
  return !WithinRange(std::strtod(std::string(text).c_str(), nullptr));
}

RequestError OutOfRange(const ColumnDescriptor& column, std::string_view written) {
  // The error quotes at most 48 bytes of what the client wrote, followed by "..." when it was
  // longer.
  constexpr size_t kShown = 48;
  std::string shown(written.substr(0, kShown));
  if (written.size() > kShown) shown += "...";
  return RequestError(400, "the value of " + column.Name + " lies beyond the signed 64-bit range: " + shown);
}

// Throws for a value that no column keeps exactly (see kTwoTo63).
void RefuseBeyondRange(const ColumnDescriptor& column, const SqlValue& value, std::string_view written) {
  // Only floats and texts are checked, because an int64 already lies within the range.
  const auto* number = std::get_if<double>(&value);
  const auto* text = std::get_if<std::string>(&value);
  if ((number && !WithinRange(*number)) || (text && ReadsTextsAsNumbers(column) && SpellsNumberBeyondRange(*text)))
    throw OutOfRange(column, written);
}

// Either key sets the row's ID (ForcedID) rather than a column.
bool IsIdKey(std::string_view key) { return SameTextAscii(key, "ID") || SameTextAscii(key, "RowID"); }

// Columns that never travel to a client.
bool IsHidden(const ColumnDescriptor& column) {
  // MakeRowRead leaves these columns out of every row read.
  return column.Type == ColumnType::Blob || column.Name == "PasswordHashHexa";
}

SqlValue ValueFromText(const ColumnDescriptor& column, std::string&& s) {
  // A text that starts with this fixed three-byte marker carries base64 blob bytes after it; a
  // decode failure is a 400.
  if (s.starts_with("\xEF\xBF\xB0")) {
    BlobValue blob;
    if (!Base64Decode(std::string_view(s).substr(3), blob.Bytes))
      throw RequestError(400, "malformed blob value of " + column.Name);
    return blob;
  }
  // Runs before the Boolean conversion, so "1e30" in a Boolean column is refused rather than
  // turned into 1.
  if (ReadsTextsAsNumbers(column) && SpellsNumberBeyondRange(s)) throw OutOfRange(column, s);
  // The text is converted by JsonToBool as a JSON string and stored as 0 or 1.
  if (column.Type == ColumnType::Boolean) return int64_t{JsonToBool(nlohmann::json(s)) ? 1 : 0};
  // No column of the register holds more than a line or two; a huge text
  // would only swell every list that shows it.
  if (s.size() > kMaxTextBytes)
    throw RequestError(400, "a text of " + column.Name + " longer than " + std::to_string(kMaxTextBytes) +
                                " bytes is refused");
  // The caller's buffer is moved into the value, not copied.
  return std::move(s);
}

// Maps JSON to SQL values: null to NULL, booleans to 0 or 1, integers to int64 and floats to
// double; strings go through ValueFromText.
SqlValue ValueFromJson(const ColumnDescriptor& column, const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null: return std::monostate{};
    case nlohmann::json::value_t::boolean: return int64_t{v.get<bool>() ? 1 : 0};
    case nlohmann::json::value_t::number_integer: return v.get<int64_t>();
    case nlohmann::json::value_t::number_unsigned:
      // Stored as SQLite's signed integer, 2^63 and above would come back negative.
      if (v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) throw OutOfRange(column, v.dump());
      return static_cast<int64_t>(v.get<uint64_t>());
    case nlohmann::json::value_t::number_float:
      // Whole numbers beyond the range come from the parser as floats too.
      if (!WithinRange(v.get<double>())) throw OutOfRange(column, v.dump());
      // A float in a Boolean column becomes 0 only when it equals zero: 0.5 gives 1.
      if (column.Type == ColumnType::Boolean) return int64_t{v.get<double>() != 0 ? 1 : 0};
      return v.get<double>();
    case nlohmann::json::value_t::string: return ValueFromText(column, std::string(v.get_ref<const std::string&>()));
    // Arrays, objects and any other kind are refused.
    default: throw RequestError(400, "value of " + column.Name + " is not a scalar");
  }
}

// Only integral JSON numbers from 1 to INT64_MAX pass. Zero, negatives, floats such as 5.0 and
// strings throw 400.
TID IdFromJson(const nlohmann::json& v) {
  if (v.is_number_integer() && v.get<int64_t>() > 0) return v.get<int64_t>();
  if (v.is_number_unsigned() && v.get<uint64_t>() > 0 && v.get<uint64_t>() <= INT64_MAX)
    return static_cast<TID>(v.get<uint64_t>());
  throw RequestError(400, "the ID must be a positive integer");
}

// The organisation a value names, or nullopt when it is no whole number.
std::optional<int64_t> AsOrganisation(const SqlValue& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) return *i;
  if (const auto* d = std::get_if<double>(&value))
    if (std::trunc(*d) == *d && std::fabs(*d) < 9e15) return static_cast<int64_t>(*d);
  if (const auto* s = std::get_if<std::string>(&value)) {
    char* end = nullptr;
    const long long n = std::strtoll(s->c_str(), &end, 10);
    if (!s->empty() && *end == '\0') return n;
  }
  return std::nullopt;
}

// A value of the one-field update as the framework's client writes it.
SqlValue LiteralValue(const std::string& text) {
  // The text is framed as an inline parameter. Anything that does not parse to exactly one
  // parameter is stored as the raw string.
  const ParameterizedSql parsed = ExtractInlineParameters(":(" + text + "):");
  if (parsed.Parameters.size() == 1) return parsed.Parameters[0];
  return text;
}

// The column a keyed value goes to; throws for an unknown or repeated column.
int KeyedColumn(const TableDescriptor& table, const RowValues& values, const std::string& key) {
  const int index = table.ColumnIndex(key);
  if (index < 0) throw RequestError(400, "unknown column " + key + " of " + table.Name);
  for (const auto& entry : values.Columns)
    if (entry.first == index) throw RequestError(400, "column " + key + " given twice");
  return index;
}

// The column of the position-th value of a SIMPLE array.
int SimpleColumn(const TableDescriptor& table, const TRecordStore::SimpleColumns& simple, size_t position) {
  if (position >= simple.size()) throw RequestError(400, "SIMPLE holds too many values for " + table.Name);
  // The pointer difference is the column's index in table.Columns. It holds only when simple
  // points into this same table's Columns.
  return static_cast<int>(simple[position] - table.Columns.data());
}

}  // namespace

void TRecordStore::PutValue(const TableDescriptor& table, RowValues& values, const std::string& key,
                            const nlohmann::json& value) {
  // ID keys set ForcedID; all other keys append in arrival order. That order also shapes
  // WriteStatement's cache key.
  if (IsIdKey(key)) {
    values.ForcedID = IdFromJson(value);
    return;
  }
  const int index = KeyedColumn(table, values, key);
  values.Columns.emplace_back(index, ValueFromJson(table.Columns[static_cast<size_t>(index)], value));
}

void TRecordStore::PutText(const TableDescriptor& table, RowValues& values, const std::string& key,
                           std::string&& text) {
  if (IsIdKey(key)) {
    values.ForcedID = IdFromJson(nlohmann::json(std::move(text)));
    return;
  }
  const int index = KeyedColumn(table, values, key);
  values.Columns.emplace_back(index, ValueFromText(table.Columns[static_cast<size_t>(index)], std::move(text)));
}

// Positional form: the position-th simple column receives the value; too many values throw in
// SimpleColumn.
void TRecordStore::PutSimpleValue(const TableDescriptor& table, const SimpleColumns& simple, RowValues& values,
                                  size_t position, const nlohmann::json& value) {
  const int index = SimpleColumn(table, simple, position);
  values.Columns.emplace_back(index, ValueFromJson(table.Columns[static_cast<size_t>(index)], value));
}

void TRecordStore::PutSimpleText(const TableDescriptor& table, const SimpleColumns& simple, RowValues& values,
                                 size_t position, std::string&& text) {
  const int index = SimpleColumn(table, simple, position);
  values.Columns.emplace_back(index, ValueFromText(table.Columns[static_cast<size_t>(index)], std::move(text)));
}

void TRecordStore::CheckSimpleComplete(const TableDescriptor& table, const SimpleColumns& simple,
                                       const RowValues& values) {
  // Called after the last value: with three simple columns and two values given, this throws 400.
  if (values.Columns.size() != simple.size())
    throw RequestError(400, "SIMPLE holds too few values for " + table.Name);
}

RowValues TRecordStore::ValuesFromObject(const TableDescriptor& table, const nlohmann::json& object) const {
  if (!object.is_object()) throw RequestError(400, "a JSON object of " + table.Name + " values is expected");
  RowValues values;
  // nlohmann::json keeps object keys sorted, so Columns follows key order, not the body's order.
  for (const auto& [key, value] : object.items()) PutValue(table, values, key, value);
  return values;
}

RowValues TRecordStore::ValuesFromSimpleArray(const TableDescriptor& table, const nlohmann::json& array) const {
  if (!array.is_array()) throw RequestError(400, "SIMPLE expects an array of values");
  RowValues values;
  // Taken once per array rather than once per value.
  const SimpleColumns simple = table.SimpleColumns();
  for (size_t i = 0; i < array.size(); ++i) PutSimpleValue(table, simple, values, i, array[i]);
  CheckSimpleComplete(table, simple, values);
  return values;
}

// Example for columns Name (Text) and Data (Blob): the Sql is SELECT ID,"Name" FROM "T" WHERE
// ID=?1, and Keys holds {"ID": and ,"Name":. There is exactly one key per selected column, which
// ReadFromDatabase's size sum relies on.
TRecordStore::RowRead TRecordStore::MakeRowRead(const TableDescriptor& table) {
  RowRead read;
  read.Sql = "SELECT ID";
  read.Keys.push_back("{\"ID\":");
  for (const auto& c : table.Columns) {
    if (IsHidden(c)) continue;
    read.Sql += ',';
    read.Sql += Quoted(c.Name);
    std::string key(1, ',');
    AppendJsonQuoted(key, c.Name);
    key += ':';
    read.Keys.push_back(std::move(key));
  }
  read.Sql += " FROM " + Quoted(table.Name) + " WHERE ID=?1";
  return read;
}

TRecordStore::TRecordStore(TRegisterDatabase& db) : Db_(db) {
  // Built for every table of the model before any request; ReadFromDatabase reads Reads_ without a
  // lock because nothing changes it later.
  for (const TableDescriptor* table : db.Model().Tables()) Reads_.emplace(table, MakeRowRead(*table));
}

namespace {
// What the kept rows may take: enough for the records a user is looking
// through, not a copy of the register.
constexpr size_t kKeptRowsMax = 4096;
// Together with kKeptRowsMax, reaching either limit empties the whole store rather than evicting
// single rows.
constexpr size_t kKeptBytesMax = 4u * 1024 * 1024;
// Rows larger than this are returned but never kept.
constexpr size_t kKeptRowMax = 64 * 1024;
}  // namespace

std::optional<std::string> TRecordStore::Read(const TableDescriptor& table, TID id, size_t maxBytes,
                                              LongRow* longRow) {
  // Read before the row: the row is then at least this recent.
  const uint64_t commits = Db_.CommitsSoFar();
  const RowKey key{&table, id};
  {
    std::lock_guard<std::mutex> lock(KeptMutex_);
    // Kept entries answer only while no commit has happened since they were read.
    if (KeptCommits_ == commits) {
      if (const auto kept = Kept_.find(key); kept != Kept_.end()) return kept->second;
      // A known long row short-circuits only when the caller set a limit; with maxBytes 0 it is
      // read in full.
      if (const auto found = LongRows_.find(key); found != LongRows_.end() && maxBytes) {
        // AnswerBytes is the size recorded by an earlier full read, or 0 if none happened.
        if (longRow) *longRow = {true, found->second};
        return std::nullopt;
      }
    }
  }
  bool isLong = false;
  std::optional<std::string> row = ReadFromDatabase(table, id, maxBytes, &isLong);
  if (longRow) *longRow = {isLong, 0};
  const bool keep = row && row->size() <= kKeptRowMax;
  // Leaves without the lock unless the row is long, small enough to keep, or a full (unlimited)
  // read whose size may belong in LongRows_.
  if (!isLong && !keep && !(row && !maxBytes)) return row;
  std::lock_guard<std::mutex> lock(KeptMutex_);
  const uint64_t now = Db_.CommitsSoFar();
  // A commit since the read: the row may already be older than the newest.
  if (now != commits) return row;
  // Starts a new generation when the commit count moved or a limit would be passed. Example: with
  // 4096 rows kept, the next row clears them all and becomes the only one.
  if (KeptCommits_ != commits || Kept_.size() >= kKeptRowsMax || LongRows_.size() >= kKeptRowsMax ||
      KeptBytes_ + (keep ? row->size() : 0) > kKeptBytesMax) {
    Kept_.clear();
    LongRows_.clear();
    KeptBytes_ = 0;
    KeptCommits_ = commits;
  }
  if (isLong) {
    // try_emplace keeps a size already recorded.
    LongRows_.try_emplace(key, 0);
  } else if (const auto found = LongRows_.find(key); found != LongRows_.end() && row) {
    found->second = row->size();
  } else if (keep && Kept_.try_emplace(key, *row).second) {
    KeptBytes_ += row->size();
  }
  return row;
}

void TRecordStore::DropKeptRows() {
  std::lock_guard<std::mutex> lock(KeptMutex_);
  // KeptCommits_ stays as it is; later reads simply fill the maps again.
  Kept_.clear();
  LongRows_.clear();
  KeptBytes_ = 0;
}

std::optional<std::string> TRecordStore::ReadFromDatabase(const TableDescriptor& table, TID id, size_t maxBytes,
                                                          bool* tooLong) {
  const auto known = Reads_.find(&table);
  // A table of another model than the database's is read all the same.
  const RowRead made = known == Reads_.end() ? MakeRowRead(table) : RowRead{};
  const RowRead& read = known == Reads_.end() ? made : known->second;
  const auto reader = Db_.LeaseReader();
  Statement& stmt = reader->Cached(read.Sql);
  stmt.Bind(1, int64_t{id});
  if (!stmt.Step()) return std::nullopt;
  // Sums every selected cell's byte size before any JSON is built. Example: a limit of 16384 with
  // cells of 10000 and 8000 bytes gives 18000, so nullopt with tooLong set.
  if (maxBytes) {
    size_t bytes = 0;
    SqliteCell cell;
    for (size_t c = 0; c < read.Keys.size(); ++c) {
      cell.Read(stmt.Handle(), static_cast<int>(c));
      bytes += cell.Bytes;
    }
    if (bytes > maxBytes) {
      stmt.Reset();
      if (tooLong) *tooLong = true;
      return std::nullopt;
    }
  }
  std::string out;
  AppendRowJson(out, stmt.Handle(), read.Keys);
  stmt.Reset();
  return out;
}

void TRecordStore::CheckTable(const TableDescriptor& table, const TAccess& access) const {
  if (!access.CanWrite(table)) throw RequestError(403, "no right to write " + table.Name);
}

void TRecordStore::CheckNewValues(const TableDescriptor& table, const RowValues& values,
                                  const TAccess& access) const {
  // Only the MO column is checked; values without MO pass here, and Insert adds its own rule.
  if (!access.NeedsRowCheck()) return;
  const int moColumn = table.ColumnIndex("MO");
  for (const auto& [index, value] : values.Columns) {
    if (index != moColumn) continue;
    const auto mo = AsOrganisation(value);
    // A value that is no whole number, such as "abc", is refused like another organisation's.
    if (!mo || !access.OwnsRow(*mo)) throw RequestError(403, "the row belongs to another organisation");
  }
}

void TRecordStore::CheckExistingRow(const TableDescriptor& table, TID id, const TAccess& access) {
  if (!access.NeedsRowCheck()) return;
  Statement& stmt = Db_.Cached("SELECT \"MO\" FROM " + Quoted(table.Name) + " WHERE ID=?1");
  stmt.Bind(1, int64_t{id});
  // An absent row passes; the later UPDATE or DELETE then touches nothing.
  if (!stmt.Step()) return;  // nothing there to protect
  // A NULL or non-integer MO counts as not owned.
  const bool owned = sqlite3_column_type(stmt.Handle(), 0) == SQLITE_INTEGER &&
                     access.OwnsRow(sqlite3_column_int64(stmt.Handle(), 0));
  stmt.Reset();
  if (!owned) throw RequestError(403, "the row belongs to another organisation");
}

Statement& TRecordStore::WriteStatement(char verb, const TableDescriptor& table, const RowValues& values) {
  // Batches write thousands of rows of one shape: the key is cheap, the SQL is built once.
  std::string key(1, verb);
  key += table.Name;
  key += values.ForcedID ? '#' : ':';
  for (const auto& entry : values.Columns) key += static_cast<char>(entry.first + 1);
  auto& slot = Writes_[key];
  if (slot) {
    // A reused statement is reset before the caller binds new values.
    slot->Reset();
    return *slot;
  }
  std::string sql;
  // Example: a forced ID with columns Name and MO gives INSERT INTO "T"(ID,"Name","MO")
  // VALUES(?1,?2,?3); with neither, INSERT INTO "T" DEFAULT VALUES.
  if (verb == 'I') {
    std::string columns, params;
    int n = 0;
    if (values.ForcedID) {
      columns = "ID";
      params = "?1";
      n = 1;
    }
    for (const auto& entry : values.Columns) {
      if (n) {
        columns += ',';
        params += ',';
      }
      columns += Quoted(table.Columns[static_cast<size_t>(entry.first)].Name);
      params += '?';
      params += std::to_string(++n);
    }
    sql = "INSERT INTO " + Quoted(table.Name);
    sql += n ? "(" + columns + ") VALUES(" + params + ")" : std::string(" DEFAULT VALUES");
  } else {
    sql = "UPDATE " + Quoted(table.Name) + " SET ";
    int n = 0;
    for (const auto& entry : values.Columns) {
      if (n) sql += ',';
      sql += Quoted(table.Columns[static_cast<size_t>(entry.first)].Name);
      sql += "=?";
      sql += std::to_string(++n);
    }
    // The ID parameter follows the columns: two columns give WHERE ID=?3, which Update binds last.
    sql += " WHERE ID=?";
    sql += std::to_string(n + 1);
  }
  // Clearing destroys the element slot refers to, so the new statement is stored through a fresh
  // lookup.
  if (Writes_.size() > 256) {
    Writes_.clear();
    return *(Writes_[key] = std::make_unique<Statement>(Db_.Handle(), sql));
  }
  slot = std::make_unique<Statement>(Db_.Handle(), sql);
  return *slot;
}

TID TRecordStore::Insert(const TableDescriptor& table, const RowValues& values, const TAccess& access) {
  CheckTable(table, access);
  // IDs are the server's to give. The administrator may still choose one, as
  // the framework's clients can, within the range that leaves room for more.
  if (values.ForcedID && !access.IsAdmin()) throw RequestError(403, "the server gives the IDs of new rows");
  // A ForcedID of 0 means the server picks the ID, so this applies only to a chosen ID.
  if (values.ForcedID > kHighestRowID)
    throw RequestError(400, "an ID above " + std::to_string(kHighestRowID) + " is not given");
  if (access.NeedsRowCheck()) {
    bool hasMO = false;
    // A table without an MO column matches no entry, so an organisation user cannot insert into
    // it.
    for (const auto& entry : values.Columns) hasMO |= entry.first == table.ColumnIndex("MO");
    if (!hasMO) throw RequestError(403, "a new row must name the user's organisation");
  }
  CheckNewValues(table, values, access);
  Statement& stmt = WriteStatement('I', table, values);
  int i = 0;
  if (values.ForcedID) stmt.Bind(++i, int64_t{values.ForcedID});
  for (const auto& entry : values.Columns) stmt.Bind(++i, entry.second, true);
  stmt.Step();
  stmt.Reset();
  // The ID SQLite assigned on the writer connection, or the forced one.
  const TID id = sqlite3_last_insert_rowid(Db_.Handle());
  // After a row at the top of the range the next ID would be past it, where
  // readers of JSON no longer tell IDs apart; the caller undoes the insert.
  if (id > kHighestRowID)
    throw RequestError(400, "no ID is left for a new row of " + table.Name + ": the highest, " +
                                std::to_string(kHighestRowID) + ", is taken");
  return id;
}

void TRecordStore::Update(const TableDescriptor& table, TID id, const RowValues& values, const TAccess& access) {
  CheckTable(table, access);
  // An ID in the body must equal the URL's ID.
  if (values.ForcedID && values.ForcedID != id) throw RequestError(400, "the ID of a row cannot change");
  CheckNewValues(table, values, access);
  CheckExistingRow(table, id, access);
  // With no columns, the checks above still run but no SQL is issued.
  if (values.Columns.empty()) return;
  Statement& stmt = WriteStatement('U', table, values);
  int i = 0;
  for (const auto& entry : values.Columns) stmt.Bind(++i, entry.second, true);
  stmt.Bind(++i, int64_t{id});
  stmt.Step();
  stmt.Reset();
}

// Applies the same checks as Delete without removing anything.
void TRecordStore::CheckDelete(const TableDescriptor& table, TID id, const TAccess& access) {
  CheckTable(table, access);
  CheckExistingRow(table, id, access);
}

void TRecordStore::Delete(const TableDescriptor& table, TID id, const TAccess& access) {
  CheckDelete(table, id, access);
  // Deleting an absent row changes nothing and raises no error.
  Statement& stmt = Db_.Cached("DELETE FROM " + Quoted(table.Name) + " WHERE ID=?1");
  stmt.Bind(1, int64_t{id});
  stmt.Step();
  stmt.Reset();
}

void TRecordStore::UpdateField(const TableDescriptor& table, const std::string& setName, const std::string& setValue,
                               const std::string& whereName, const std::string& whereValue, const TAccess& access) {
  CheckTable(table, access);
  const int setColumn = table.ColumnIndex(setName);
  // Blob columns are refused as if unknown.
  if (setColumn < 0 || table.Columns[static_cast<size_t>(setColumn)].Type == ColumnType::Blob)
    throw RequestError(400, "unknown column " + setName + " of " + table.Name);
  std::string where;
  if (IsIdKey(whereName)) {
    where = "ID";
  } else {
    const int whereColumn = table.ColumnIndex(whereName);
    if (whereColumn < 0) throw RequestError(400, "unknown column " + whereName + " of " + table.Name);
    where = Quoted(table.Columns[static_cast<size_t>(whereColumn)].Name);
  }
  const SqlValue value = LiteralValue(setValue);
  // Only the new value is range-checked; the where value is used as parsed.
  RefuseBeyondRange(table.Columns[static_cast<size_t>(setColumn)], value, setValue);
  const SqlValue key = LiteralValue(whereValue);
  RowValues values;
  // A one-column RowValues lets CheckNewValues apply the organisation rule when setName is MO.
  values.Columns.emplace_back(setColumn, value);
  CheckNewValues(table, values, access);
  // Example: a user of organisation 7 and matching rows with MO 7 and NULL. The NULL row makes the
  // probe find a row, so nothing is updated.
  if (access.NeedsRowCheck()) {
    // Every row it would change must be the user's own.
    Statement& foreign = Db_.Cached("SELECT 1 FROM " + Quoted(table.Name) + " WHERE " + where +
                                    "=?1 AND (\"MO\" IS NULL OR \"MO\"<>?2) LIMIT 1");
    foreign.Bind(1, key);
    foreign.Bind(2, int64_t{access.MO});
    const bool refused = foreign.Step();
    foreign.Reset();
    if (refused) throw RequestError(403, "the row belongs to another organisation");
  }
  // Every row whose where column equals the key is changed; a key that matches no row changes
  // nothing.
  Statement& update = Db_.Cached("UPDATE " + Quoted(table.Name) + " SET " +
                                 Quoted(table.Columns[static_cast<size_t>(setColumn)].Name) + "=?1 WHERE " + where +
                                 "=?2");
  update.Bind(1, value);
  update.Bind(2, key);
  update.Step();
  update.Reset();
}
