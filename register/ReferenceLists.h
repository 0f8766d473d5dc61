#pragma once
// Two small server routines on the reference tables: a string list filled
// with one column of a table, and the names of a medical organisation
// rewritten by its login code. Both use RestClient, on the main thread.

#include <memory>
#include <string>
#include <vector>

#include "Model.h"

// "SELECT <select> FROM <table>", then " WHERE <where>" for a non-empty
// condition, or " <where>" when the condition itself starts with a clause
// word (ORDER BY, GROUP BY, LIMIT, OFFSET, LEFT, RIGHT, INNER, OUTER, JOIN).
std::string SQLFromSelectWhere(const TableDescriptor& table, const std::string& select,
                               const std::string& where);

// Empties the list, then appends the non-empty values of the column in the
// server's row order; with `distinct`, the unique values trimmed at both
// ends. A failed query leaves the list empty. The record is freed here.
void FillStringsFromTable(std::unique_ptr<TSQLRecord> record, std::vector<std::string>& list,
                          const std::string& column, bool distinct, const std::string& condition);

// Sets Name and FullName of the first organisation whose Login is `code`, and
// Address and Region when they are given (not empty). A code no organisation
// has sends no write. Failures are not reported.
void UpdateMONames(const std::string& code, const std::string& name, const std::string& fullName,
                   const std::string& address, const std::string& region);
