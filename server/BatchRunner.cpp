/*
 * Turns a batch body into a BatchPlan and then runs it. A SAX reader builds the insert, update and
 * delete commands while JSON is parsed, with no JSON tree in between. While reading it checks each
 * command's table rights, forced IDs and the command count, so a refused body writes nothing.
 * RunBatch then runs the plan in one of two ways: inside one GroupWrite shared with concurrent
 * single writes, or under the database lock in transactions of RowsPerTransaction commands. The
 * answer is ["OK"] when no command inserts; otherwise it lists each command's result in order.
 */
#include "BatchRunner.h"

#include "ServerText.h"

namespace {

// Used only to name the failing command in RunCommand's error text.
const char* VerbName(BatchCommand::Kind verb) {
  switch (verb) {
    case BatchCommand::Kind::Insert: return "POST";
    case BatchCommand::Kind::Update: return "PUT";
    case BatchCommand::Kind::Delete: return "DELETE";
  }
  return "";
}

// nlohmann reports a non-negative literal as unsigned. An unsigned value above INT64_MAX reads as
// negative through int64_t and fails the first test, and the second test refuses it too.
TID RowID(const nlohmann::json& v) {
  if (v.is_number_integer() && v.get<int64_t>() > 0) return v.get<int64_t>();
  if (v.is_number_unsigned() && v.get<uint64_t>() > 0 && v.get<uint64_t>() <= INT64_MAX)
    return static_cast<TID>(v.get<uint64_t>());
  throw RequestError(400, "a batch row ID must be a positive integer");
}

int64_t NonNegative(const nlohmann::json& v, const std::string& what) {
  if (v.is_number_integer() && v.get<int64_t>() >= 0) return v.get<int64_t>();
  if (v.is_number_unsigned() && v.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX))
    return static_cast<int64_t>(v.get<uint64_t>());
  throw RequestError(400, what + " expects a non-negative integer");
}

