#pragma once
// Session state of the client: module globals, main thread only, and the
// connection settings file config.xml in the current directory.

#include <cstdint>
#include <memory>
#include <string>

#include "HttpClient.h"
#include "Model.h"
#include "ResultTable.h"
#include "WorkingFolders.h"

inline constexpr double AppVersion = 1.71;

// Where the register server is when config.xml does not say.
inline constexpr const char* DefaultServerAddress = "127.0.0.1";
inline constexpr const char* DefaultServerPort = "8098";
inline constexpr const char* ConfigFileName = "config.xml";

extern std::string AppTitle;
extern std::string ServerAddress;
extern std::string ServerPort;
extern int32_t CurrentMO;
extern std::unique_ptr<TSQLHttpClient> RestClient;
extern std::unique_ptr<TSQLModel> DataModel;
// The record list's table; owned by the grid binding that shows it.
extern ResultTable* ListTable;

// AppTitle becomes the program title.
void SetAppDefaults();
// The default host and port; CurrentMO is left alone.
void SetDefaultConnection();
// Reads config.xml of the current directory into ServerAddress, ServerPort
// and CurrentMO. A missing, unreadable or incomplete file gives the default
// connection; a file without a connection element changes nothing.
void LoadConfig();
// Writes config.xml anew (UTF-8, CR LF, tab indents). False when the file
// could not be written; the old file may then be gone or unchanged.
bool SaveConfig();
// Frees the REST client (which signs an open session out), then the model.
void FreeSession();
std::string GetServerNotAnsweringText();

// Module start, run by the program entry after the formatting module's start:
// the title, then the first read of config.xml.
void InitializeClientAppData();
// Module end at every normal program end: writes config.xml, frees the
// session, clears the texts.
void FinalizeClientAppData();
