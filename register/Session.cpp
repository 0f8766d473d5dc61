#include "Session.h"

std::string AppTitle;
std::string ServerAddress;
std::string ServerPort;
int32_t CurrentMO = 0;
std::unique_ptr<TSQLHttpClient> RestClient;
std::unique_ptr<TSQLModel> DataModel;
ResultTable* ListTable = nullptr;
std::string DataPath;
std::string ExportPath;
