#include "BatchRunner.h"

#include "ServerText.h"

namespace {

const char* VerbName(BatchCommand::Kind verb) {
  switch (verb) {
    case BatchCommand::Kind::Insert: return "POST";
    case BatchCommand::Kind::Update: return "PUT";
    case BatchCommand::Kind::Delete: return "DELETE";
  }
  return "";
}

TID RowID(const nlohmann::json& v) {
  if (v.is_number_integer() && v.get<int64_t>() > 0) return v.get<int64_t>();
  if (v.is_number_unsigned() && v.get<uint64_t>() > 0 && v.get<uint64_t>() <= INT64_MAX)
    return static_cast<TID>(v.get<uint64_t>());
  throw RequestError(400, "a batch row ID must be a positive integer");
}

int64_t NonNegative(const nlohmann::json& v, const std::string& what) {
  if (v.is_number_integer() && v.get<int64_t>() >= 0) return v.get<int64_t>();
  if (v.is_number_unsigned()) return static_cast<int64_t>(v.get<uint64_t>());
  throw RequestError(400, what + " expects a non-negative integer");
}

}  // namespace

BatchPlan ParseBatch(const nlohmann::json& body, const TableDescriptor* uriTable, const TSQLModel& model,
                     const TRecordStore& store, const TAccess& access) {
  const nlohmann::json* commands = &body;
  if (uriTable) {
    if (!body.is_object() || body.size() != 1 || !SameTextAscii(body.begin().key(), uriTable->Name))
      throw RequestError(400, "a batch of " + uriTable->Name + " is {\"" + uriTable->Name + "\":[...]}");
    commands = &body.begin().value();
  }
  if (!commands->is_array()) throw RequestError(400, "a batch holds an array of commands");
  const auto& items = *commands;

  BatchPlan plan;
  size_t i = 0;
  if (i < items.size() && items[i].is_string() &&
      SameTextAscii(items[i].get_ref<const std::string&>(), "automaticTransactionPerRow")) {
    if (i + 1 >= items.size()) throw RequestError(400, "automaticTransactionPerRow lacks its count");
    plan.RowsPerTransaction = NonNegative(items[i + 1], "automaticTransactionPerRow");
    i += 2;
  }
  if (i < items.size() && items[i].is_string() && SameTextAscii(items[i].get_ref<const std::string&>(), "options")) {
    if (i + 1 >= items.size()) throw RequestError(400, "options lacks its value");
    NonNegative(items[i + 1], "options");
    i += 2;
  }
  for (; i < items.size(); i += 2) {
    if (!items[i].is_string()) throw RequestError(400, "batch item " + std::to_string(i) + " is no command");
    const std::string& text = items[i].get_ref<const std::string&>();
    if (i + 1 >= items.size()) throw RequestError(400, "batch command " + text + " lacks its operand");
    const auto at = text.find('@');
    const std::string verb = text.substr(0, at);
    const TableDescriptor* table = uriTable;
    if (at != std::string::npos) {
      table = model.Find(text.substr(at + 1));
      if (!table) throw RequestError(400, "unknown table in batch command " + text);
    }
    if (!table) throw RequestError(400, "batch command " + text + " names no table");
    if (!access.CanWrite(*table)) throw RequestError(403, "no right to write " + table->Name);

    const nlohmann::json& operand = items[i + 1];
    BatchCommand command;
    command.Table = table;
    if (SameTextAscii(verb, "POST")) {
      command.Values = store.ValuesFromObject(*table, operand);
    } else if (SameTextAscii(verb, "SIMPLE")) {
      command.Values = store.ValuesFromSimpleArray(*table, operand);
    } else if (SameTextAscii(verb, "PUT")) {
      command.Verb = BatchCommand::Kind::Update;
      command.Values = store.ValuesFromObject(*table, operand);
      command.ID = command.Values.ForcedID;
      if (!command.ID) throw RequestError(400, "batch PUT without RowID");
    } else if (SameTextAscii(verb, "DELETE")) {
      command.Verb = BatchCommand::Kind::Delete;
      command.ID = RowID(operand);
    } else {
      throw RequestError(400, "unknown batch command " + text);
    }
    plan.Commands.push_back(std::move(command));
  }
  return plan;
}

std::string RunBatch(const BatchPlan& plan, TRegisterDatabase& db, TRecordStore& store, const TAccess& access) {
  std::vector<int64_t> results;
  results.reserve(plan.Commands.size());
  bool allOK = true;
  int64_t inTransaction = 0;
  db.Begin();
  for (size_t n = 0; n < plan.Commands.size(); ++n) {
    const BatchCommand& command = plan.Commands[n];
    try {
      switch (command.Verb) {
        case BatchCommand::Kind::Insert:
          results.push_back(store.Insert(*command.Table, command.Values, access));
          allOK = false;
          break;
        case BatchCommand::Kind::Update:
          store.Update(*command.Table, command.ID, command.Values, access);
          results.push_back(200);
          break;
        case BatchCommand::Kind::Delete:
          store.Delete(*command.Table, command.ID, access);
          results.push_back(200);
          break;
      }
      if (plan.RowsPerTransaction > 0 && ++inTransaction == plan.RowsPerTransaction) {
        db.Commit();
        db.Begin();
        inTransaction = 0;
      }
    } catch (const std::exception& e) {
      db.Rollback();
      const auto* request = dynamic_cast<const RequestError*>(&e);
      const int status = request && request->Status == 403 ? 403 : 500;
      throw RequestError(status, "batch command " + std::to_string(n + 1) + " (" + VerbName(command.Verb) + "@" +
                                     command.Table->Name + ") failed: " + e.what());
    }
  }
  try {
    db.Commit();
  } catch (const std::exception& e) {
    throw RequestError(500, std::string("batch commit failed: ") + e.what());
  }
  if (allOK) return "[\"OK\"]";
  std::string out = "[";
  for (size_t n = 0; n < results.size(); ++n) {
    if (n) out += ',';
    out += std::to_string(results[n]);
  }
  return out + "]";
}
