#pragma once
// Batches: PUT/POST root/Table/Batch with {"Table":[...]} and root/Batch with
// [...] whose commands carry "@Table". The whole body is checked before the
// first row is written; rows then run in transactions of
// "automaticTransactionPerRow" rows (the whole batch when it is absent or 0).
// A failing row rolls back its own transaction only: earlier ones stay.

#include <string>
#include <string_view>
#include <vector>

#include "AccessRights.h"
#include "Database.h"
#include "RecordStore.h"

struct BatchCommand {
  enum class Kind { Insert, Update, Delete };
  Kind Verb = Kind::Insert;
  const TableDescriptor* Table = nullptr;
  TID ID = 0;
  RowValues Values;
};

struct BatchPlan {
  int64_t RowsPerTransaction = 0;
  std::vector<BatchCommand> Commands;
};

// The most commands a batch of anyone but the administrative account may
// hold: an organisation writes its own records, a few hundred a month, while
// the register refresh of the administrative account sends tens of thousands.
constexpr size_t kMaxOrganisationBatchCommands = 5000;

// Reads the body as a stream (a batch can hold tens of thousands of rows, so
// no JSON tree is built). uriTable is the table of root/Table/Batch, nullptr
// for root/Batch. Throws RequestError: 400 for a malformed body, 403 for a
// table the access may not write, 413 for more commands than the access may
// send (found while reading, before the rest is held in memory).
BatchPlan ParseBatch(std::string_view body, const TableDescriptor* uriTable, const TSQLModel& model,
                     const TAccess& access);

// Runs the plan; returns the answer body (["OK"] or one result per command).
// A plan of one transaction shares its commit with the single writes that
// arrive with it; between the transactions of a longer one, writers that
// wait get in. Throws RequestError 500 (403 when a row rule refuses) after
// rolling back the transaction of the failing row.
std::string RunBatch(const BatchPlan& plan, TRegisterDatabase& db, TRecordStore& store, const TAccess& access);