// Turns the stream of JSON events into commands. Levels: the command array is
// at level 1 (root/Batch) or 2 (inside {"Table":...}); an operand object or
// array one level deeper holds scalars only.
class BatchReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  // With a URI table the command array sits inside {"Table":[...]}, one level deeper than a bare
  // root/Batch array.
  BatchReader(const TableDescriptor* uriTable, const TSQLModel& model, const TAccess& access)
      : UriTable_(uriTable), Model_(model), Access_(access), ListLevel_(uriTable ? 2 : 1) {}

  BatchPlan Plan;

  bool null() override { return Scalar(nullptr); }
  bool boolean(bool v) override { return Scalar(v); }
  bool number_integer(number_integer_t v) override { return Scalar(v); }
  bool number_unsigned(number_unsigned_t v) override { return Scalar(v); }
  bool number_float(number_float_t v, const string_t&) override { return Scalar(v); }
  // A string at list level is a command name. Inside an operand it is a column value, stored by
  // key for an object or by position for a SIMPLE array.
  bool string(string_t& v) override {
    if (Level_ == ListLevel_ && Expect_ == Expect::Command) return Command(v);
    // A row's texts go into it as they are read, without a JSON value between.
    if (Level_ == ListLevel_ + 1 && Expect_ == Expect::Object) {
      TRecordStore::PutText(*Current_.Table, Current_.Values, Key_, std::move(v));
      return true;
    }
    if (Level_ == ListLevel_ + 1 && Expect_ == Expect::Array) {
      TRecordStore::PutSimpleText(*Current_.Table, Simple_, Current_.Values, Position_++, std::move(v));
      return true;
    }
    return Scalar(nlohmann::json(std::move(v)));
  }
  bool binary(binary_t&) override { throw RequestError(400, "binary values are not JSON"); }

  // A level-1 object is allowed only as the {"Table":...} wrapper. Deeper objects are allowed only
  // as the operand of POST or PUT.
  bool start_object(std::size_t) override {
    ++Level_;
    if (Level_ == 1 && UriTable_) return true;
    if (Level_ == ListLevel_ + 1 && Expect_ == Expect::Object) return true;
    throw RequestError(400, "unexpected object in the batch");
  }
  // The wrapper holds exactly one key, matched to the URI table ignoring ASCII case. For the table
  // Recs, {"recs":[...]} is accepted, but a second key is refused.
  bool key(string_t& k) override {
    if (Level_ == 1 && UriTable_) {
      if (SeenTableKey_ || !SameTextAscii(k, UriTable_->Name))
        throw RequestError(400, "a batch of " + UriTable_->Name + " is {\"" + UriTable_->Name + "\":[...]}");
      SeenTableKey_ = true;
      return true;
    }
    Key_ = std::move(k);
    return true;
  }
  // The post-decrement compares the level before leaving it, so only closing an operand object
  // finishes a command.
  bool end_object() override {
    if (Level_-- == ListLevel_ + 1) Finish();
    return true;
  }
  // With a URI table the command list is accepted only after the table key. An array at list level
  // before that key is refused.
  bool start_array(std::size_t) override {
    ++Level_;
    if (Level_ == ListLevel_ && (!UriTable_ || SeenTableKey_)) {
      SeenList_ = true;
      return true;
    }
    if (Level_ == ListLevel_ + 1 && Expect_ == Expect::Array) return true;
    throw RequestError(400, "unexpected array in the batch");
  }
  // Closing a SIMPLE operand checks that every simple column got a value. Closing the list while a
  // value is still due, as in ["DELETE"] or ["automaticTransactionPerRow"], is refused.
  bool end_array() override {
    if (Level_ == ListLevel_ + 1) {
      TRecordStore::CheckSimpleComplete(*Current_.Table, Simple_, Current_.Values);
      Finish();
    } else if (Level_ == ListLevel_ && Expect_ != Expect::Command) {
      throw RequestError(400, "the last batch command lacks its operand");
    }
    --Level_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    throw RequestError(400, std::string("malformed JSON: ") + e.what());
  }

  // Catches a wrapper without a list, such as {} for root/Table/Batch.
  void CheckComplete() const {
    if (!SeenList_) throw RequestError(400, "a batch holds an array of commands");
  }

 private:
  enum class Expect { Command, Count, Options, Object, Array, ID };

  // The two settings are recognised only before the first command. The verb is the text before '@'
  // and the table the text after it; without '@' the URI table is used, so "PUT@Recs" names an
  // update of Recs. Write rights are checked here, before any row is written.
  bool Command(const std::string& text) {
    if (Plan.Commands.empty() && !Started_ && SameTextAscii(text, "automaticTransactionPerRow")) {
      Expect_ = Expect::Count;
      return true;
    }
    if (Plan.Commands.empty() && !Started_ && SameTextAscii(text, "options")) {
      Expect_ = Expect::Options;
      return true;
    }
    Started_ = true;
    const auto at = text.find('@');
    const std::string verb = text.substr(0, at);
    const TableDescriptor* table = UriTable_;
    if (at != std::string::npos) {
      table = Model_.Find(text.substr(at + 1));
      if (!table) throw RequestError(400, "unknown table in batch command " + text);
    }
    if (!table) throw RequestError(400, "batch command " + text + " names no table");
    if (!Access_.CanWrite(*table)) throw RequestError(403, "no right to write " + table->Name);
    // The reset leaves Verb at Insert, which is what POST and SIMPLE need.
    Current_ = BatchCommand();
    Current_.Table = table;
    Position_ = 0;
    if (SameTextAscii(verb, "POST")) {
      Expect_ = Expect::Object;
    } else if (SameTextAscii(verb, "PUT")) {
      Current_.Verb = BatchCommand::Kind::Update;
      Expect_ = Expect::Object;
    } else if (SameTextAscii(verb, "SIMPLE")) {
      Expect_ = Expect::Array;
      // Listed once for the rows of a table that follow one another.
      if (SimpleOf_ != table) {
        Simple_ = table->SimpleColumns();
        SimpleOf_ = table;
      }
    } else if (SameTextAscii(verb, "DELETE")) {
      Current_.Verb = BatchCommand::Kind::Delete;
      Expect_ = Expect::ID;
    } else {
      throw RequestError(400, "unknown batch command " + text);
    }
    return true;
  }

  // Operand scalars go into the row by the last key or the next position. At list level a scalar
  // is the value of a setting or of a DELETE.
  bool Scalar(const nlohmann::json& v) {
    if (Level_ == ListLevel_ + 1 && Expect_ == Expect::Object) {
      TRecordStore::PutValue(*Current_.Table, Current_.Values, Key_, v);
    } else if (Level_ == ListLevel_ + 1 && Expect_ == Expect::Array) {
      TRecordStore::PutSimpleValue(*Current_.Table, Simple_, Current_.Values, Position_++, v);
    } else if (Level_ == ListLevel_ && Expect_ == Expect::Count) {
      Plan.RowsPerTransaction = NonNegative(v, "automaticTransactionPerRow");
      Expect_ = Expect::Command;
    } else if (Level_ == ListLevel_ && Expect_ == Expect::Options) {
      // The value is only checked; nothing is kept.
      NonNegative(v, "options");
      Expect_ = Expect::Command;
    } else if (Level_ == ListLevel_ && Expect_ == Expect::ID) {
      // DELETE has no operand object, so its ID completes the command here.
      Current_.ID = RowID(v);
      Add();
      Expect_ = Expect::Command;
    } else {
      throw RequestError(400, "unexpected value in the batch");
    }
    return true;
  }

  // ForcedID is the ID written in the row. For PUT it becomes the target row, and a row without an
  // ID is refused.
  void Finish() {
    // Refused before any row is written; the insert itself would refuse it too.
    if (Current_.Verb == BatchCommand::Kind::Insert && Current_.Values.ForcedID && !Access_.IsAdmin())
      throw RequestError(403, "the server gives the IDs of new rows");
    if (Current_.Verb == BatchCommand::Kind::Insert && Current_.Values.ForcedID > kHighestRowID)
      throw RequestError(400, "an ID above " + std::to_string(kHighestRowID) + " is not given");
    if (Current_.Verb == BatchCommand::Kind::Update) {
      Current_.ID = Current_.Values.ForcedID;
      if (!Current_.ID) throw RequestError(400, "batch PUT without RowID");
    }
    Add();
    Expect_ = Expect::Command;
  }

  // The limit is checked at each add, so with 5000 commands held the 5001st throws 413 while the
  // rest of the body is still unread. The Admin account has no limit.
  void Add() {
    if (!Access_.IsAdmin() && Plan.Commands.size() >= kMaxOrganisationBatchCommands)
      throw RequestError(413, "a batch holds at most " + std::to_string(kMaxOrganisationBatchCommands) + " commands");
    Plan.Commands.push_back(std::move(Current_));
  }

  const TableDescriptor* UriTable_;
  const TSQLModel& Model_;
  const TAccess& Access_;
  const int ListLevel_;
  // The current nesting depth, 0 outside the body.
  int Level_ = 0;
  bool SeenTableKey_ = false;
  bool SeenList_ = false;
  bool Started_ = false;
  Expect Expect_ = Expect::Command;
  BatchCommand Current_;
  std::string Key_;
  size_t Position_ = 0;
  const TableDescriptor* SimpleOf_ = nullptr;
  TRecordStore::SimpleColumns Simple_;  // the columns of SimpleOf_'s SIMPLE rows
};

}  // namespace

