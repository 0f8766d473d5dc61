#pragma once
// Single-record reads and writes of the REST interface (GET, POST, PUT and
// DELETE on root/Table[/ID]) with their access rules. Batches use the same
// writes, one command at a time.

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "AccessRights.h"
#include "Database.h"
#include "InlineParameters.h"
#include "Model.h"

// Column values of one write, checked against the table before anything runs.
struct RowValues {
  TID ForcedID = 0;  // "ID" / "RowID" of an insert, 0 when the server chooses
  std::vector<std::pair<int, SqlValue>> Columns;  // column index, value
};

class TRecordStore {
 public:
  explicit TRecordStore(TRegisterDatabase& db);
  TRecordStore(const TRecordStore&) = delete;
  TRecordStore& operator=(const TRecordStore&) = delete;

  // Checks a JSON object of column values: known columns only (the ID key
  // aside), scalar values; booleans become 0/1. Throws RequestError(400).
  RowValues ValuesFromObject(const TableDescriptor& table, const nlohmann::json& object) const;
  // A "SIMPLE" array: one value per simple column in declaration order.
  RowValues ValuesFromSimpleArray(const TableDescriptor& table, const nlohmann::json& array) const;

  // The steps of the two above, one value at a time (for a streamed batch).
  static void PutValue(const TableDescriptor& table, RowValues& values, const std::string& key,
                       const nlohmann::json& value);
  // simple lists the columns a SIMPLE array fills (table.SimpleColumns()),
  // taken once for all the rows of a table; position counts the values given
  // so far.
  using SimpleColumns = std::vector<const ColumnDescriptor*>;
  static void PutSimpleValue(const TableDescriptor& table, const SimpleColumns& simple, RowValues& values,
                             size_t position, const nlohmann::json& value);
  // The same for a text value, which is moved in rather than copied: a batch
  // brings hundreds of thousands of them.
  static void PutText(const TableDescriptor& table, RowValues& values, const std::string& key, std::string&& text);
  static void PutSimpleText(const TableDescriptor& table, const SimpleColumns& simple, RowValues& values,
                            size_t position, std::string&& text);
  static void CheckSimpleComplete(const TableDescriptor& table, const SimpleColumns& simple,
                                  const RowValues& values);

  // {"ID":n,...simple columns...} without the password hash; nullopt when
  // absent. Reads on a connection of its own: needs no Lock(). A row read
  // since the last commit is answered from memory. With maxBytes, a row
  // whose values hold more is not made: nullopt, and longRow says so.
  struct LongRow {
    bool Found = false;
    // The size of its answer once one was made since the last commit; 0 before.
    size_t AnswerBytes = 0;
  };
  std::optional<std::string> Read(const TableDescriptor& table, TID id, size_t maxBytes = 0,
                                  LongRow* longRow = nullptr);
  // Forgets the rows kept for Read.
  void DropKeptRows();

  // The writes throw RequestError: 403 when the rules refuse, 400 when SQLite does.
  TID Insert(const TableDescriptor& table, const RowValues& values, const TAccess& access);
  void Update(const TableDescriptor& table, TID id, const RowValues& values, const TAccess& access);
  void Delete(const TableDescriptor& table, TID id, const TAccess& access);
  // The one-field update of root/Table?setname=F&set=V&wherename=W&where=X:
  // F of every row whose W (a column, or ID) holds X becomes V. The values
  // are inline-parameter literals ('text', numbers, null) or else plain text.
  // Under the rules of an update for each row it changes.
  void UpdateField(const TableDescriptor& table, const std::string& setName, const std::string& setValue,
                   const std::string& whereName, const std::string& whereValue, const TAccess& access);
  // The rules of a delete without the delete (for the blob-delete request).
  void CheckDelete(const TableDescriptor& table, TID id, const TAccess& access);

 private:
  void CheckTable(const TableDescriptor& table, const TAccess& access) const;
  void CheckNewValues(const TableDescriptor& table, const RowValues& values, const TAccess& access) const;
  void CheckExistingRow(const TableDescriptor& table, TID id, const TAccess& access);
  // The INSERT or UPDATE of one set of columns, prepared once per set.
  Statement& WriteStatement(char verb, const TableDescriptor& table, const RowValues& values);

  // The read of one row by ID, made once per table: a key lookup is among
  // the most frequent requests and should cost little beyond SQLite's own work.
  struct RowRead {
    std::string Sql;
    std::vector<std::string> Keys;  // see AppendRowJson
  };

  static RowRead MakeRowRead(const TableDescriptor& table);
  std::optional<std::string> ReadFromDatabase(const TableDescriptor& table, TID id, size_t maxBytes,
                                              bool* tooLong);

  // Rows read since the last commit (a client that reads one record again and
  // again, or a refresh that looks up the same key twice, pays SQLite once),
  // all of them dropped at the first commit after: never a row older than
  // what a reader connection would see.
  struct RowKey {
    const TableDescriptor* Table;
    TID ID;
    bool operator==(const RowKey&) const = default;
  };
  struct RowKeyHash {
    size_t operator()(const RowKey& key) const {
      return std::hash<const void*>()(key.Table) ^ (std::hash<TID>()(key.ID) * 0x9E3779B97F4A7C15ull);
    }
  };
  std::mutex KeptMutex_;
  uint64_t KeptCommits_ = 0;  // the commit count the kept rows were read at
  size_t KeptBytes_ = 0;
  std::unordered_map<RowKey, std::string, RowKeyHash> Kept_;
  // Rows found long since the last commit, with the size of their answers
  // (0 until one is made): not read again on a network thread only to find
  // that out.
  std::unordered_map<RowKey, size_t, RowKeyHash> LongRows_;

  TRegisterDatabase& Db_;
  // Filled in the constructor and never changed: read without a lock.
  std::unordered_map<const TableDescriptor*, RowRead> Reads_;
  std::unordered_map<std::string, std::unique_ptr<Statement>> Writes_;
};
