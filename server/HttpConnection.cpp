#include "HttpConnection.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <limits>

#include "ServerText.h"

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace net = boost::asio;

namespace {

// How long, and how much, a closing connection still reads of what its
// client sends: enough for the answer to arrive, not a refused body in full.
constexpr std::chrono::seconds kDrainTime{2};
constexpr size_t kDrainBytes = 1024 * 1024;
const char* const kKeepAlive = "timeout=2, max=100000";
// What the first send of an answer takes of its body at most.
constexpr size_t kFirstSend = 256 * 1024;
// A body's first room: most requests fit in it whole.
constexpr size_t kFirstBodyRoom = 4096;
// From this length on a body's room is made at once (see HttpBody::reader::init).
constexpr size_t kBodyRoomAtOnce = 1024 * 1024;
// The head's room but for the reason, the type and the location: the fixed
// texts and the longest numbers of every field it may hold.
constexpr size_t kHeadRoom = 256;

const char* Reason(int status) {
  const char* reason = StatusReason(status);
  if (std::string_view(reason) != "Error") return reason;
  const auto phrase = http::obsolete_reason(static_cast<http::status>(status));
  return phrase.empty() ? reason : phrase.data();
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A head whose body length a proxy in front might read otherwise than we do
// (RFC 9112, 6.1 and 6.3), or without exactly one Host: the status to refuse
// it with and close, 0 when it is sound.
int FramingFault(const http::request_header<>& head) {
  const size_t hosts = head.count(http::field::host);
  if (hosts > 1 || (head.version() >= 11 && hosts == 0)) return 400;
  if (head.count(http::field::transfer_encoding) == 0) return 0;
  if (head.version() < 11) return 400;
  std::vector<std::string> codings;
  const auto fields = head.equal_range(http::field::transfer_encoding);
  for (auto field = fields.first; field != fields.second; ++field) {
    const auto raw = field->value();
    const std::string value = Lower(std::string_view(raw.data(), raw.size()));
    for (size_t start = 0; start <= value.size();) {
      size_t comma = value.find(',', start);
      if (comma == std::string::npos) comma = value.size();
      const size_t first = value.find_first_not_of(" \t", start);
      const size_t last = value.find_last_not_of(" \t", comma - 1);
      if (first < comma && last != std::string::npos && last >= first) codings.push_back(value.substr(first, last - first + 1));
      start = comma + 1;
    }
  }
  for (size_t i = 0; i < codings.size(); ++i)
    if (codings[i] == "chunked" && i + 1 < codings.size()) return 400;  // the length cannot be known
  if (codings.size() != 1 || codings[0] != "chunked") return 501;      // a coding we do not decode
  if (head.count(http::field::content_length) > 0) return 400;
  return 0;
}

}  // namespace

bool HttpConnectionTable::ShedOldest() {
  std::shared_ptr<HttpConnection> oldest;
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    while (!oldest && !Idle_.empty()) {
      Entry entry = Idle_.front();
      Idle_.pop_front();
      entry.Raw->Listed_ = false;
      oldest = entry.Weak.lock();
    }
  }
  if (!oldest) return false;
  net::post(oldest->Socket_.get_executor(), [oldest] { oldest->Shed(); });
  return true;
}

size_t HttpMemoryShares::Free(const std::string& owner, size_t held, const Limits& limits) const {
  const size_t ownerLimit = owner.empty() ? limits.Anonymous : limits.PerOwner;
  return std::min(limits.All - std::min(limits.All, Used_), ownerLimit - std::min(ownerLimit, held));
}

bool HttpMemoryShares::Take(const std::string& owner, size_t bytes, const Limits& limits) {
  return TakeOrGiveUp(owner, bytes, 0, limits);
}

bool HttpMemoryShares::TakeOrGiveUp(const std::string& owner, size_t bytes, size_t holding, const Limits& limits) {
  std::lock_guard<std::mutex> lock(Mutex_);
  size_t& held = Owners_[owner];
  if (bytes > Free(owner, held, limits)) {
    if (held == 0)
      Owners_.erase(owner);
    else
      GiveLocked(owner, holding);
    return false;
  }
  held += bytes;
  Used_ += bytes;
  return true;
}

