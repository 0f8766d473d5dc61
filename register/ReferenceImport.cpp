#include "ReferenceImport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "DateTime.h"
#include "Formatting.h"
#include "MaintenanceReport.h"
#include "Session.h"
#include "TextConvert.h"
#include "WorkingFolders.h"

namespace {

constexpr const char* kDrugFile = "ls.csv";
constexpr const char* kVendorFile = "vendors.csv";
constexpr int kDrugColumns = 28;      // the RZLS columns read from a line; Actual follows
constexpr int kVendorColumns = 4;     // the RZVendor columns read from a line; Actual follows
constexpr int kDrugBarCodeColumn = 20;
constexpr int kDrugRegDateColumn = 27;
constexpr int kVendorNameColumn = 2;
constexpr int kLoginFields = 6;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Where(const std::string& fileName, size_t lineIndex) {
  // Line numbers count from 1 and include the header.
  return fileName + ", line " + std::to_string(lineIndex + 1);
}

// Starts the file's entry in the report and times it; on an exception the
// entry records the error before the exception goes on.
class FileReportScope {
 public:
  explicit FileReportScope(const std::string& fileName) : Start_(Clock::now()) {
    auto& files = MaintenanceReport().Files;
    files.emplace_back();
    Index_ = files.size() - 1;
    Report().FileName = fileName;
  }
  ~FileReportScope() { Report().Seconds = SecondsSince(Start_); }
  TImportFileReport& Report() { return MaintenanceReport().Files[Index_]; }

  [[noreturn]] void Fail(const std::exception& error) {
    Report().Error = error.what();
    throw;
  }

 private:
  size_t Index_ = 0;
  Clock::time_point Start_;
};

// A line outside the format: too few fields, or empty.
bool MalformedLine(TImportFileReport& report, const std::string& fileName, size_t lineIndex,
                   const std::string& line, const std::vector<std::string>& fields, size_t needed) {
  std::string reason;
  if (line.empty())
    reason = "empty line";
  else if (fields.size() < needed)
    reason = std::to_string(fields.size()) + " fields, " + std::to_string(needed) + " needed";
  else
    return false;
  report.Skipped++;
  report.Notes.push_back(Where(fileName, lineIndex) + ": skipped, " + reason);
  return true;
}

// The batch being built, with the kind of each queued command so that the
// server's answers can be counted.
struct QueuedBatch {
  // How many commands of a refused batch were committed, from the failing
  // command's number in the server's text ("batch command 1003 (POST@User)
  // failed: ..."): the whole chunks before it. 0 when the text names none
  // (a batch refused before its first row: nothing of it was written).
  // The last commit failing ("batch commit failed: ...") loses the last chunk.
  size_t CommittedBefore(const std::string& reason) const {
    if (Batch.RowsPerTransaction() <= 0) return 0;
    const size_t chunk = static_cast<size_t>(Batch.RowsPerTransaction());
    if (reason.find("batch commit failed") != std::string::npos)
      return IsUpdate.empty() ? 0 : (IsUpdate.size() - 1) / chunk * chunk;
    constexpr std::string_view kMarker = "batch command ";
    const size_t at = reason.find(kMarker);
    if (at == std::string::npos) return 0;
    size_t failing = 0;
    const char* first = reason.data() + at + kMarker.size();
    const auto [end, ec] = std::from_chars(first, reason.data() + reason.size(), failing);
    if (ec != std::errc() || end == first || failing == 0) return 0;
    return (failing - 1) / chunk * chunk;
  }

  TSQLRestBatch Batch;
  std::vector<bool> IsUpdate;

  void Queue(TSQLRecord& record, TImportFileReport& report) {
    if (record.ID == 0) {
      Batch.Add(record);
      report.InsertsQueued++;
    } else {
      Batch.Update(record);
      report.UpdatesQueued++;
    }
    IsUpdate.push_back(record.ID != 0);
  }

