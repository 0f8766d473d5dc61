// The register server under a crowd: 100 organisation users, each signing in
// and making 200 mixed requests (reads, lists, inserts, updates, small
// batches, deletes), first over a new connection per request, then over
// kept-alive connections. Prints requests per second, p50/p99 and errors,
// and checks that every acknowledged write is in the database afterwards.
// Then a read and a list are timed while a big batch writes, and the clock
// request while 200 slow clients trickle their request heads. Starts its own server (REGISTER_SERVER, or the one built beside it).
//   build/bin/server_load [--clients 100] [--requests 200] [--slow 200]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "FileSizeLimit.h"
#include "RawRestClient.h"
#include "TestServer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds as a fraction, so sub-millisecond latencies keep their precision in the
// percentiles.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

// Only prints the verdict; the caller folds the same condition into the exit status itself.
void Report(const char* what, double value, const char* unit, const char* aimText, bool met) {
  std::printf("%-52s %12.3f %-6s aim %-10s %s\n", what, value, unit, aimText, met ? "met" : "MISSED");
}

// What one user's acknowledged writes left: row ID to its Series.
using Rows = std::map<int64_t, std::string>;

// One user thread's results, written by that thread alone and read only after it has been joined.
struct Outcome {
  std::vector<double> Latencies;
  int Errors = 0;
  std::string FirstError;
};

// One user's session of mixed requests; rows holds what the server acknowledged.
void RunUser(const std::string& baseUrl, int mo, int requests, bool fresh, Rows& rows, Outcome& outcome) {
  // Each user has a client of its own, so no connection or session is shared between threads.
  RawRestClient client(baseUrl);
  client.FreshConnections = fresh;
  // Every request's latency is recorded whatever its status; only the first unexpected status is
  // kept as text, later ones are only counted.
  const auto timed = [&](const std::string& method, const std::string& url, const std::string& body,
                         long expected) -> RawAnswer {
    const auto start = Clock::now();
    RawAnswer a = client.Signed(method, url, body);
    outcome.Latencies.push_back(Ms(Clock::now() - start));
    if (a.Status != expected) {
      if (!outcome.Errors++) outcome.FirstError = method + " " + url + ": " + std::to_string(a.Status) + " " + a.Body;
    }
    return a;
  };
  const auto start = Clock::now();
  // The sign-in is timed like any request, so each user adds exactly requests latencies: the login
  // plus the loop's requests − 1.
  const long login = client.Login("LOAD" + std::to_string(mo), "PASS");
  outcome.Latencies.push_back(Ms(Clock::now() - start));
  // Without a session nothing else can be signed, so the user stops with one error and no rows.
  if (login != 200) {
    ++outcome.Errors;
    outcome.FirstError = "login " + std::to_string(login);
    return;
  }
  const std::string moText = std::to_string(mo);
  const auto record = [&](const std::string& series) {
    return nlohmann::json{{"MO", mo},         {"DrugID", 1 + mo % 50}, {"Series", series}, {"MnfPrice", 100.5},
                          {"PrcPrice", 110.25}, {"TotDrugQn", 3},     {"Year", 2024},     {"Month", 5}};
  };
  int serial = 0;
  for (int k = 1; k < requests; ++k) {
    // While the user has no row, every request inserts. Otherwise k % 10 gives 0–2 read, 3–4 list,
    // 5–6 insert, 7 update, 8 batch and 9 delete.
    const int kind = rows.empty() ? 5 : k % 10;
    // Some row of the user's own, picked afresh each time.
    const int64_t some =
        rows.empty() ? 0 : std::next(rows.begin(), static_cast<long>(static_cast<size_t>(k) * 7919 % rows.size()))->first;
    // A series unique to this user and request, such as "7-12" for organisation 7's twelfth
    // request, so the check afterwards can tell which write a row holds.
    const std::string series = moText + "-" + std::to_string(++serial);
    if (kind <= 2) {
      timed("GET", "root/Recs/" + std::to_string(some), "", 200);
    } else if (kind <= 4) {
      timed("GET", "root", "SELECT ID,Series,MnfPrice FROM Recs WHERE MO=:(" + moText + "): AND Year=:(2024): AND "
                           "Month=:(5): ORDER BY ID", 200);
    } else if (kind <= 6) {
      // Only a 201 counts as acknowledged; the new ID is the part of Location after its first '/',
      // so "Recs/42" gives 42.
      const RawAnswer a = timed("POST", "root/Recs", record(series).dump(), 201);
      if (a.Status == 201) rows[std::stoll(a.Location.substr(a.Location.find('/') + 1))] = series;
    } else if (kind == 7) {
      // The expected series changes only after a 200, so an unacknowledged update keeps the old
      // expectation.
      if (timed("PUT", "root/Recs/" + std::to_string(some), nlohmann::json{{"Series", series}}.dump(), 200).Status ==
          200)
        rows[some] = series;
    } else if (kind == 8) {
      // A flat array: the transaction mode and its row count, then method and body pairs, here
      // three inserts and an update of an existing row.
      nlohmann::json commands = nlohmann::json::array({"automaticTransactionPerRow", 10});
      for (int i = 0; i < 3; ++i) commands.insert(commands.end(), {"POST", record(series + "b" + std::to_string(i))});
      commands.insert(commands.end(), {"PUT", {{"RowID", some}, {"Series", series}}});
      const RawAnswer a = timed("PUT", "root/Recs/Batch", nlohmann::json{{"Recs", commands}}.dump(), 200);
      if (a.Status == 200) {
        const auto ids = nlohmann::json::parse(a.Body, nullptr, false);
        // Rows are credited only when the answer lists four IDs; the first three belong to the
        // inserts in order, and the updated row's ID is already known.
        if (ids.is_array() && ids.size() == 4) {
          for (int i = 0; i < 3; ++i) rows[ids[i].get<int64_t>()] = series + "b" + std::to_string(i);
          rows[some] = series;
        }
      }
    } else {
      // A deleted row leaves the expectation; whether it is really gone is not checked.
      if (timed("DELETE", "root/Recs/" + std::to_string(some), "", 200).Status == 200) rows.erase(some);
    }
  }
}