// Errors thrown by the handlers propagate out of sax_parse. CheckComplete runs afterwards for
// bodies that hold no command list.
BatchPlan ParseBatch(std::string_view body, const TableDescriptor* uriTable, const TSQLModel& model,
                     const TAccess& access) {
  BatchReader reader(uriTable, model, access);
  nlohmann::json::sax_parse(body, &reader);
  reader.CheckComplete();
  return std::move(reader.Plan);
}

namespace {

// One command; its result (the new ID of an insert, 200 otherwise). Throws
// RequestError 500 (403 when a row rule refuses) naming the command.
int64_t RunCommand(const BatchCommand& command, size_t n, TRecordStore& store, const TAccess& access) {
  // An insert yields the new ID; every other command yields 200. Any failure is rethrown with its
  // 1-based position, such as "batch command 3 (PUT@Recs) failed: ...". Its status is 403 only
  // when the inner RequestError was 403.
  try {
    switch (command.Verb) {
      case BatchCommand::Kind::Insert: return store.Insert(*command.Table, command.Values, access);
      case BatchCommand::Kind::Update: store.Update(*command.Table, command.ID, command.Values, access); break;
      case BatchCommand::Kind::Delete: store.Delete(*command.Table, command.ID, access); break;
    }
    return 200;
  } catch (const std::exception& e) {
    const auto* request = dynamic_cast<const RequestError*>(&e);
    const int status = request && request->Status == 403 ? 403 : 500;
    throw RequestError(status, "batch command " + std::to_string(n + 1) + " (" + VerbName(command.Verb) + "@" +
                                   command.Table->Name + ") failed: " + e.what());
  }
}

}  // namespace

