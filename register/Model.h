#pragma once
// The tables the client shares with the register server. Each record class is
// described once, as data: the server builds its schema from the same
// descriptors, so client and server can never disagree on a column.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

using TDateTime = double;   // days since 1899-12-30, fraction = time of day
using TTimeLog = int64_t;   // packed date-time, see TimeLog.h
using TID = int64_t;

enum class ColumnType {
  Text,        // Unicode text, no declared width unless MaxLength is set
  Integer,     // 32-bit signed
  Float,       // 64-bit
  DateTime,    // ISO-8601 text, "" for the zero date
  Boolean,     // stored 0/1, sent true/false
  Enumeration, // stored as its ordinal
  Reference,   // ID of a row of another table
  ModTime,     // TTimeLog, stamped on every write
  CreateTime,  // TTimeLog, stamped on insert
  Blob,        // never sent in reads or lists
};

struct ColumnDescriptor {
  std::string Name;
  ColumnType Type;
  int MaxLength = 0;  // 0 = unlimited
};

struct TableDescriptor {
  std::string Name;                        // table name: class name without "TSQL"
  std::vector<ColumnDescriptor> Columns;   // declaration order, without ID

  // Index of a column by case-insensitive name, -1 when absent.
  int ColumnIndex(std::string_view name) const;
  // Columns that travel in JSON and lists: every column but blobs.
  std::vector<const ColumnDescriptor*> SimpleColumns() const;
};

class ResultTable;

enum TUserRole : int32_t { urNone = 0, urMO = 1, urAdmin = 2, urAuditor = 3, urProvizor = 4 };

// A pointer to one member of a record, typed by the member.
using FieldRef = std::variant<std::string*, int32_t*, int64_t*, double*, bool*>;

class TSQLRecord {
 public:
  TID ID = 0;
  virtual ~TSQLRecord() = default;
  virtual const TableDescriptor& Table() const = 0;
  // One entry per column of Table().Columns, same order.
  virtual std::vector<FieldRef> Fields() = 0;

  // Fills from an object as the server returns it ("ID" or "RowID" for the key,
  // Booleans as 0/1 or true/false, dates as ISO text). Unknown keys are ignored.
  void FromJson(const nlohmann::json& object);
  // Fills from row `row` (from 1) of a result table, cells read as FromJson
  // reads text values; columns the record lacks are ignored.
  void FillFrom(const ResultTable& table, int row);
  // Resets every column and the ID.
  void Clear();
};

struct TSQLRecordWithModTime : TSQLRecord {
  TTimeLog Modified = 0;
  TTimeLog Created = 0;
};

struct TSQLAuthUser : TSQLRecord {
  std::string LogonName;
  std::string DisplayName;
  std::string PasswordHashHexa;
  TID GroupRights = 0;
  std::string Data;
  // Stores the framework hash of a plain password.
  void SetPasswordPlain(const std::string& password);
};

struct TSQLUser : TSQLAuthUser {
  TID MO = 0;
  int32_t Role = urNone;
  int32_t MOReadOnly = 0;
  TDateTime DateB = 0;
  TDateTime DateE = 0;
  static const TableDescriptor& Descriptor();
  const TableDescriptor& Table() const override { return Descriptor(); }
  std::vector<FieldRef> Fields() override;
};

struct TSQLAuthGroup : TSQLRecord {
  std::string Ident;
  int32_t SessionTimeout = 0;
  std::string AccessRights;
  static const TableDescriptor& Descriptor();
  const TableDescriptor& Table() const override { return Descriptor(); }
  std::vector<FieldRef> Fields() override;
};

struct TSQLMO : TSQLRecord {
  std::string Name;
  std::string FullName;
  std::string Address;
  std::string Region;
  std::string Login;
  TDateTime DateB = 0;
  TDateTime DateE = 0;
  static const TableDescriptor& Descriptor();
  const TableDescriptor& Table() const override { return Descriptor(); }
  std::vector<FieldRef> Fields() override;
};

