#include "HttpConnection.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <cstdint>
#include <limits>

#include "ServerText.h"

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace net = boost::asio;

namespace {

// How long a closing connection still reads what its client sends.
constexpr std::chrono::seconds kDrainTime{2};
const char* const kKeepAlive = "timeout=2, max=100000";

const char* Reason(int status) {
  const char* reason = StatusReason(status);
  if (std::string_view(reason) != "Error") return reason;
  const auto phrase = http::obsolete_reason(static_cast<http::status>(status));
  return phrase.empty() ? reason : phrase.data();
}

}  // namespace

HttpConnection::HttpConnection(net::ip::tcp::socket&& socket, const HttpService& service)
    : Stream_(std::move(socket)), Service_(service), Delay_(Stream_.get_executor()) {}

void HttpConnection::Start() {
  boost::system::error_code ignored;
  Stream_.socket().set_option(net::ip::tcp::no_delay(true), ignored);
  RequestStart_ = Clock::now();
  ReadHead();
}

void HttpConnection::WaitForRequest(std::chrono::milliseconds wait) {
  // A request already read along with the last one starts at once.
  if (Buffer_.size() > 0) {
    RequestStart_ = Clock::now();
    ReadHead();
    return;
  }
  Stream_.expires_after(wait);
  Stream_.async_read_some(Buffer_.prepare(4096),
                          beast::bind_front_handler(&HttpConnection::OnFirstBytes, shared_from_this()));
}

void HttpConnection::OnFirstBytes(beast::error_code ec, size_t bytes) {
  if (ec) return;  // idle too long, or closed by the client: the socket goes with this object
  Buffer_.commit(bytes);
  RequestStart_ = Clock::now();
  ReadHead();
}

void HttpConnection::ReadHead() {
  Parser_.emplace();
  Parser_->header_limit(64 * 1024);
  // The length is judged once the head is in, so that an oversized body gets its 413.
  Parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  Stream_.expires_at(RequestStart_ + Service_.Limits.Head);
  http::async_read_header(Stream_, Buffer_, *Parser_,
                          beast::bind_front_handler(&HttpConnection::OnHead, shared_from_this()));
}

void HttpConnection::OnHead(beast::error_code ec, size_t) {
  if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == net::error::eof ||
      ec == net::error::connection_reset || ec == net::error::operation_aborted) {
    return;
  }
  if (ec) {
    Refuse(400, true);
    return;
  }
  const auto& request = Parser_->get();
  if (request.target().size() > Service_.Limits.MaxTarget) {
    Refuse(414, true);
    return;
  }
  const auto length = Parser_->content_length();
  if (length && *length > Service_.Limits.MaxBody) {
    Refuse(413, true);
    return;
  }
  if (Parser_->is_done()) {
    Dispatch();
    return;
  }
  Parser_->body_limit(Service_.Limits.MaxBody);
  Stream_.expires_at(RequestStart_ + Service_.Limits.Request);
  http::async_read(Stream_, Buffer_, *Parser_, beast::bind_front_handler(&HttpConnection::OnBody, shared_from_this()));
}

void HttpConnection::OnBody(beast::error_code ec, size_t) {
  if (ec == http::error::body_limit) {
    Refuse(413, true);
    return;
  }
  if (ec == beast::error::timeout || ec == http::error::partial_message || ec == net::error::eof ||
      ec == net::error::connection_reset || ec == net::error::operation_aborted) {
    return;
  }
  if (ec) {
    Refuse(400, true);
    return;
  }
  Dispatch();
}

std::string HttpConnection::Method() const { return std::string(Parser_->get().method_string()); }
std::string HttpConnection::Target() const { return std::string(Parser_->get().target()); }

void HttpConnection::Dispatch() {
  Stream_.expires_never();
  const std::string method = Method();
  bool served = false;
  for (const auto& m : Service_.Methods) served |= m == method;
  if (!served) {
    const auto verb = Parser_->get().method();
    const bool nothingThere = verb == http::verb::head || verb == http::verb::options || verb == http::verb::trace ||
                              verb == http::verb::connect;
    Refuse(nothingThere ? 404 : 400, false);
    return;
  }
  auto request = std::make_shared<http::request<http::string_body>>(Parser_->release());
  const bool keepAlive = request->keep_alive();
  net::post(*Service_.Workers, [self = shared_from_this(), request, keepAlive] {
    const auto started = Clock::now();
    const std::string method(request->method_string());
    const std::string target(request->target());
    ServerReply reply = self->Service_.Handle(method, target, request->body());
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    self->Service_.Log(method, target, reply.Status, ms);
    net::post(self->Stream_.get_executor(), [self, reply = std::move(reply), keepAlive]() mutable {
      if (reply.Delay.count() <= 0) {
        self->Write(std::move(reply), keepAlive, true);
        return;
      }
      self->Delay_.expires_after(reply.Delay);
      self->Delay_.async_wait([self, reply = std::move(reply), keepAlive](beast::error_code ec) mutable {
        if (!ec) self->Write(std::move(reply), keepAlive, true);
      });
    });
  });
}

void HttpConnection::Refuse(int status, bool close) {
  const auto& request = Parser_->get();
  const bool keepAlive = !close && request.keep_alive();
  Service_.Log(Method(), Target(), status, 0.0);
  ServerReply reply;
  reply.Status = status;
  reply.Body = ErrorBody(status);
  Write(std::move(reply), keepAlive, request.method() != http::verb::head);
}

void HttpConnection::Write(ServerReply reply, bool keepAlive, bool withBody) {
  // The header order and texts of the answers the clients have always had.
  auto response = std::make_shared<http::response<http::string_body>>();
  response->version(11);
  response->result(static_cast<unsigned>(reply.Status));
  response->reason(Reason(reply.Status));
  if (!keepAlive) response->insert("Connection", "close");
  response->insert("Content-Length", std::to_string(reply.Body.size()));
  response->insert("Content-Type", reply.ContentType);
  if (keepAlive) response->insert("Keep-Alive", kKeepAlive);
  if (!reply.Location.empty()) response->insert("Location", reply.Location);
  if (const uint64_t state = Service_.InternalState ? Service_.InternalState() : 0)
    response->insert("Server-InternalState", std::to_string(state));
  if (withBody) response->body() = std::move(reply.Body);
  Answer_ = response;
  Stream_.expires_after(Service_.Limits.Write);
  http::async_write(Stream_, *response,
                    beast::bind_front_handler(&HttpConnection::OnWritten, shared_from_this(), keepAlive));
}

void HttpConnection::OnWritten(bool keepAlive, beast::error_code ec, size_t) {
  Answer_.reset();
  if (ec) return;
  if (!keepAlive) {
    Finish();
    return;
  }
  WaitForRequest(Service_.Limits.Idle);
}

void HttpConnection::Finish() {
  boost::system::error_code ignored;
  Stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
  Buffer_.clear();
  Stream_.expires_after(kDrainTime);
  Drain();
}

void HttpConnection::Drain() {
  Stream_.async_read_some(Buffer_.prepare(64 * 1024), [self = shared_from_this()](beast::error_code ec, size_t) {
    if (!ec) self->Drain();
  });
}