std::string RunBatch(const BatchPlan& plan, TRegisterDatabase& db, TRecordStore& store, const TAccess& access) {
  std::vector<int64_t> results;
  results.reserve(plan.Commands.size());
  // With RowsPerTransaction set to 100 and 250 commands, commits follow the 100th and 200th
  // commands, and the last 50 are committed at the end.
  const size_t perTransaction =
      plan.RowsPerTransaction > 0 ? static_cast<size_t>(plan.RowsPerTransaction) : plan.Commands.size();
  if (plan.Commands.size() <= perTransaction) {
    // One transaction: it shares its commit with the single writes that
    // arrive together with it.
    TRegisterDatabase::GroupWrite write(db);
    for (size_t n = 0; n < plan.Commands.size(); ++n) results.push_back(RunCommand(plan.Commands[n], n, store, access));
    write.Commit();
  } else {
    auto lock = db.Lock();
    size_t inTransaction = 0;
    db.Begin();
    for (size_t n = 0; n < plan.Commands.size(); ++n) {
      try {
        results.push_back(RunCommand(plan.Commands[n], n, store, access));
      } catch (...) {
        // Only the open transaction is undone; transactions committed earlier in the batch stay.
        db.Rollback();
        throw;
      }
      // When the count divides evenly, as with 200 commands at 100 each, the final Begin opens an
      // empty transaction that the closing Commit ends.
      if (++inTransaction == perTransaction) {
        db.Commit();
        // Other writers get in between the transactions of a long batch.
        db.LetWaitingWriterIn(lock);
        db.Begin();
        inTransaction = 0;
      }
    }
    try {
      // db.Commit rolls back by itself on failure; here the error only gains its 500 status and
      // context.
      db.Commit();
    } catch (const std::exception& e) {
      throw RequestError(500, std::string("batch commit failed: ") + e.what());
    }
  }
  bool allOK = true;
  // For [PUT, DELETE] the answer is ["OK"]; for [POST, PUT] it is [17,200] if the insert got ID
  // 17.
  for (const auto& command : plan.Commands) allOK &= command.Verb != BatchCommand::Kind::Insert;
  if (allOK) return "[\"OK\"]";
  std::string out = "[";
  for (size_t n = 0; n < results.size(); ++n) {
    if (n) out += ',';
    out += std::to_string(results[n]);
  }
  return out + "]";
}
