/*
 * Defines each shared table once as a static descriptor and pairs it with a Fields list of member
 * pointers in the same column order, so records can be filled generically. FromJson and FillFrom
 * match each incoming key or result column to a column index by case-insensitive ASCII name, skip
 * blobs, and pass the matching field to the JSON or text reader. The ID arrives under "ID" or
 * "RowID". CreateDataModel gathers the nine descriptors in a fixed order.
 */
#include "Model.h"

#include <openssl/sha.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "DateTime.h"
#include "JsonValues.h"
#include "ResultTable.h"

namespace {

// ASCII only, whatever the process locale says about the other bytes.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Checks lengths first, then compares byte by byte, folding only A to Z. Bytes at or above 0x80
// must match exactly, so "RowId" equals "ROWID" but Cyrillic letters in different case do not.
bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Linear scan in declaration order; the first case-insensitive match wins, so the index lines up
// with the record's Fields() entry at the same position.
int TableDescriptor::ColumnIndex(std::string_view name) const {
  for (size_t i = 0; i < Columns.size(); ++i)
    if (SameTextAscii(Columns[i].Name, name)) return static_cast<int>(i);
  return -1;
}

// The pointers point into Columns; they stay valid only while the descriptor lives, which for the
// static descriptors below is the whole program.
std::vector<const ColumnDescriptor*> TableDescriptor::SimpleColumns() const {
  std::vector<const ColumnDescriptor*> result;
  for (const auto& c : Columns)
    if (c.Type != ColumnType::Blob) result.push_back(&c);
  return result;
}

namespace {

using CT = ColumnType;

// Columns shared by the user table, in the order TSQLUser::Fields lists LogonName through Data.
const std::vector<ColumnDescriptor> kAuthUserColumns = {
    {"LogonName", CT::Text, 20},     {"DisplayName", CT::Text, 50}, {"PasswordHashHexa", CT::Text, 64},
    {"GroupRights", CT::Reference},  {"Data", CT::Blob},
};

std::vector<ColumnDescriptor> Join(std::vector<ColumnDescriptor> a, const std::vector<ColumnDescriptor>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

// Built once on the first call, as a function-local static whose initialisation C++ makes
// thread-safe; Table() returns this same object for every TSQLUser.
const TableDescriptor& TSQLUser::Descriptor() {
  static const TableDescriptor d{"User", Join(kAuthUserColumns, {{"MO", CT::Reference},
                                                                 {"Role", CT::Enumeration},
                                                                 {"MOReadOnly", CT::Integer},
                                                                 {"DateB", CT::DateTime},
                                                                 {"DateE", CT::DateTime}})};
  return d;
}
std::vector<FieldRef> TSQLUser::Fields() {
  // Must list the members in exactly the descriptor's column order. FromJson and FillFrom pick a
  // field by column index, so a swapped entry would write one column's value into another member.
  return {&LogonName, &DisplayName, &PasswordHashHexa, &GroupRights, &Data, &MO, &Role, &MOReadOnly, &DateB, &DateE};
}

const TableDescriptor& TSQLAuthGroup::Descriptor() {
  static const TableDescriptor d{
      "AuthGroup", {{"Ident", CT::Text, 50}, {"SessionTimeout", CT::Integer}, {"AccessRights", CT::Text, 1600}}};
  return d;
}
std::vector<FieldRef> TSQLAuthGroup::Fields() { return {&Ident, &SessionTimeout, &AccessRights}; }

const TableDescriptor& TSQLMO::Descriptor() {
  static const TableDescriptor d{"MO",
                                 {{"Name", CT::Text},
                                  {"FullName", CT::Text},
                                  {"Address", CT::Text},
                                  {"Region", CT::Text},
                                  {"Login", CT::Text},
                                  {"DateB", CT::DateTime},
                                  {"DateE", CT::DateTime}}};
  return d;
}
std::vector<FieldRef> TSQLMO::Fields() { return {&Name, &FullName, &Address, &Region, &Login, &DateB, &DateE}; }

const TableDescriptor& TSQLOptions::Descriptor() {
  static const TableDescriptor d{"Options", {{"MO", CT::Integer}, {"Name", CT::Text}, {"Value", CT::Text}}};
  return d;
}
std::vector<FieldRef> TSQLOptions::Fields() { return {&MO, &Name, &Value}; }

const TableDescriptor& TSQLRecs::Descriptor() {
  // Modified and Created come first and are backed by the TTimeLog members of
  // TSQLRecordWithModTime, which also lead TSQLRecs::Fields.
  static const TableDescriptor d{"Recs",
                                 {{"Modified", CT::ModTime},
                                  {"Created", CT::CreateTime},
                                  {"MO", CT::Integer},
                                  {"DrugID", CT::Integer},
                                  {"Series", CT::Text},
                                  {"MnfPrice", CT::Float},
                                  {"PrcPrice", CT::Float},
                                  {"TotDrugQn", CT::Float},
                                  {"VendorID", CT::Integer},
                                  {"ZakupkaID", CT::Integer},
                                  {"RekvType", CT::Text},
                                  {"RekvNum", CT::Text},
                                  {"RekvDate", CT::DateTime},
                                  {"Reason", CT::Integer},
                                  {"Year", CT::Integer},
                                  {"Month", CT::Integer}}};
  return d;
}
std::vector<FieldRef> TSQLRecs::Fields() {
  return {&Modified,  &Created,   &MO,       &DrugID,  &Series,   &MnfPrice, &PrcPrice, &TotDrugQn,
          &VendorID,  &ZakupkaID, &RekvType, &RekvNum, &RekvDate, &Reason,   &Year,     &Month};
}

const TableDescriptor& TSQLRZVendor::Descriptor() {
  static const TableDescriptor d{"RZVendor",
                                 {{"VendorID", CT::Integer},
                                  {"VendorINN", CT::Text},
                                  {"VendorNm", CT::Text},
                                  {"VendorAddress", CT::Text},
                                  {"Actual", CT::Boolean}}};
  return d;
}
std::vector<FieldRef> TSQLRZVendor::Fields() { return {&VendorID, &VendorINN, &VendorNm, &VendorAddress, &Actual}; }

// Thirty columns, matched one for one by the thirty entries of TSQLRZLS::Fields below.
const TableDescriptor& TSQLRZLS::Descriptor() {
  static const TableDescriptor d{"RZLS",
                                 {{"DrugID", CT::Integer},    {"TradeNmR", CT::Text},   {"InnR", CT::Text},
                                  {"PackNx", CT::Integer},    {"DosageR", CT::Text},    {"PackQn", CT::Text},
                                  {"Pack", CT::Text},         {"DrugFmNmRS", CT::Text}, {"Segment", CT::Text},
                                  {"Year", CT::Integer},      {"Month", CT::Integer},   {"Series", CT::Float},
                                  {"TotDrugQn", CT::Float},   {"MnfPrice", CT::Float},  {"PrcPrice", CT::Float},
                                  {"RtlPrice", CT::Float},    {"Funds", CT::Float},     {"VendorID", CT::Integer},
                                  {"Remark", CT::Text},       {"SrcOrg", CT::Integer},  {"EAN", CT::Text},
                                  {"MaxMnfPrice", CT::Float}, {"ExpiTermR", CT::Text},  {"ClNm", CT::Text},
                                  {"MnfNm", CT::Text},        {"PckNm", CT::Text},      {"RegNr", CT::Text},
                                  {"RegDate", CT::DateTime},  {"Actual", CT::Boolean},  {"Nark", CT::Boolean}}};
  return d;
}
std::vector<FieldRef> TSQLRZLS::Fields() {
  return {&DrugID,   &TradeNmR,  &InnR,   &PackNx,   &DosageR,   &PackQn,      &Pack,      &DrugFmNmRS,
          &Segment,  &Year,      &Month,  &Series,   &TotDrugQn, &MnfPrice,    &PrcPrice,  &RtlPrice,
          &Funds,    &VendorID,  &Remark, &SrcOrg,   &EAN,       &MaxMnfPrice, &ExpiTermR, &ClNm,
          &MnfNm,    &PckNm,     &RegNr,  &RegDate,  &Actual,    &Nark};
}

const TableDescriptor& TSQLZakupka::Descriptor() {
  static const TableDescriptor d{"Zakupka", {{"Name", CT::Text}}};
  return d;
}
std::vector<FieldRef> TSQLZakupka::Fields() { return {&Name}; }

const TableDescriptor& TSQLReason::Descriptor() {
  static const TableDescriptor d{"Reason", {{"Name", CT::Text}}};
  return d;
}
std::vector<FieldRef> TSQLReason::Fields() { return {&Name}; }

// Hashes "salt" followed by the password through Sha256Hex. The salt is a fixed prefix, so equal
// passwords give equal hashes.
void TSQLAuthUser::SetPasswordPlain(const std::string& password) {
  PasswordHashHexa = Sha256Hex("salt" + password);
}

// Only keys present in the object are written, and every other field keeps its value, so call
// Clear first for a fresh record. A non-object is ignored without error. With nlohmann's sorted
// keys, two keys differing only in case land on the same field, and the later one in sort order
// wins.
void TSQLRecord::FromJson(const nlohmann::json& object) {
  if (!object.is_object()) return;
  const auto& columns = Table().Columns;
  auto fields = Fields();
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (SameTextAscii(it.key(), "ID") || SameTextAscii(it.key(), "RowID")) {
      ID = JsonToInt64(it.value());
      continue;
    }
    const int index = Table().ColumnIndex(it.key());
    if (index < 0 || columns[index].Type == ColumnType::Blob) continue;
    FieldFromJson(columns[index].Type, fields[index], it.value());
  }
}

// Walks the result's columns, not the record's, so a record column absent from the result keeps
// its value. A NULL cell reaches FieldFromText as an empty optional.
void TSQLRecord::FillFrom(const ResultTable& table, int row) {
  const auto& columns = Table().Columns;
  auto fields = Fields();
  for (int field = 0; field < table.FieldCount(); ++field) {
    const std::string& name = table.FieldName(field);
    const auto cell = table.Cell(row, field);
    if (SameTextAscii(name, "ID") || SameTextAscii(name, "RowID")) {
      // strtoll reads leading digits and relies on the NUL after the cell text: "42" gives 42,
      // while a NULL cell or non-numeric text gives 0.
      ID = cell ? std::strtoll(cell->data(), nullptr, 10) : 0;
      continue;
    }
    const int index = Table().ColumnIndex(name);
    if (index < 0 || columns[index].Type == ColumnType::Blob) continue;
    FieldFromText(columns[index].Type, fields[index], cell);
  }
}

// Each member is set to its value-initialised state: empty text, 0, 0.0 or false. For TSQLRecs
// this also zeroes the Modified and Created stamps.
void TSQLRecord::Clear() {
  ID = 0;
  for (auto& f : Fields())
    std::visit([](auto* p) { *p = {}; }, f);
}

TSQLModel::TSQLModel(std::string root, std::vector<const TableDescriptor*> tables)
    : Root_(std::move(root)), Tables_(std::move(tables)) {}

const TableDescriptor* TSQLModel::Find(std::string_view name) const {
  for (const auto* t : Tables_)
    if (SameTextAscii(t->Name, name)) return t;
  return nullptr;
}

// The descriptors are function statics, so the model holds plain pointers that outlive it; the
// order given here is the model's table order.
std::unique_ptr<TSQLModel> CreateDataModel() {
  return std::make_unique<TSQLModel>(
      "root", std::vector<const TableDescriptor*>{&TSQLUser::Descriptor(), &TSQLAuthGroup::Descriptor(),
                                                  &TSQLMO::Descriptor(), &TSQLOptions::Descriptor(),
                                                  &TSQLRecs::Descriptor(), &TSQLRZVendor::Descriptor(),
                                                  &TSQLRZLS::Descriptor(), &TSQLZakupka::Descriptor(),
                                                  &TSQLReason::Descriptor()});
}

// A NULL cell (null pointer) gives "Н"; "0" and "false" give "Н"; "1" or "true" give "Д".
std::string FormatNarcoticMark(const char* cellText) {
  if (cellText == nullptr) return "Н";
  const std::string_view text(cellText);
  // The framework's Boolean reading: only "0" and a lower-case "fals..." are false.
  const bool isFalse = text == "0" || text.starts_with("fals");
  return isFalse ? "Н" : "Д";
}

// The text is read through c_str, so it is judged only up to its first NUL byte.
std::string FormatNarcoticMark(const std::string& cellText) { return FormatNarcoticMark(cellText.c_str()); }
