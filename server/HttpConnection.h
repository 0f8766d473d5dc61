#pragma once
// One client connection of the HTTP layer. It reads a request under
// deadlines of its own (a slow client holds nothing but its socket), hands
// the complete request to the worker pool, and writes the answer back with
// the headers the framework's clients know. Requests of one connection are
// served one after the other, kept alive between them.

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ServerReply.h"

struct HttpLimits {
  size_t MaxBody = 64u * 1024 * 1024;
  size_t MaxTarget = 8192;
  // A kept-alive connection waits this long for the next request.
  std::chrono::milliseconds Idle{2000};
  // From the connection (or the first byte of a later request) to the end of its head.
  std::chrono::milliseconds Head{10000};
  // From the same start to the end of its body.
  std::chrono::milliseconds Request{60000};
  std::chrono::milliseconds Write{60000};
};

// What the connections share: the request handling, the log and the pool
// that runs the handling off the network threads.
struct HttpService {
  using Handler = std::function<ServerReply(const std::string& method, const std::string& target,
                                            const std::string& body)>;
  using Logger = std::function<void(std::string_view method, std::string_view target, int status, double ms)>;
  Handler Handle;
  Logger Log;
  // The methods Handle serves; HEAD, OPTIONS, TRACE and CONNECT find nothing
  // (404), any other method is a bad request (400).
  std::vector<std::string> Methods;
  // The change counter every answer carries as Server-InternalState (none while 0).
  std::function<uint64_t()> InternalState;
  HttpLimits Limits;
  boost::asio::thread_pool* Workers = nullptr;
};

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(boost::asio::ip::tcp::socket&& socket, const HttpService& service);
  void Start();

 private:
  using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;
  using Clock = std::chrono::steady_clock;

  void WaitForRequest(std::chrono::milliseconds wait);
  void OnFirstBytes(boost::beast::error_code ec, size_t bytes);
  void ReadHead();
  void OnHead(boost::beast::error_code ec, size_t bytes);
  void OnBody(boost::beast::error_code ec, size_t bytes);
  void Dispatch();
  // Answers without the handling (refusals of the HTTP layer itself).
  void Refuse(int status, bool close);
  void Write(ServerReply reply, bool keepAlive, bool withBody);
  void OnWritten(bool keepAlive, boost::beast::error_code ec, size_t bytes);
  // Ends the connection after its last answer: no more sending, and what the
  // client still sends is read and dropped for a while, so that the answer is
  // not cut off by a reset.
  void Finish();
  void Drain();
  std::string Method() const;
  std::string Target() const;

  boost::beast::tcp_stream Stream_;
  boost::beast::flat_buffer Buffer_;
  std::optional<Parser> Parser_;
  const HttpService& Service_;
  Clock::time_point RequestStart_;
  std::shared_ptr<void> Answer_;  // the response being written
  boost::asio::steady_timer Delay_;
};
