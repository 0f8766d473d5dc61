// The cost of one signed request's session check with many sessions open,
// and of signing in while one user already holds many: neither may grow with
// the number of sessions. Run by hand: build/bin/session_bench

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "RestProtocol.h"
#include "Sessions.h"

namespace {

struct Opened {
  uint32_t ID = 0;
  uint32_t Key = 0;
};

Opened Open(TSessionStore& store, TID user) {
  TAccountInfo account;
  account.UserID = user;
  account.LogonName = "USER" + std::to_string(user);
  account.PasswordHashHexa = PasswordHash("secret");
  const std::string result = nlohmann::json::parse(store.Create(account))["result"];
  return {static_cast<uint32_t>(std::stoul(result.substr(0, result.find('+')))),
          Crc32(Crc32(0, result), account.PasswordHashHexa)};
}

// One user's signed request while range(0) sessions of other users are open.
void VerifyAmongOpenSessions(benchmark::State& state) {
  TSessionStore store("root", 0);
  for (int64_t i = 0; i < state.range(0); ++i) Open(store, 1000 + i);
  const Opened mine = Open(store, 1);
  const std::string url = SignUrl("root/Recs/1", mine.ID, mine.Key, 100);
  const size_t at = url.find("session_signature=");
  for (auto _ : state) benchmark::DoNotOptimize(store.Verify(url, at));
}
BENCHMARK(VerifyAmongOpenSessions)->Arg(1)->Arg(1000)->Arg(20000);

// Signing in once more while one user already holds range(0) sessions (up
// to the bound, beyond which the oldest goes).
void SignInWhileOneUserHoldsMany(benchmark::State& state) {
  TSessionStore store("root", 0);
  for (int64_t i = 0; i < state.range(0); ++i) Open(store, 7);
  for (auto _ : state) benchmark::DoNotOptimize(Open(store, 7));
}
BENCHMARK(SignInWhileOneUserHoldsMany)->Arg(1)->Arg(20000);

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