  void Send(TSQLHttpClient& client, TImportFileReport& report) {
    std::vector<int64_t> results;
    report.BatchStatus = client.BatchSend(Batch, &results);
    if (report.BatchStatus != 200 || results.size() != IsUpdate.size()) {
      // Kept now: the next file's requests replace the client's last error.
      report.ServerReason = client.LastErrorMessage();
      // The server commits every N rows and undoes only the chunk of the
      // row that failed: what came before it stays written.
      const size_t committed = std::min(CommittedBefore(report.ServerReason), IsUpdate.size());
      for (size_t i = 0; i < committed; ++i) (IsUpdate[i] ? report.Updated : report.Inserted)++;
      report.Refused = static_cast<int>(IsUpdate.size() - committed);
      return;
    }
    // Inserts answer the new ID (0 when refused), updates 200 (304 when refused).
    for (size_t i = 0; i < results.size(); ++i) {
      if (IsUpdate[i] && results[i] == 200)
        report.Updated++;
      else if (!IsUpdate[i] && results[i] > 0)
        report.Inserted++;
      else
        report.Refused++;
    }
  }
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// StrToInt: optional leading blanks, an optional sign, decimal digits, nothing after.
int32_t StrictInteger(const std::string& text, const std::string& where, const char* column) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last || first == last)
    throw EConvertError(where + ": \"" + text + "\" is not an integer (" + column + ")");
  return value;
}

void StoreValue(ColumnType type, const FieldRef& field, const std::string& value) {
  switch (type) {
    case ColumnType::Text:
    case ColumnType::Blob:
      if (auto* s = std::get_if<std::string*>(&field)) **s = value;
      return;
    case ColumnType::Float:
      if (auto* d = std::get_if<double*>(&field)) **d = FrameworkFloat(value);
      return;
    case ColumnType::DateTime:
      if (auto* d = std::get_if<double*>(&field)) **d = Iso8601ToDateTime(value).value_or(0);
      return;
    case ColumnType::Boolean:
      if (auto* b = std::get_if<bool*>(&field)) **b = value == "1" || value == "TRUE" || value == "YES";
      return;
    case ColumnType::Integer:
    case ColumnType::Enumeration:
    case ColumnType::Reference:
    case ColumnType::ModTime:
    case ColumnType::CreateTime: {
      const int64_t number = LeadingInteger(value);
      if (auto* i32 = std::get_if<int32_t*>(&field)) **i32 = static_cast<int32_t>(number);
      else if (auto* i64 = std::get_if<int64_t*>(&field)) **i64 = number;
      return;
    }
  }
}

void SetActual(TSQLRecord& record) {
  const int index = record.Table().ColumnIndex("Actual");
  if (index < 0) return;
  // Fields() hands out a fresh vector; keep it alive while the pointer into it is used.
  std::vector<FieldRef> fields = record.Fields();
  if (auto* b = std::get_if<bool*>(&fields[static_cast<size_t>(index)])) **b = true;
}

}  // namespace

int64_t LeadingInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (value < std::numeric_limits<int64_t>::max() / 10) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

