// Figures of the register server stand-in on a synthetic 30,000-row drug
// register: trade-name prefix lookups, key lookups through the REST client as
// the register refresh makes them, a batch insert in transactions of 100
// rows (beside the same rows inserted straight into SQLite in this process),
// and a 2,000-row list of records joined with the register; then the round
// trip of a key lookup and of the clock over a kept-alive connection beside
// a minimal Boost.Beast server that answers the very same bytes (a program
// of its own, as ours is). On a virtual machine the round trips depend on
// where the system places each program; `taskset -c N server_bench` puts
// all three on one CPU and leaves the work alone to compare.
// Starts its own server (REGISTER_SERVER, or the one built beside it).
// With --round-trips N it fills the register and makes only the round trips,
// N of each (to profile the server under nothing else).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Database.h"
#include "FileSizeLimit.h"
#include "HttpClient.h"
#include "RawRestClient.h"
#include "ScopedTempDir.h"
#include "TestServer.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[index];
}

std::string Prefix(std::mt19937& random) {
  std::uniform_int_distribution<int> letter(0, 25);
  std::string p;
  for (int i = 0; i < 3; ++i) p += static_cast<char>('A' + letter(random));
  return p;
}

// The floor of the batch insert: the same rows straight into SQLite in this
// process, one prepared statement, a transaction every 100 rows, on a
// database the server's own schema code made, with the server's durability
// (every commit flushed). Returns rows per second.
double InsertStraight(const nlohmann::json& commands) {
  ScopedTempDir dir;
  const auto model = CreateDataModel();
  TRegisterDatabase db((dir.Path() / "floor.db3").string(), *model);
  db.Exec("PRAGMA synchronous=FULL");
  const TableDescriptor& table = *model->Find("RZLS");
  std::string columns, params;
  int n = 0;
  for (const auto& c : table.Columns) {
    if (c.Type == ColumnType::Blob) continue;
    if (n++) {
      columns += ',';
      params += ',';
    }
    columns += '"';
    columns += c.Name;
    columns += '"';
    params += '?';
    params += std::to_string(n);
  }
  Statement insert(db.Handle(), "INSERT INTO RZLS(" + columns + ") VALUES(" + params + ")");
  const auto start = Clock::now();
  int rows = 0;
  db.Begin();
  for (size_t i = 2; i + 1 < commands.size(); i += 2) {
    const auto& values = commands[i + 1];
    insert.Reset();
    for (size_t v = 0; v < values.size(); ++v) {
      const auto& value = values[v];
      SqlValue bound;
      if (value.is_boolean()) bound = int64_t{value.get<bool>() ? 1 : 0};
      else if (value.is_number_integer()) bound = value.get<int64_t>();
      else if (value.is_number_float()) bound = value.get<double>();
      else if (value.is_string()) bound = value.get<std::string>();
      insert.Bind(static_cast<int>(v + 1), bound);
    }
    insert.Step();
    if (++rows % 100 == 0) {
      db.Commit();
      db.Begin();
    }
  }
  db.Commit();
  return rows / (Ms(Clock::now() - start) / 1000.0);
}

void Report(const char* what, double value, const char* unit, const char* aimText, bool met) {
  std::printf("%-44s %12.3f %-7s aim %-12s %s\n", what, value, unit, aimText, met ? "met" : "MISSED");
}

// The floor of the HTTP layer: a Boost.Beast server with a thread per
// connection that reads each request and writes the bytes our server answered
// to the same request (picked by the path), keeping the connection alive.
class MinimalBeastServer {
 public:
  explicit MinimalBeastServer(std::map<std::string, std::string> answers)
      : Answers_(std::move(answers)), Acceptor_(Io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
    Thread_ = std::thread([this] {
      for (;;) {
        boost::asio::ip::tcp::socket socket(Io_);
        boost::system::error_code ec;
        Acceptor_.accept(socket, ec);
        if (ec || Stopped_) return;
        Connections_.emplace_back([this, socket = std::move(socket)]() mutable { Serve(socket); });
      }
    });
  }
  ~MinimalBeastServer() {
    Stopped_ = true;
    boost::asio::ip::tcp::socket wake(Io_);
    boost::system::error_code ec;
    wake.connect(Acceptor_.local_endpoint(), ec);
    Thread_.join();
    wake.close();
    for (auto& t : Connections_) t.join();
  }
  int Port() const { return Acceptor_.local_endpoint().port(); }

