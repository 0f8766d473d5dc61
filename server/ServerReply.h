#pragma once
// The answer to one request, before the HTTP layer writes it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct ServerReply {
  int Status = 200;
  std::string Body;
  // A body the server keeps as well (a long list's answer, kept for the next
  // asker): sent in place of Body, without being copied.
  std::shared_ptr<const std::string> SharedBody;
  std::string_view BodyText() const { return SharedBody ? std::string_view(*SharedBody) : std::string_view(Body); }
  std::string ContentType = "application/json; charset=UTF-8";
  std::string Location;  // for 201
  // How long the answer waits before it is sent (a slowed-down sign-in); the
  // wait holds no thread.
  std::chrono::milliseconds Delay{0};
  // The answer tells of a write: it goes out once the writer's commits up to
  // this one are on disk (see HttpService::WhenDurable); 0 for none.
  uint64_t DurableAfter = 0;
  // Kept with the body until it is sent: gives back the memory the answer
  // takes from its caller's share.
  std::shared_ptr<const void> Held;
  // Set by a handling on a network thread that found the answer too long to
  // make there: the request goes to a worker instead, in the share of the
  // session WorkerSession names ("" for the callers without one).
  bool ToWorker = false;
  std::string WorkerSession;
};