double FrameworkFloat(const std::string& text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  const char* digits = first != last && *first == '-' ? first + 1 : first;
  // from_chars would also take "inf" and "nan", which are no numbers here.
  if (digits == last || !(std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.')) return 0;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec != std::errc() || ptr != last) return 0;
  return value;
}

std::string NormalizeBarCode(const std::string& text) {
  if (text.empty() || text == "~") return text;
  double value = 0;
  if (!TryStrToFloat(text, value, FormatSettings)) throw EConvertError("\"" + text + "\" is not a number");
  return FloatToStr(value, FormatSettings);
}

void ImportCSVTable(TSQLHttpClient& client, TSQLRecordClass recordClass, const std::string& fileName,
                    const std::string& keyColumn, int32_t rowsPerTransaction, bool quoted) {
  FileReportScope scope(fileName);
  TImportFileReport& report = scope.Report();
  try {
    const bool drugs = fileName == kDrugFile;
    const bool vendors = fileName == kVendorFile;
    std::unique_ptr<TSQLRecord> prototype = recordClass();
    const TableDescriptor& table = prototype->Table();
    const size_t columnsRead = drugs ? kDrugColumns : vendors ? kVendorColumns : table.Columns.size();
    const std::string condition = keyColumn + " = ?";
    // A row is found again by its key as stored: upper case, quotes removed.
    // Looked up as written, a name in lower case would never be found and
    // each run would add it once more.
    const int keyIndex = std::max(0, table.ColumnIndex(keyColumn));

    QueuedBatch batch{TSQLRestBatch(client, table, rowsPerTransaction), {}};
    InitializePaths({pdData});
    const std::vector<std::string> lines = ReadTextFileLines(DataPath + fileName);

    for (size_t lineIndex = 1; lineIndex < lines.size(); ++lineIndex) {
      const std::string& line = lines[lineIndex];
      report.RowsRead++;
      const std::vector<std::string> fields = SplitFields(line);
      if (MalformedLine(report, fileName, lineIndex, line, fields, columnsRead)) continue;

      std::string key = UnicodeUpperCase(fields[static_cast<size_t>(keyIndex)]);
      if (quoted) key = RemoveQuotes(key);
      std::unique_ptr<TSQLRecord> record = recordClass();
      client.Retrieve(condition, {BoundText(key)}, *record);

      std::vector<FieldRef> refs = record->Fields();
      bool skipped = false;
      for (size_t i = 0; i < columnsRead && i < table.Columns.size(); ++i) {
        std::string value = UnicodeUpperCase(fields[i]);
        if (quoted) value = RemoveQuotes(value);
        if (drugs && i == kDrugBarCodeColumn) {
          try {
            value = NormalizeBarCode(value);
          } catch (const EConvertError&) {
            throw EConvertError(Where(fileName, lineIndex) + ": bar code \"" + value + "\" is not a number (EAN)");
          }
          StoreValue(ColumnType::Text, refs[i], value);
        } else if (drugs && i == kDrugRegDateColumn) {
          TDateTime date = 0;
          try {
            date = ParseDateOrZero(value, FormatSettings);
          } catch (const EConvertError&) {
            throw EConvertError(Where(fileName, lineIndex) + ": \"" + value + "\" is not a date (RegDate)");
          }
          if (auto* d = std::get_if<double*>(&refs[i])) **d = date;
        } else if (vendors && i == kVendorNameColumn && value.empty()) {
          skipped = true;
          break;
        } else {
          StoreValue(table.Columns[i].Type, refs[i], value);
        }
      }
      if (skipped) {
        report.Skipped++;
        continue;
      }
      if (drugs || vendors) SetActual(*record);
      batch.Queue(*record, report);
    }
    batch.Send(client, report);
  } catch (const std::exception& error) {
    scope.Fail(error);
  }
}

void ImportLogins(const std::string& fileName) {
  FileReportScope scope(fileName);
  TImportFileReport& report = scope.Report();
  try {
    if (!RestClient) throw EInOutError(fileName + ": no connection to the server");
    QueuedBatch batch{TSQLRestBatch(*RestClient, TSQLUser::Descriptor(), 1000), {}};
    const std::vector<std::string> lines = ReadTextFileLines(DataPath + fileName);
    const TDateTime validFrom = StrToDateTime("01.01.2014", FormatSettings);

    // Logon names are unique, compared as the server does (ASCII case aside):
    // of lines that repeat a name the last one is imported, as later lines
    // correct earlier ones, and the earlier ones are skipped.
    const auto nameKey = [](std::string name) {
      for (auto& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      return name;
    };
    std::unordered_map<std::string, size_t> lastLineOf;
    for (size_t lineIndex = 1; lineIndex < lines.size(); ++lineIndex) {
      const std::vector<std::string> fields = SplitFields(lines[lineIndex]);
      if (!lines[lineIndex].empty() && fields.size() >= kLoginFields) lastLineOf[nameKey(fields[1])] = lineIndex;
    }

    for (size_t lineIndex = 1; lineIndex < lines.size(); ++lineIndex) {
      const std::string& line = lines[lineIndex];
      report.RowsRead++;
      const std::vector<std::string> fields = SplitFields(line);
      if (MalformedLine(report, fileName, lineIndex, line, fields, kLoginFields)) continue;

      const std::string where = Where(fileName, lineIndex);
      if (const size_t last = lastLineOf[nameKey(fields[1])]; last != lineIndex) {
        report.Skipped++;
        report.Notes.push_back(where + ": skipped, the logon name \"" + fields[1] + "\" is given again on line " +
                               std::to_string(last + 1) + ", which is imported");
        continue;
      }
      TSQLUser user;
      // A user already there is updated: logon names are unique.
      RestClient->Retrieve("LogonName = ?", {BoundText(fields[1])}, user);
      user.DisplayName = fields[0];
      user.LogonName = fields[1];
      user.SetPasswordPlain(fields[2]);
      user.GroupRights = StrictInteger(fields[3], where, "GroupRights");
      user.MO = StrictInteger(fields[4], where, "MO");
      user.Role = StrictInteger(fields[5], where, "Role");
      user.MOReadOnly = 0;
      user.DateB = validFrom;
      batch.Queue(user, report);
    }
    batch.Send(*RestClient, report);
  } catch (const std::exception& error) {
    scope.Fail(error);
  }
}
