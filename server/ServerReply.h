#pragma once
// The answer to one request, before the HTTP layer writes it.

#include <string>

struct ServerReply {
  int Status = 200;
  std::string Body;
  std::string ContentType = "application/json; charset=UTF-8";
  std::string Location;  // for 201
};