void HttpMemoryShares::Give(const std::string& owner, size_t bytes) {
  if (bytes == 0) return;
  std::lock_guard<std::mutex> lock(Mutex_);
  GiveLocked(owner, bytes);
}

void HttpMemoryShares::GiveLocked(const std::string& owner, size_t bytes) {
  if (bytes == 0) return;
  Used_ -= bytes;
  const auto held = Owners_.find(owner);
  if (held != Owners_.end() && (held->second -= bytes) == 0) Owners_.erase(held);
}

std::shared_ptr<const void> HttpMemoryShares::Hold(const std::string& owner, size_t bytes, const Limits& limits) {
  if (!Take(owner, bytes, limits)) return nullptr;
  class Held {
   public:
    Held(HttpMemoryShares* shares, std::string owner, size_t bytes)
        : Shares_(shares), Owner_(std::move(owner)), Bytes_(bytes) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { Shares_->Give(Owner_, Bytes_); }

   private:
    HttpMemoryShares* Shares_;
    std::string Owner_;
    size_t Bytes_;
  };
  return std::make_shared<const Held>(this, owner, bytes);
}

bool HttpMemoryShares::Claim::Grow(size_t bytes) {
  if (!Shares_.TakeOrGiveUp(Owner_, bytes, Taken_, Limits_)) {
    Taken_ = 0;
    return false;
  }
  Taken_ += bytes;
  return true;
}

bool HttpMemoryShares::Claim::Settle(size_t total) {
  if (total > Taken_) return Grow(total - Taken_);
  Shares_.Give(Owner_, Taken_ - total);
  Taken_ = total;
  return true;
}

size_t HttpMemoryShares::Room(const std::string& owner, const Limits& limits) {
  std::lock_guard<std::mutex> lock(Mutex_);
  const auto held = Owners_.find(owner);
  return Free(owner, held == Owners_.end() ? 0 : held->second, limits);
}

void HttpBody::reader::init(const boost::optional<std::uint64_t>& length, boost::beast::error_code& ec) {
  Length_ = length ? static_cast<size_t>(*length) : 0;
  // A long body's room is made once, as announced (the limit is checked by
  // now): its pages take memory only as the body fills them, while growing
  // by copies would hold up the network thread for milliseconds at a time.
  if (Length_ >= kBodyRoomAtOnce) Body_.Text.reserve(Length_);
  ec = {};
}

bool HttpBody::reader::MakeRoom(size_t needed) {
  std::string& text = Body_.Text;
  if (needed > Room_) {
    // Doubling, but never past the announced length or the limit.
    size_t room = std::max({needed, 2 * Room_, kFirstBodyRoom});
    if (Length_) room = std::min(room, std::max(Length_, needed));
    if (Body_.MaxRoom) room = std::min(room, std::max(Body_.MaxRoom, needed));
    if (Body_.Grow && !Body_.Grow(room - Room_)) return false;
    Room_ = room;
  }
  if (needed > text.capacity()) {
    // A fresh string of exactly that room (reserve on a grown one may double it).
    std::string bigger;
    bigger.reserve(Room_);
    bigger.append(text);
    text.swap(bigger);
  }
  return true;
}

HttpConnection::HttpConnection(net::ip::tcp::socket&& socket, const HttpService& service)
    : Socket_(std::move(socket)), Timer_(Socket_.get_executor()), Service_(service), Delay_(Socket_.get_executor()) {
  if (Service_.Connections) ++Service_.Connections->Count_;
}

HttpConnection::~HttpConnection() {
  MarkBusy();
  GiveBodyMemory();
  if (Service_.Connections) --Service_.Connections->Count_;
}

void HttpConnection::Start() {
  boost::system::error_code ignored;
  Socket_.set_option(net::ip::tcp::no_delay(true), ignored);
  const auto remote = Socket_.remote_endpoint(ignored);
  if (!ignored) Peer_ = remote.address().to_string();
  RequestStart_ = Clock::now();
  MarkIdle();
  ReadHead();
}