struct TSQLOptions : TSQLRecord {
  int32_t MO = 0;
  std::string Name;
  std::string Value;
  static const TableDescriptor& Descriptor();
  const TableDescriptor& Table() const override { return Descriptor(); }
  std::vector<FieldRef> Fields() override;
};

struct TSQLRecs : TSQLRecordWithModTime {
  int32_t MO = 0;
  int32_t DrugID = 0;
  std::string Series;
  double MnfPrice = 0;
  double PrcPrice = 0;
  double TotDrugQn = 0;
  int32_t VendorID = 0;
  int32_t ZakupkaID = 0;
  std::string RekvType;
  std::string RekvNum;
  TDateTime RekvDate = 0;
  int32_t Reason = 0;
  int32_t Year = 0;
  int32_t Month = 0;
  static const TableDescriptor& Descriptor();
  const TableDescriptor& Table() const override { return Descriptor(); }
  std::vector<FieldRef> Fields() override;

  // A new record loaded by the ID in row `row` (from 1) of ListTable.
  // Throws EConvertError when the row or the ID column is missing.
  static std::unique_ptr<TSQLRecs> GetCurrent(int row);
};

struct TSQLRZVendor : TSQLRecord {
  int32_t VendorID = 0;
  std::string VendorINN;
  std::string VendorNm;
  std::string VendorAddress;
  bool Actual = false;
  static const TableDescriptor& Descriptor();
  const TableDescriptor& Table() const override { return Descriptor(); }
  std::vector<FieldRef> Fields() override;
};

struct TSQLRZLS : TSQLRecord {
  int32_t DrugID = 0;
  std::string TradeNmR;
  std::string InnR;
  int32_t PackNx = 0;
  std::string DosageR;
  std::string PackQn;
  std::string Pack;
  std::string DrugFmNmRS;
  std::string Segment;
  int32_t Year = 0;
  int32_t Month = 0;
  double Series = 0;
  double TotDrugQn = 0;
  double MnfPrice = 0;
  double PrcPrice = 0;
  double RtlPrice = 0;
  double Funds = 0;
  int32_t VendorID = 0;
  std::string Remark;
  int32_t SrcOrg = 0;
  std::string EAN;
  double MaxMnfPrice = 0;
  std::string ExpiTermR;
  std::string ClNm;
  std::string MnfNm;
  std::string PckNm;
  std::string RegNr;
  TDateTime RegDate = 0;
  bool Actual = false;
  bool Nark = false;
  static const TableDescriptor& Descriptor();
  const TableDescriptor& Table() const override { return Descriptor(); }
  std::vector<FieldRef> Fields() override;
};

struct TSQLZakupka : TSQLRecord {
  std::string Name;
  static const TableDescriptor& Descriptor();
  const TableDescriptor& Table() const override { return Descriptor(); }
  std::vector<FieldRef> Fields() override;
};

struct TSQLReason : TSQLRecord {
  std::string Name;
  static const TableDescriptor& Descriptor();
  const TableDescriptor& Table() const override { return Descriptor(); }
  std::vector<FieldRef> Fields() override;
};

// The framework model: a root URI and the tables in a fixed order.
class TSQLModel {
 public:
  TSQLModel(std::string root, std::vector<const TableDescriptor*> tables);
  const std::string& Root() const { return Root_; }
  const std::vector<const TableDescriptor*>& Tables() const { return Tables_; }
  // Case-insensitive lookup by table name; nullptr when unknown.
  const TableDescriptor* Find(std::string_view name) const;

 private:
  std::string Root_;
  std::vector<const TableDescriptor*> Tables_;
};

std::unique_ptr<TSQLModel> CreateDataModel();

// "Д" when the Nark cell text reads true, "Н" otherwise (absent, "0", "fals...").
std::string FormatNarcoticMark(const char* cellText);
std::string FormatNarcoticMark(const std::string& cellText);

// Case-insensitive ASCII comparison, as the framework compares identifiers.
bool SameTextAscii(std::string_view a, std::string_view b);