 private:
  void Serve(boost::asio::ip::tcp::socket& socket) {
    namespace http = boost::beast::http;
    socket.set_option(boost::asio::ip::tcp::no_delay(true));
    boost::beast::flat_buffer buffer;
    for (;;) {
      http::request<http::empty_body> request;
      boost::system::error_code ec;
      http::read(socket, buffer, request, ec);
      if (ec) return;
      const std::string target(request.target());
      const auto answer = Answers_.find(target.substr(0, target.find('?')));
      if (answer == Answers_.end()) return;
      boost::asio::write(socket, boost::asio::buffer(answer->second), ec);
      if (ec) return;
    }
  }

  std::map<std::string, std::string> Answers_;
  boost::asio::io_context Io_;
  boost::asio::ip::tcp::acceptor Acceptor_;
  std::thread Thread_;
  std::vector<std::thread> Connections_;
  std::atomic<bool> Stopped_{false};
};

// The minimal server as a program of its own, started as ours is (this
// program again, with --minimal-server): the system places a new program on
// a CPU of its choosing, and a server thread of the client's own process
// would start beside the client instead, which on a virtual machine, where
// waking another CPU takes tens of microseconds, decides the round trip.
class MinimalBeastProgram {
 public:
  explicit MinimalBeastProgram(const std::map<std::string, std::string>& answers) {
    const std::string file = (Dir_.Path() / "answers").string();
    {
      std::FILE* out = std::fopen(file.c_str(), "wb");
      if (!out) throw std::runtime_error("cannot write " + file);
      for (const auto& [url, answer] : answers)
        for (const std::string* text : {&url, &answer}) {
          const uint64_t size = text->size();
          std::fwrite(&size, sizeof size, 1, out);
          std::fwrite(text->data(), 1, text->size(), out);
        }
      std::fclose(out);
    }
    int port[2];
    if (pipe(port) != 0) throw std::runtime_error("pipe failed");
    std::fflush(nullptr);
    Pid_ = fork();
    if (Pid_ < 0) throw std::runtime_error("fork failed");
    if (Pid_ == 0) {
      dup2(port[1], STDOUT_FILENO);
      execl("/proc/self/exe", "server_bench", "--minimal-server", file.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(port[1]);
    char text[16] = {};
    const ssize_t n = read(port[0], text, sizeof text - 1);
    close(port[0]);
    Port_ = n > 0 ? std::atoi(text) : 0;
    if (Port_ == 0) throw std::runtime_error("the minimal server did not start");
  }
  ~MinimalBeastProgram() {
    kill(Pid_, SIGKILL);
    waitpid(Pid_, nullptr, 0);
  }
  int Port() const { return Port_; }

  // The program's side: serves the answers of the file until it is killed.
  static int Serve(const char* file) {
    std::map<std::string, std::string> answers;
    std::FILE* in = std::fopen(file, "rb");
    if (!in) return 1;
    for (;;) {
      std::string texts[2];
      bool whole = true;
      for (std::string& text : texts) {
        uint64_t size = 0;
        if (std::fread(&size, sizeof size, 1, in) != 1) {
          whole = false;
          break;
        }
        text.resize(size);
        if (std::fread(text.data(), 1, size, in) != size) return 1;
      }
      if (!whole) break;
      answers.emplace(std::move(texts[0]), std::move(texts[1]));
    }
    std::fclose(in);
    MinimalBeastServer server(std::move(answers));
    std::printf("%d\n", server.Port());
    std::fflush(stdout);
    for (;;) pause();
  }

 private:
  ScopedTempDir Dir_;
  pid_t Pid_ = -1;
  int Port_ = 0;
};

// One kept-alive connection that sends a request and reads its whole answer.
class RoundTripper {
 public:
  explicit RoundTripper(int port) : Fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    const int one = 1;
    setsockopt(Fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(Fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot connect");
  }
  ~RoundTripper() { close(Fd_); }
  // The whole answer to "GET /url", head and body.
  std::string Get(const std::string& url) {
    const std::string request = "GET /" + url + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (send(Fd_, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
      throw std::runtime_error("send failed");
    std::string text;
    char buffer[16384];
    for (;;) {
      const size_t head = text.find("\r\n\r\n");
      if (head != std::string::npos) {
        const size_t length = text.find("Content-Length: ");
        const size_t size = length < head ? std::stoul(text.substr(length + 16)) : 0;
        if (text.size() >= head + 4 + size) return text;
      }
      const ssize_t n = recv(Fd_, buffer, sizeof buffer, 0);
      if (n <= 0) throw std::runtime_error("connection ended");
      text.append(buffer, static_cast<size_t>(n));
    }
  }

 private:
  int Fd_;
};

struct RoundTrips {
  std::vector<double> Ours, Floor;
};

// Interleaved round trips of our server and of the minimal one: the clock
// and one key again and again (a fresh signature for ours each time; the
// server answers a row read since the last commit from memory), then a key
// never asked since the last commit each time, which SQLite must read.
void CompareRoundTrips(TestServer& server, RawRestClient& client, const std::string& table, int count) {
  RoundTripper ours(server.Port());
  const std::string keyUrl = "root/" + table + "/12345";
  std::map<std::string, std::string> answers;
  answers["/root/Timestamp"] = ours.Get("root/Timestamp");
  answers["/" + keyUrl] = ours.Get(client.Sign(keyUrl));
  if (answers["/" + keyUrl].find(" 200 OK") == std::string::npos)
    throw std::runtime_error("key lookup failed: " + answers["/" + keyUrl]);
  std::vector<std::string> newKeys;
  for (int id = 2; id < 2 + std::min(count, 5000); ++id) {
    newKeys.push_back("root/" + table + "/" + std::to_string(id));
    answers["/" + newKeys.back()] = ours.Get(client.Sign(newKeys.back()));
  }
  MinimalBeastProgram floor(answers);
  RoundTripper minimal(floor.Port());
  RoundTrips clock, key, newKey;
  for (int i = 0; i < 200; ++i) {  // both warm
    ours.Get("root/Timestamp");
    minimal.Get("root/Timestamp");
  }
  for (int i = 0; i < count; ++i) {
    auto start = Clock::now();
    ours.Get("root/Timestamp");
    clock.Ours.push_back(Ms(Clock::now() - start));
    start = Clock::now();
    minimal.Get("root/Timestamp");
    clock.Floor.push_back(Ms(Clock::now() - start));
    const std::string signedUrl = client.Sign(keyUrl);
    start = Clock::now();
    ours.Get(signedUrl);
    key.Ours.push_back(Ms(Clock::now() - start));
    start = Clock::now();
    minimal.Get(signedUrl);
    key.Floor.push_back(Ms(Clock::now() - start));
  }
  // A commit (of a row not asked for) makes every row one to read anew.
  if (client.Signed("PUT", "root/" + table + "/1", R"({"Nark":0})").Status != 200)
    throw std::runtime_error("the update failed");
  for (const auto& url : newKeys) {
    const std::string signedUrl = client.Sign(url);
    auto start = Clock::now();
    const std::string answer = ours.Get(signedUrl);
    newKey.Ours.push_back(Ms(Clock::now() - start));
    start = Clock::now();
    minimal.Get(signedUrl);
    newKey.Floor.push_back(Ms(Clock::now() - start));
    // The head differs in the change counter alone.
    const std::string& before = answers["/" + url];
    if (answer.substr(answer.find("\r\n\r\n")) != before.substr(before.find("\r\n\r\n")))
      throw std::runtime_error("the row changed: " + url);
  }
  const struct {
    const char* Name;
    const RoundTrips& Times;
  } rows[] = {{"signed GET root/RZLS/ID", key}, {"GET root/Timestamp", clock}, {"signed GET, a new ID each", newKey}};
  for (const auto& row : rows) {
    char what[80];
    std::snprintf(what, sizeof what, "%s, median (minimal Beast)", row.Name);
    Report(what, Percentile(row.Times.Floor, 0.5), "ms", "-", true);
    std::snprintf(what, sizeof what, "%s, median (ours)", row.Name);
    Report(what, Percentile(row.Times.Ours, 0.5), "ms", "-", true);
    std::snprintf(what, sizeof what, "%s, p99 (ours / minimal)", row.Name);
    Report(what, Percentile(row.Times.Ours, 0.99), "ms", "-", true);
    Report("", Percentile(row.Times.Floor, 0.99), "ms", "-", true);
    const double ratio = Percentile(row.Times.Ours, 0.5) / Percentile(row.Times.Floor, 0.5);
    std::snprintf(what, sizeof what, "%s, median ours / minimal", row.Name);
    Report(what, ratio, "x", "<= 1.2", ratio <= 1.2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  if (argc == 3 && std::string_view(argv[1]) == "--minimal-server") return MinimalBeastProgram::Serve(argv[2]);
  const int roundTripsOnly = argc == 3 && std::string_view(argv[1]) == "--round-trips" ? std::atoi(argv[2]) : 0;
  if (!std::getenv("REGISTER_SERVER")) setenv("REGISTER_SERVER", REGISTER_SERVER_PATH, 1);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  TestServer server;
  RawRestClient client(server.BaseUrl());
  if (client.Login("АДМИН", "BRAXTUL") != 200) {
    std::fprintf(stderr, "login failed\n");
    return 1;
  }
  std::mt19937 random(20240517);
  constexpr int kDrugs = 30000;

  // Batch insert: one request, "SIMPLE" rows, a transaction every 100 rows.
  nlohmann::json commands = nlohmann::json::array({"automaticTransactionPerRow", 100});
  for (int i = 1; i <= kDrugs; ++i) {
    commands.push_back("SIMPLE");
    commands.push_back({i, Prefix(random) + " " + std::to_string(i), "МНН " + std::to_string(i % 700), 1,
                        "10 мг", "20", "блистер", "таблетки", "", 2024, 5, 0, 0, 0, 0, 0, 0, 0, "", 0,
                        std::to_string(4600000000000LL + i), 100.0 + i % 900, "", "", "Производитель", "",
                        "ЛС-" + std::to_string(i), "2020-01-01", true, i % 50 == 0});
  }
  const std::string batch = nlohmann::json{{"RZLS", commands}}.dump();
  auto start = Clock::now();
  const RawAnswer inserted = client.Signed("PUT", "root/RZLS/Batch", batch);
  const double batchMs = Ms(Clock::now() - start);
  if (inserted.Status != 200) {
    std::fprintf(stderr, "batch failed: %ld %s\n", inserted.Status, inserted.Body.substr(0, 200).c_str());
    return 1;
  }
  const double rowsPerSecond = kDrugs / (batchMs / 1000.0);
  if (roundTripsOnly > 0) {
    CompareRoundTrips(server, client, "RZLS", roundTripsOnly);
    curl_global_cleanup();
    return 0;
  }
  const double floorRowsPerSecond = InsertStraight(commands);

  // Lookups by trade-name prefix, as the pick-list sends them.
  std::vector<double> lookups;
  size_t found = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::string sql = "SELECT ID,DrugID,TradeNmR,InnR,DosageR,PackQn,MaxMnfPrice,Nark FROM RZLS "
                            "WHERE TradeNmR LIKE :('" + Prefix(random) + "%'):";
    start = Clock::now();
    const RawAnswer a = client.Signed("GET", "root", sql);
    lookups.push_back(Ms(Clock::now() - start));
    if (a.Status != 200) {
      std::fprintf(stderr, "lookup failed: %ld %s\n", a.Status, a.Body.c_str());
      return 1;
    }
    found += a.Body.size();
  }

  // Key lookups as the register refresh makes them, one per register line:
  // the REST client's retrieval by condition, every column of the row.
  const auto model = CreateDataModel();
  TSQLHttpClient rest(server.Host(), server.PortText(), *model);
  if (!rest.ServerTimestampSynchronize() || !rest.SetUser("АДМИН", "BRAXTUL")) {
    std::fprintf(stderr, "REST client sign-in failed\n");
    return 1;
  }
  std::vector<double> keyLookups;
  keyLookups.reserve(kDrugs);
  const auto keysStart = Clock::now();
  for (int i = 1; i <= kDrugs; ++i) {
    TSQLRZLS drug;
    start = Clock::now();
    rest.Retrieve("DrugID = ?", {BoundText(std::to_string(i))}, drug);
    keyLookups.push_back(Ms(Clock::now() - start));
    if (drug.DrugID != i) {
      std::fprintf(stderr, "key lookup of %d failed: %d\n", i, rest.LastErrorCode());
      return 1;
    }
  }
  const double keysSeconds = Ms(Clock::now() - keysStart) / 1000.0;
  rest.SessionClose();

  // 2,000 records of one organisation's month, listed joined with the register.
  nlohmann::json recs = nlohmann::json::array({"automaticTransactionPerRow", 1000});
  std::uniform_int_distribution<int> drug(1, kDrugs);
  for (int i = 0; i < 2000; ++i) {
    recs.push_back("POST");
    recs.push_back({{"Modified", 135847257999}, {"Created", 135847257999}, {"MO", 5}, {"DrugID", drug(random)},
                    {"Series", "S" + std::to_string(i)}, {"MnfPrice", 100.5}, {"PrcPrice", 110.25}, {"TotDrugQn", 3},
                    {"VendorID", 1}, {"ZakupkaID", 1}, {"RekvType", "Договор"}, {"RekvNum", std::to_string(i)},
                    {"RekvDate", "2024-05-01"}, {"Reason", 0}, {"Year", 2024}, {"Month", 5}});
  }
  if (client.Signed("PUT", "root/Recs/Batch", nlohmann::json{{"Recs", recs}}.dump()).Status != 200) {
    std::fprintf(stderr, "records batch failed\n");
    return 1;
  }
  const std::string listSql =
      "SELECT Recs.ID AS id,RZLS.TradeNmR,RZLS.InnR,RZLS.DosageR,Recs.Series,Recs.TotDrugQn,Recs.MnfPrice,"
      "Recs.PrcPrice,RZLS.MaxMnfPrice,RZLS.Nark,Recs.RekvNum,Recs.RekvDate FROM Recs JOIN RZLS ON "
      "Recs.DrugID=RZLS.DrugID WHERE Recs.MO=:(5): AND Recs.Year=:(2024): AND Recs.Month=:(5): ORDER BY Recs.ID";
  std::vector<double> lists;
  size_t rows = 0;
  for (int i = 0; i < 50; ++i) {
    start = Clock::now();
    const RawAnswer a = client.Signed("GET", "root", listSql);
    lists.push_back(Ms(Clock::now() - start));
    rows = nlohmann::json::parse(a.Body)["rowCount"].get<size_t>();
  }

  std::printf("register-server on %s, %d drugs (%zu bytes of lookup answers)\n", server.BaseUrl().c_str(), kDrugs,
              found);
  Report("lookup by trade-name prefix, median", Percentile(lookups, 0.5), "ms", "-", true);
  const double p99 = Percentile(lookups, 0.99);
  Report("lookup by trade-name prefix, p99 (2,000)", p99, "ms", "< 2 ms", p99 < 2.0);
  Report("key lookup through the REST client, median", Percentile(keyLookups, 0.5), "ms", "-", true);
  Report("key lookups through the REST client, 30,000", keysSeconds, "s", "-", true);
  Report("batch insert, 100 rows per transaction", rowsPerSecond, "rows/s", "> 50,000", rowsPerSecond > 50000);
  Report("the same rows straight into SQLite, FULL", floorRowsPerSecond, "rows/s", "-", true);
  const double ratio = rowsPerSecond / floorRowsPerSecond;
  Report("batch insert against straight SQLite", ratio, "x", ">= 0.8", ratio >= 0.8);
  const double listMedian = Percentile(lists, 0.5);
  char what[64];
  std::snprintf(what, sizeof what, "list of %zu Recs joined with RZLS, median", rows);
  Report(what, listMedian, "ms", "< 20 ms", listMedian < 20.0);
  CompareRoundTrips(server, client, "RZLS", 5000);
  curl_global_cleanup();
  return 0;
}
