#pragma once
// The HTTP layer of the server: a listening socket with a full backlog and
// no port sharing, event-driven connections on a few network threads (each
// with an event loop of its own, so that a connection never changes threads
// and no thread has to wake another), and
// the handling of requests on a small pool of worker threads in shares per
// caller, so that neither a slow client, nor a slow request, nor a crowd of
// idle connections holds up the others.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HttpConnection.h"

class HttpListener {
 public:
  // service.Work says how many threads run the handling.
  explicit HttpListener(HttpService service);
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;
  ~HttpListener();

  // Binds and listens; returns the port (a free one for port 0), or -1 with
  // the reason in ListenError().
  int Listen(const std::string& host, int port);
  const std::string& ListenError() const { return ListenError_; }

  // Serves until Stop(); false when nothing was listening.
  bool Run();
  // Safe from any thread, also before Run(). Connections are dropped; the
  // handling already running on a worker finishes.
  void Stop();

 private:
  void Accept();
  // The event loops take new connections in turn.
  boost::asio::io_context& NextLoop();
  void OnAccept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket);

  WorkQueue Workers_;
  HttpConnectionTable Connections_;
  HttpMemoryShares Bodies_;
  size_t MaxConnections_ = 0;
  HttpService Service_;
  // The other loops outlive the first: its pending accept holds a socket of theirs.
  std::vector<std::unique_ptr<boost::asio::io_context>> OtherLoops_;
  boost::asio::io_context Io_{1};
  size_t NextLoop_ = 0;
  boost::asio::ip::tcp::acceptor Acceptor_;
  boost::asio::steady_timer RetryTimer_;
  std::string ListenError_;
  std::atomic<bool> Stopped_{false};
};
