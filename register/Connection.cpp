#include "Connection.h"

#include "Maintenance.h"
#include "Options.h"
#include "Session.h"

TConnectTimeouts ConnectTimeoutsFor(uint8_t mode) {
  if (mode == cmNormal) return {};
  return {1000000, 500000, 500000};
}

bool ConnectToServer(uint8_t mode) {
  // A client left from an earlier connection refers to the old model.
  RestClient.reset();
  DataModel = CreateDataModel();
  LoadConfig();
  const TConnectTimeouts timeouts = ConnectTimeoutsFor(mode);
  RestClient = std::make_unique<TSQLHttpClient>(ServerAddress, ServerPort, *DataModel, timeouts.Send,
                                                timeouts.Receive, timeouts.Connect);
  const bool ok = RestClient->ServerTimestampSynchronize();
  if (ok) RunAdminTasks(mode);
  return ok;
}

void RunAdminTasks(uint8_t mode) {
  InitializePaths({pdData, pdExport});
  if (!RestClient || !RestClient->SetUser(AdminLogonName, AdminPassword)) return;
  switch (mode) {
    case cmImport: RunImportTask(); break;
    case cmRefresh: RunRefreshTask(); break;
    case cmServerVersion: SetServerVersion(); break;
    default: break;
  }
  RestClient->SessionClose();
}

bool LoginUser(const std::string& login, const std::string& password) {
  CurrentMO = 0;
  if (!RestClient) return false;
  // The lookup needs the administrative session; when it is refused the
  // lookup runs without one and the server's answer decides.
  RestClient->SetUser(AdminLogonName, AdminPassword);
  TSQLUser user;
  RestClient->Retrieve("LogonName = ? and Role = ? and Date(DateE) is Null", {BoundText(login), BoundInt(urMO)},
                       user);
  if (user.ID == 0) return false;
  CurrentMO = static_cast<int32_t>(user.MO);
  if (CurrentMO == 0) return false;
  // Closes the administrative session and opens the user's; the server
  // checks the password here and nowhere else.
  return RestClient->SetUser(login, password);
}

bool LoginServerNotAnswering() {
  return !RestClient || RestClient->LastErrorCode() == TSQLHttpClient::NoAnswerStatus;
}
