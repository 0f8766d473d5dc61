#pragma once
// A running register server and the session globals (DataModel, RestClient)
// signed in as the built-in administrative account, for tests of the code
// that works through those globals.

#include <gtest/gtest.h>

#include <memory>

#include "Connection.h"
#include "Session.h"
#include "TestServer.h"

class AdminSessionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    DataModel = CreateDataModel();
    RestClient = std::make_unique<TSQLHttpClient>(Server.Host(), Server.PortText(), *DataModel);
    ASSERT_TRUE(RestClient->SetUser(AdminLogonName, AdminPassword)) << Server.LogText();
  }
  void TearDown() override {
    RestClient.reset();
    DataModel.reset();
  }

  TestServer Server;
};
