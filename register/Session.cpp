#include "Session.h"

std::string AppTitle;
std::string ServerAddress;
std::string ServerPort;
int32_t CurrentMO = 0;
std::unique_ptr<TSQLHttpClient> RestClient;
std::unique_ptr<TSQLModel> DataModel;
ResultTable* ListTable = nullptr;

void SetAppDefaults() { AppTitle = "Ценомер"; }

void SetDefaultConnection() {
  ServerAddress = DefaultServerAddress;
  ServerPort = DefaultServerPort;
}

void FreeSession() {
  // The client refers to the model, so it goes first.
  RestClient.reset();
  DataModel.reset();
}

std::string GetServerNotAnsweringText() {
  return "Удаленный сервер не отвечает. \n\rПроверьте поключение к ведомственной сети.";
}

void InitializeClientAppData() {
  SetAppDefaults();
  LoadConfig();
}

void FinalizeClientAppData() {
  // A config.xml that cannot be written must not keep the session from
  // being signed out.
  SaveConfig();
  FreeSession();
  AppTitle.clear();
  ServerAddress.clear();
  ServerPort.clear();
}