// Every user's acknowledged rows, and nothing else, as the database holds them.
int LostWrites(RawRestClient& admin, const std::vector<Rows>& expected, int firstMO) {
  // One list of the whole table through the administrative session, taken after all user threads
  // have ended.
  const RawAnswer a = admin.Signed("GET", "root", "SELECT ID,MO,Series FROM Recs ORDER BY ID");
  const auto list = nlohmann::json::parse(a.Body);
  const auto& values = list["values"];
  std::vector<Rows> found(expected.size());
  // The values are flat: three column names first, then ID, MO and Series for each row, so rows
  // start at index 3 and step by 3.
  for (size_t i = 3; i + 2 < values.size(); i += 3) {
    // Rows of other organisations fall outside 0 to size − 1, including those below firstMO, whose
    // negative difference wraps to a huge size_t, and are skipped.
    const size_t user = static_cast<size_t>(values[i + 1].get<int>() - firstMO);
    if (user < found.size()) found[user][values[i].get<int64_t>()] = values[i + 2].get<std::string>();
  }
  int lost = 0;
  for (size_t u = 0; u < expected.size(); ++u)
    for (const auto& [id, series] : expected[u]) {
      const auto it = found[u].find(id);
      // A write is lost when its row is missing or holds another series than the last acknowledged
      // one.
      lost += it == found[u].end() || it->second != series;
    }
  return lost;
}

struct Crowd {
  double RequestsPerSecond = 0, P50 = 0, P99 = 0;
  int Errors = 0, Lost = 0, Requests = 0;
  std::string FirstError;
};

// One thread per user, all started at once; the clock runs from before the first start to the last
// join, so requests per second is every timed request, logins included, over wall time.
Crowd RunCrowd(TestServer& server, RawRestClient& admin, int clients, int requests, bool fresh, int firstMO) {
  std::vector<Rows> rows(static_cast<size_t>(clients));
  std::vector<Outcome> outcomes(static_cast<size_t>(clients));
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  // Each thread gets references to its own elements of rows and outcomes, sized beforehand so that
  // the references stay valid.
  for (int c = 0; c < clients; ++c)
    threads.emplace_back(RunUser, server.BaseUrl(), firstMO + c, requests, fresh, std::ref(rows[size_t(c)]),
                         std::ref(outcomes[size_t(c)]));
  for (auto& t : threads) t.join();
  const double seconds = Ms(Clock::now() - start) / 1000.0;
  Crowd crowd;
  std::vector<double> all;
  for (const auto& o : outcomes) {
    all.insert(all.end(), o.Latencies.begin(), o.Latencies.end());
    // The error shown is that of the lowest-numbered user with errors, not the earliest in time.
    if (o.Errors && crowd.FirstError.empty()) crowd.FirstError = o.FirstError;
    crowd.Errors += o.Errors;
  }
  crowd.Requests = static_cast<int>(all.size());
  crowd.RequestsPerSecond = static_cast<double>(all.size()) / seconds;
  crowd.P50 = Percentile(all, 0.5);
  crowd.P99 = Percentile(all, 0.99);
  // Runs after the joins, so every acknowledgement has been recorded before the database is read.
  crowd.Lost = LostWrites(admin, rows, firstMO);
  return crowd;
}

