#include "HttpListener.h"

#include <sys/resource.h>

#include <boost/asio/executor_work_guard.hpp>

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Two threads keep the sockets moving while one is busy answering.
constexpr int kNetworkThreads = 2;

// Connections may take the descriptors but those the database, the log and
// the listener itself need.
size_t ConnectionsWithinDescriptors() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return 1u << 20;
  const size_t limit = files.rlim_cur;
  return limit - std::min<size_t>(limit / 4, 1024);
}

}  // namespace

HttpListener::HttpListener(HttpService service)
    : Workers_(service.Work), Service_(std::move(service)), Acceptor_(Io_), RetryTimer_(Io_) {
  Service_.Workers = &Workers_;
  Service_.Connections = &Connections_;
  Service_.Bodies = &Bodies_;
  MaxConnections_ = Service_.Limits.MaxConnections ? Service_.Limits.MaxConnections : ConnectionsWithinDescriptors();
  for (int i = 1; i < kNetworkThreads; ++i) OtherLoops_.push_back(std::make_unique<net::io_context>(1));
}

HttpListener::~HttpListener() {
  Stop();
  // Work still queued owns connections, whose sockets need the io_context;
  // so do answers that wait for the disk.
  Workers_.Stop();
  if (Service_.StopWaiting) Service_.StopWaiting();
}

int HttpListener::Listen(const std::string& host, int port) {
  const std::string where = host + ":" + std::to_string(port);
  boost::system::error_code ec;
  tcp::resolver resolver(Io_);
  const auto endpoints = resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service, ec);
  if (ec || endpoints.empty()) {
    ListenError_ = "cannot resolve " + host + (ec ? ": " + ec.message() : std::string());
    return -1;
  }
  for (const auto& entry : endpoints) {
    const tcp::endpoint endpoint = entry.endpoint();
    Acceptor_.close(ec);
    Acceptor_.open(endpoint.protocol(), ec);
    if (ec) continue;
    // Lets a restarted server take its port back from connections in
    // TIME_WAIT; unlike port sharing it never lets two servers listen at once.
    Acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) Acceptor_.bind(endpoint, ec);
    if (!ec) Acceptor_.listen(net::socket_base::max_listen_connections, ec);
    if (!ec) return Acceptor_.local_endpoint().port();
    ListenError_ = "cannot listen on " + where + ": " + ec.message();
  }
  Acceptor_.close(ec);
  if (ListenError_.empty()) ListenError_ = "cannot listen on " + where;
  return -1;
}

bool HttpListener::Run() {
  if (!Acceptor_.is_open()) return false;
  if (Stopped_) return true;
  Accept();
  std::vector<std::thread> threads;
  for (auto& loop : OtherLoops_)
    threads.emplace_back([&loop] {
      // Runs until Stop(), also while it has no connection.
      auto guard = net::make_work_guard(*loop);
      loop->run();
    });
  Io_.run();
  for (auto& t : threads) t.join();
  return true;
}

void HttpListener::Stop() {
  if (Stopped_.exchange(true)) return;
  Io_.stop();
  for (auto& loop : OtherLoops_) loop->stop();
}

net::io_context& HttpListener::NextLoop() {
  const size_t index = NextLoop_++ % (OtherLoops_.size() + 1);
  return index == 0 ? Io_ : *OtherLoops_[index - 1];
}

void HttpListener::Accept() {
  Acceptor_.async_accept(NextLoop(), [this](boost::system::error_code ec, tcp::socket socket) {
    OnAccept(ec, std::move(socket));
  });
}

void HttpListener::OnAccept(boost::system::error_code ec, tcp::socket socket) {
  if (Stopped_) return;
  if (ec) {
    // Out of descriptors or the like: the oldest idle connection gives way,
    // and the connections waiting in the backlog are taken once some have closed.
    const bool shed = ec == net::error::no_descriptors && Connections_.ShedOldest();
    RetryTimer_.expires_after(std::chrono::milliseconds(shed ? 1 : 50));
    RetryTimer_.async_wait([this](boost::system::error_code) { Accept(); });
    return;
  }
  std::make_shared<HttpConnection>(std::move(socket), Service_)->Start();
  // A new caller is served before one that has long had nothing to ask.
  if (Connections_.Count() > MaxConnections_) Connections_.ShedOldest();
  Accept();
}