void HttpConnection::MarkIdle() {
  Idle_ = true;
  if (!Service_.Connections) return;
  auto& table = *Service_.Connections;
  std::lock_guard<std::mutex> lock(table.Mutex_);
  if (Listed_) table.Idle_.erase(Entry_);
  Entry_ = table.Idle_.insert(table.Idle_.end(), {this, weak_from_this()});
  Listed_ = true;
}

void HttpConnection::MarkBusy() {
  Idle_ = false;
  if (!Service_.Connections) return;
  auto& table = *Service_.Connections;
  std::lock_guard<std::mutex> lock(table.Mutex_);
  if (Listed_) table.Idle_.erase(Entry_);
  Listed_ = false;
}

void HttpConnection::Shed() {
  // It may have started on a request since it was picked.
  if (!Idle_) return;
  boost::system::error_code ignored;
  Socket_.close(ignored);
}

void HttpConnection::SetDeadline(Clock::time_point deadline) {
  Deadline_ = deadline;
  if (deadline >= TimerAt_) return;
  TimerAt_ = deadline;
  Timer_.expires_at(deadline);
  Timer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
    if (ec) return;  // set anew, or the connection is gone
    if (const auto self = weak.lock()) self->OnTimer();
  });
}

void HttpConnection::OnTimer() {
  TimerAt_ = Clock::time_point::max();
  if (Deadline_ == Clock::time_point::max()) return;
  if (Clock::now() < Deadline_) {
    SetDeadline(Deadline_);
    return;
  }
  TimedOut_ = true;
  boost::system::error_code ignored;
  Socket_.close(ignored);
}

bool HttpConnection::TimedOut(beast::error_code ec) const {
  return TimedOut_ && (ec == net::error::operation_aborted || ec == net::error::bad_descriptor);
}