// A client that sends its request head one byte at a time and never finishes.
int OpenSlowClient(int port) {
  // A bare socket, so the test controls every byte of the request head.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  // A refused connection gives −1, and main then runs with fewer slow clients.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Takes the value after the first matching name; a name given last has no value and is ignored,
// and atoi gives 0 for text that is not a number.
int Argument(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  const int clients = Argument(argc, argv, "--clients", 100);
  const int requests = Argument(argc, argv, "--requests", 200);
  const int slowClients = Argument(argc, argv, "--slow", 200);
  // Set only when absent, so a server path already in the environment wins.
  if (!std::getenv("REGISTER_SERVER")) setenv("REGISTER_SERVER", REGISTER_SERVER_PATH, 1);
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  // The soft limit rises to the hard one, because the slow clients and the crowds hold many
  // sockets at once.
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  // Called before any thread uses a REST client, since libcurl's global initialisation must not
  // run concurrently with other curl use.
  curl_global_init(CURL_GLOBAL_DEFAULT);

  TestServer server;
  RawRestClient admin(server.BaseUrl());
  if (admin.Login("АДМИН", "BRAXTUL") != 200) {
    std::fprintf(stderr, "login failed\n");
    return 1;
  }
  // Two crowds of organisation users, each with an organisation of its own.
  nlohmann::json users = nlohmann::json::array();
  // 2 × clients users with organisations 1 to 2 × clients, so the second crowd's rows never mix
  // with the first's in the lost-writes check.
  for (int mo = 1; mo <= 2 * clients; ++mo)
    users.insert(users.end(), {"POST", {{"LogonName", "LOAD" + std::to_string(mo)}, {"DisplayName", "LOAD"},
                                        {"PasswordHashHexa", RawRestClient::PasswordHash("PASS")}, {"GroupRights", 3},
                                        {"MO", mo}, {"Role", 1}, {"MOReadOnly", 0}, {"DateB", ""}, {"DateE", ""}}});
  // All users are added in one batch; without them every login of the crowds would fail.
  if (admin.Signed("PUT", "root/User/Batch", nlohmann::json{{"User", users}}.dump()).Status != 200) {
    std::fprintf(stderr, "adding the users failed\n");
    return 1;
  }

  std::printf("register-server on %s: %d clients x %d requests\n", server.BaseUrl().c_str(), clients, requests);
  const struct {
    const char* Name;
    bool Fresh;
    int FirstMO;
  } modes[] = {{"new connection per request", true, 1}, {"kept-alive connections", false, clients + 1}};
  bool allMet = true;
  for (const auto& mode : modes) {
    const Crowd crowd = RunCrowd(server, admin, clients, requests, mode.Fresh, mode.FirstMO);
    std::printf("%s (%d requests)\n", mode.Name, crowd.Requests);
    Report("  requests per second", crowd.RequestsPerSecond, "req/s", "-", true);
    Report("  p50", crowd.P50, "ms", "-", true);
    Report("  p99", crowd.P99, "ms", "< 100 ms", crowd.P99 < 100);
    Report("  errors", crowd.Errors, "", "0", crowd.Errors == 0);
    Report("  acknowledged writes missing afterwards", crowd.Lost, "", "0", crowd.Lost == 0);
    if (!crowd.FirstError.empty()) std::printf("  first error: %s\n", crowd.FirstError.substr(0, 300).c_str());
    allMet = allMet && crowd.P99 < 100 && crowd.Errors == 0 && crowd.Lost == 0;
  }

  // Reads while a big batch writes: they read the last committed state on
  // connections of their own and wait for nothing.
  {
    nlohmann::json commands = nlohmann::json::array({"automaticTransactionPerRow", 1000});
    // 100,000 rows committed 1000 at a time, so new committed states keep appearing while the
    // reads run.
    for (int i = 0; i < 100000; ++i) commands.insert(commands.end(), {"SIMPLE", {"Причина " + std::to_string(i)}});
    const std::string batch = nlohmann::json{{"Reason", commands}}.dump();
    std::atomic<bool> writing{true};
    double batchMs = 0;
    long batchStatus = 0;
    // The writer has its own client and session, so its long request holds no connection the
    // reader needs.
    std::thread writer([&] {
      RawRestClient own(server.BaseUrl());
      own.Login("АДМИН", "BRAXTUL");
      const auto start = Clock::now();
      batchStatus = own.Signed("PUT", "root/Reason/Batch", batch).Status;
      batchMs = Ms(Clock::now() - start);
      // batchMs and batchStatus are read only after the join, which orders these writes before
      // those reads.
      writing = false;
    });
    std::vector<double> reads;
    int readErrors = 0;
    RawRestClient reader(server.BaseUrl());
    reader.Login("LOAD1", "PASS");
    // When the batch ends before the first check, no pair is timed and the slowest pair counts as
    // 0.
    while (writing) {
      const auto start = Clock::now();
      // The single read is an error only when no answer came at all (status 0); the count must
      // answer 200.
      readErrors += reader.Signed("GET", "root/Recs/1").Status == 0;
      readErrors += reader.Signed("GET", "root", "SELECT count(*) FROM Reason").Status != 200;
      reads.push_back(Ms(Clock::now() - start));
    }
    writer.join();
    std::printf("a read and a list while a 100,000-row batch writes (%.0f ms, status %ld)\n", batchMs, batchStatus);
    const double worst = reads.empty() ? 0 : *std::max_element(reads.begin(), reads.end());
    Report("  pairs answered during the batch", static_cast<double>(reads.size()), "", "-", true);
    Report("  slowest pair", worst, "ms", "< 100 ms", worst < 100);
    Report("  errors", readErrors, "", "0", readErrors == 0);
    // The batch's own status joins the verdict, though it is only printed.
    allMet = allMet && worst < 100 && readErrors == 0 && batchStatus == 200;
  }

  // Slow clients: each sends one more byte of its head every 100 ms.
  std::vector<int> slow;
  for (int i = 0; i < slowClients; ++i)
    if (const int fd = OpenSlowClient(server.Port()); fd >= 0) slow.push_back(fd);
  std::atomic<bool> trickling{true};
  std::thread trickle([&] {
    // Once the head's bytes run out, the X-Slow value grows by one 'x' a step, so the blank line
    // that ends a head never comes.
    const std::string head = "GET /root/Timestamp HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    for (size_t step = 0; trickling; ++step) {
      const char byte = step < head.size() ? head[step] : 'x';
      // With MSG_NOSIGNAL, a connection the server has closed makes the send fail instead of
      // raising a signal that ends the program.
      for (int fd : slow) send(fd, &byte, 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  // Half a second lets every slow client send about five bytes before the probes start.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::vector<double> clock;
  RawRestClient probe(server.BaseUrl());
  // Each probe opens a new connection, which must be accepted while the slow ones are held open.
  probe.FreshConnections = true;
  int probeErrors = 0;
  for (int i = 0; i < 50; ++i) {
    const auto start = Clock::now();
    // Unsigned: the clock request needs no session.
    probeErrors += probe.Request("GET", "root/Timestamp").Status != 200;
    clock.push_back(Ms(Clock::now() - start));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  trickling = false;
  trickle.join();
  for (int fd : slow) close(fd);
  std::printf("clock request while %zu slow clients trickle their heads\n", slow.size());
  Report("  p50", Percentile(clock, 0.5), "ms", "-", true);
  // Never empty: the loop always takes 50 samples.
  const double worst = *std::max_element(clock.begin(), clock.end());
  Report("  slowest of 50", worst, "ms", "< 100 ms", worst < 100);
  Report("  errors", probeErrors, "", "0", probeErrors == 0);
  allMet = allMet && worst < 100 && probeErrors == 0;

  curl_global_cleanup();
  // 0 only when every aim of all three parts was met.
  return allMet ? 0 : 1;
}
