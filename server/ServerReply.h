#pragma once
// The answer to one request, before the HTTP layer writes it.

#include <chrono>
#include <string>

struct ServerReply {
  int Status = 200;
  std::string Body;
  std::string ContentType = "application/json; charset=UTF-8";
  std::string Location;  // for 201
  // How long the answer waits before it is sent (a slowed-down sign-in); the
  // wait holds no thread.
  std::chrono::milliseconds Delay{0};
};