void HttpConnection::WaitForRequest(std::chrono::milliseconds wait) {
  MarkIdle();
  // A request already read along with the last one starts at once.
  if (Buffer_.size() > 0) {
    RequestStart_ = Clock::now();
    ReadHead();
    return;
  }
  SetDeadline(Clock::now() + wait);
  Socket_.async_read_some(Buffer_.prepare(4096),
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
  // A head that came whole with the first bytes needs no read of its own.
  if (Buffer_.size() > 0) {
    beast::error_code ec;
    Buffer_.consume(Parser_->put(Buffer_.data(), ec));
    if (ec != http::error::need_more && (ec || Parser_->is_header_done())) {
      OnHead(ec, 0);
      return;
    }
  }
  SetDeadline(RequestStart_ + Service_.Limits.Head);
  http::async_read_header(Socket_, Buffer_, *Parser_,
                          beast::bind_front_handler(&HttpConnection::OnHead, shared_from_this()));
}

void HttpConnection::OnHead(beast::error_code ec, size_t) {
  MarkBusy();
  if (TimedOut(ec) || ec == http::error::end_of_stream || ec == net::error::eof ||
      ec == net::error::connection_reset || ec == net::error::operation_aborted) {
    return;
  }
  if (ec) {
    Refuse(400, true);
    return;
  }
  const auto& request = Parser_->get();
  if (const int fault = FramingFault(request)) {
    Refuse(fault, true);
    return;
  }
  if (request.target().size() > Service_.Limits.MaxTarget) {
    Refuse(414, true);
    return;
  }
  const bool hasBody = !Parser_->is_done();
  if (Service_.Admit) {
    const auto method = request.method_string();
    const auto target = request.target();
    Admission_ = Service_.Admit(std::string_view(method.data(), method.size()),
                                std::string_view(target.data(), target.size()), hasBody);
  } else {
    Admission_ = HttpAdmission{};
  }
  if (hasBody && Admission_.Refusal) {
    Refuse(Admission_.Refusal, true, Admission_.RefusalText);
    return;
  }
  size_t maxBody = Service_.Limits.MaxBody;
  if (Admission_.MaxBody) maxBody = std::min(maxBody, Admission_.MaxBody);
  const auto length = Parser_->content_length();
  if (length && *length > maxBody) {
    Refuse(413, true);
    return;
  }
  if (!hasBody) {
    Dispatch();
    return;
  }
  if (Service_.Bodies) {
    const auto& limits = Service_.Limits;
    BodyMemory_.emplace(*Service_.Bodies, Admission_.Anonymous ? std::string() : Admission_.User,
                        HttpMemoryShares::Limits{limits.BodiesInFlight, limits.CallerBodies, limits.AnonymousBodies});
  }
  BodyRefused_ = false;
  // A short body that came whole with its head is in memory already, and
  // goes to its handling at once: no share is asked, so that a caller whose
  // share is taken by others of its kind (the callers without a session)
  // still gets its short requests through.
  const bool inAlready = length && *length <= kFirstBodyRoom && Buffer_.size() >= *length;
  if (!inAlready) Parser_->get().body().Grow = [this](size_t bytes) { return TakeBodyMemory(bytes); };
  Parser_->get().body().MaxRoom = maxBody;
  Parser_->body_limit(maxBody);
  StretchStart_ = Clock::now();
  StretchBytes_ = 0;
  ReadBody();
}

void HttpConnection::ReadBody() {
  SetDeadline(Clock::now() + Service_.Limits.BodyStall);
  http::async_read_some(Socket_, Buffer_, *Parser_,
                        beast::bind_front_handler(&HttpConnection::OnBody, shared_from_this()));
}

void HttpConnection::OnBody(beast::error_code ec, size_t bytes) {
  if (ec == http::error::body_limit) {
    Refuse(413, true);
    return;
  }
  if (BodyRefused_) {
    Refuse(503, true, "the bodies of this caller, or of all, take all the memory they may");
    return;
  }
  if (TimedOut(ec)) {
    Service_.Log(Method(), Target(), 408, 0.0);
    return;
  }
  if (ec == http::error::partial_message || ec == net::error::eof || ec == net::error::connection_reset ||
      ec == net::error::operation_aborted) {
    return;
  }
  if (ec) {
    Refuse(400, true);
    return;
  }
  if (Parser_->is_done()) {
    Dispatch();
    return;
  }
  StretchBytes_ += bytes;
  const auto now = Clock::now();
  const auto stretch = Service_.Limits.BodyStall;
  if (now - StretchStart_ >= stretch) {
    const double wanted = static_cast<double>(Service_.Limits.BodyMinRate) *
                          std::chrono::duration<double>(now - StretchStart_).count();
    if (static_cast<double>(StretchBytes_) < wanted) {
      // A trickle holds its memory and its socket for as long as it lasts.
      Service_.Log(Method(), Target(), 408, 0.0);
      return;
    }
    StretchStart_ = now;
    StretchBytes_ = 0;
  }
  ReadBody();
}

bool HttpConnection::TakeBodyMemory(size_t bytes) {
  if (!BodyMemory_ || BodyMemory_->Grow(bytes)) return true;
  // The body holds nothing of the shares any more: another body's next
  // piece, read on another thread before this one is answered, has the room.
  BodyRefused_ = true;
  return false;
}

void HttpConnection::GiveBodyMemory() { BodyMemory_.reset(); }

std::string HttpConnection::Method() const { return std::string(Parser_->get().method_string()); }
std::string HttpConnection::Target() const { return std::string(Parser_->get().target()); }

void HttpConnection::Dispatch() {
  SetDeadline(Clock::time_point::max());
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
  const bool keepAlive = Parser_->get().keep_alive();
  Parser_->get().body().Grow = nullptr;
  if (Admission_.Way == HttpAdmission::Lane::Inline || !Service_.Workers) {
    // Short enough to answer here: a hand-off to a worker and back would cost more than the handling.
    const auto started = Clock::now();
    const std::string target = Target();
    const bool here = Admission_.Way == HttpAdmission::Lane::Inline && Service_.HandleHere && Service_.Workers;
    ServerReply reply =
        (here ? Service_.HandleHere : Service_.Handle)(method, target, Parser_->get().body().Text, Peer_);
    if (reply.ToWorker) {
      // Found too long to make here: it waits for a worker in its caller's share.
      Admission_.Anonymous = reply.WorkerSession.empty();
      Admission_.Session = std::move(reply.WorkerSession);
      Admission_.Way = HttpAdmission::Lane::Work;
      Dispatch();
      return;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    const int status = reply.Status;
    // The answer first, the log line while the client reads it. The next
    // request of this connection is read only after this returns, so the
    // lines keep the order of its requests.
    Deliver(std::move(reply), keepAlive);
    Service_.Log(method, target, status, ms);
    return;
  }
  auto request = std::make_shared<http::request<HttpBody>>(Parser_->release());
  auto dropped = std::make_shared<std::atomic<bool>>(false);
  const auto lane = Admission_.Way == HttpAdmission::Lane::Quick ? WorkQueue::Lane::Quick : WorkQueue::Lane::Normal;
  const std::string& caller = Admission_.Session;
  const bool queued = Service_.Workers->Submit(
      lane, caller, Admission_.Anonymous, dropped, [self = shared_from_this(), request, keepAlive]() mutable {
        const auto started = Clock::now();
        const std::string method(request->method_string());
        const std::string target(request->target());
        ServerReply reply = self->Service_.Handle(method, target, request->body().Text, self->Peer_);
        request.reset();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        self->Service_.Log(method, target, reply.Status, ms);
        net::post(self->Socket_.get_executor(), [self, reply = std::move(reply), keepAlive]() mutable {
          self->Deliver(std::move(reply), keepAlive);
        });
      },
      Admission_.User);
  if (!queued) {
    // The body is in and the connection framed: it may stay open.
    GiveBodyMemory();
    Service_.Log(std::string(request->method_string()), std::string(request->target()), 503, 0.0);
    ServerReply reply;
    reply.Status = 503;
    reply.Body = ErrorBody(503, "too many requests of this caller at once");
    Write(std::move(reply), keepAlive, true);
    return;
  }
  WatchForClose(dropped);
}

void HttpConnection::WatchForClose(WorkQueue::DropFlag dropped) {
  Socket_.async_wait(net::ip::tcp::socket::wait_read,
                              [self = shared_from_this(), dropped, served = Served_](beast::error_code ec) {
                                if (ec || served != self->Served_) return;
                                char byte;
                                const ssize_t n = recv(self->Socket_.native_handle(), &byte, 1,
                                                       MSG_PEEK | MSG_DONTWAIT);
                                // More bytes are the next request, read once this one is answered.
                                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) *dropped = true;
                              });
}

void HttpConnection::Deliver(ServerReply reply, bool keepAlive) {
  if (reply.DurableAfter && Service_.WhenDurable) {
    const uint64_t commit = std::exchange(reply.DurableAfter, 0);
    Service_.WhenDurable(commit, [self = shared_from_this(), reply = std::move(reply),
                                  keepAlive](const std::string& failure) mutable {
      if (!failure.empty()) {
        reply = ServerReply{};
        reply.Status = 500;
        reply.Body = ErrorBody(500, failure);
      }
      net::post(self->Socket_.get_executor(), [self, reply = std::move(reply), keepAlive]() mutable {
        self->Deliver(std::move(reply), keepAlive);
      });
    });
    return;
  }
  ++Served_;
  boost::system::error_code ignored;
  Socket_.cancel(ignored);  // the close watch
  GiveBodyMemory();
  if (reply.Delay.count() <= 0) {
    Write(std::move(reply), keepAlive, true);
    return;
  }
  Delay_.expires_after(reply.Delay);
  Delay_.async_wait([self = shared_from_this(), reply = std::move(reply), keepAlive](beast::error_code ec) mutable {
    if (!ec) self->Write(std::move(reply), keepAlive, true);
  });
}

void HttpConnection::Refuse(int status, bool close, std::string_view text) {
  const auto& request = Parser_->get();
  const bool keepAlive = !close && request.keep_alive();
  Service_.Log(Method(), Target(), status, 0.0);
  GiveBodyMemory();
  ServerReply reply;
  reply.Status = status;
  reply.Body = ErrorBody(status, text);
  Write(std::move(reply), keepAlive, request.method() != http::verb::head);
}

void HttpConnection::Write(ServerReply reply, bool keepAlive, bool withBody) {
  // The header order and texts of the answers the clients have always had.
  // Made for every answer, so on the stack and without number strings; only
  // an answer that must wait for the socket keeps a copy.
  const std::string_view reason = Reason(reply.Status);
  const size_t room = kHeadRoom + reason.size() + reply.ContentType.size() + reply.Location.size();
  char onStack[512];
  std::string spilled;
  char* head = onStack;
  if (room > sizeof onStack) {
    spilled.resize(room);
    head = spilled.data();
  }
  char* p = head;
  const auto put = [&p](std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    p += text.size();
  };
  const auto putNumber = [&p](auto value) { p = std::to_chars(p, p + 24, value).ptr; };
  put("HTTP/1.1 ");
  putNumber(reply.Status);
  put(" ");
  put(reason);
  put("\r\n");
  const auto field = [&put](std::string_view name, std::string_view value) {
    put(name);
    put(": ");
    put(value);
    put("\r\n");
  };
  if (!keepAlive) field("Connection", "close");
  put("Content-Length: ");
  putNumber(reply.BodyText().size());
  put("\r\n");
  field("Content-Type", reply.ContentType);
  if (keepAlive) field("Keep-Alive", kKeepAlive);
  if (!reply.Location.empty()) field("Location", reply.Location);
  if (const uint64_t state = Service_.InternalState ? Service_.InternalState() : 0) {
    put("Server-InternalState: ");
    putNumber(state);
    put("\r\n");
  }
  put("\r\n");
  const std::string_view headText(head, static_cast<size_t>(p - head));
  // The head and the body go out together, the body never copied: it may be large.
  const std::string_view body = withBody ? reply.BodyText() : std::string_view();
  const size_t total = headText.size() + body.size();
  // Most answers fit the socket's buffer at once: no write to wait for, and
  // no deadline to set. A long one goes out in steps, the first no longer
  // than kFirstSend: a copy of megabytes into the socket would hold up every
  // other connection of this thread.
  iovec pieces[2] = {{const_cast<char*>(headText.data()), headText.size()},
                     {const_cast<char*>(body.data()), std::min(body.size(), kFirstSend)}};
  msghdr message{};
  message.msg_iov = pieces;
  message.msg_iovlen = body.empty() ? 1 : 2;
  const ssize_t sent = sendmsg(Socket_.native_handle(), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (sent == static_cast<ssize_t>(total)) {
    if (Buffer_.size() == 0) {
      OnWritten(keepAlive, {}, total);
    } else {
      // Requests sent together are served one after the other, not one inside the other.
      net::post(Socket_.get_executor(), [self = shared_from_this(), keepAlive, total] {
        self->OnWritten(keepAlive, {}, total);
      });
    }
    return;
  }
  if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;  // the client has gone
  const size_t done = sent > 0 ? static_cast<size_t>(sent) : 0;
  struct Rest {
    std::string Head;
    std::string Own;
    std::shared_ptr<const std::string> Shared;
    std::shared_ptr<const void> Held;
    std::string_view Body;
  };
  auto rest = std::make_shared<Rest>();
  rest->Head = std::string(headText.substr(std::min(done, headText.size())));
  const size_t bodyDone = done > headText.size() ? done - headText.size() : 0;
  if (withBody) {
    rest->Own = std::move(reply.Body);
    rest->Shared = std::move(reply.SharedBody);
    rest->Held = std::move(reply.Held);
    rest->Body = (rest->Shared ? std::string_view(*rest->Shared) : std::string_view(rest->Own)).substr(bodyDone);
  }
  const std::array<net::const_buffer, 2> buffers = {net::buffer(rest->Head.data(), rest->Head.size()),
                                                    net::buffer(rest->Body.data(), rest->Body.size())};
  Answer_ = rest;
  SetDeadline(Clock::now() + Service_.Limits.Write);
  net::async_write(Socket_, buffers,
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
  Socket_.shutdown(net::ip::tcp::socket::shutdown_send, ignored);
  Buffer_.clear();
  SetDeadline(Clock::now() + kDrainTime);
  Drain(0);
}

void HttpConnection::Drain(size_t drained) {
  if (drained > kDrainBytes) return;
  Socket_.async_read_some(Buffer_.prepare(64 * 1024),
                          [self = shared_from_this(), drained](beast::error_code ec, size_t bytes) {
                            if (!ec) self->Drain(drained + bytes);
                          });
}
