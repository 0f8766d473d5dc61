#pragma once
// Session state of the client: module globals, main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "HttpClient.h"
#include "Model.h"
#include "ResultTable.h"

inline constexpr double AppVersion = 1.71;

extern std::string AppTitle;
extern std::string ServerAddress;
extern std::string ServerPort;
extern int32_t CurrentMO;
extern std::unique_ptr<TSQLHttpClient> RestClient;
extern std::unique_ptr<TSQLModel> DataModel;
// The record list's table; owned by the grid binding that shows it.
extern ResultTable* ListTable;
extern std::string DataPath;
extern std::string ExportPath;
