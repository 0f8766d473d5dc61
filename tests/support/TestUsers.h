#pragma once
// Organisation users that server tests make through the administrative account.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "RawRestClient.h"

// An organisation user of organisation mo whose password is "PASS".
inline void AddUser(RawRestClient& admin, const std::string& name, int mo) {
  const nlohmann::json user = {{"LogonName", name},       {"DisplayName", name},
                               {"PasswordHashHexa", RawRestClient::PasswordHash("PASS")},
                               {"GroupRights", 3},        {"MO", mo},
                               {"Role", 1},               {"MOReadOnly", 0},
                               {"DateB", ""},             {"DateE", ""}};
  ASSERT_EQ(admin.Signed("POST", "root/User", user.dump()).Status, 201);
}
