#pragma once
// One client connection of the HTTP layer. It reads a request under
// deadlines of its own (a slow client holds nothing but its socket), judges
// it by its head before reading a body, and serves it: the clock and key
// lookups at once on the network thread, anything else on the worker pool
// within the caller's share. Answers go back with the headers the
// framework's clients know. Requests of one connection are served one after
// the other, kept alive between them.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/optional.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ServerReply.h"
#include "WorkQueue.h"

struct HttpLimits {
  size_t MaxBody = 64u * 1024 * 1024;
  size_t MaxTarget = 8192;
  // A kept-alive connection waits this long for the next request.
  std::chrono::milliseconds Idle{2000};
  // From the connection (or the first byte of a later request) to the end of its head.
  std::chrono::milliseconds Head{10000};
  // A body must keep coming: a pause this long cuts it, and so does any such
  // stretch in which fewer than BodyMinRate bytes a second arrived. A large
  // body over a slow link takes as long as it needs.
  std::chrono::milliseconds BodyStall{10000};
  size_t BodyMinRate = 4096;
  // What all bodies being read or handled may take together; what the
  // bodies of one signed-in user may take (room for the largest body and a
  // few small ones beside it), and what those of all callers without a
  // session may. A body takes room as it comes, not as announced.
  size_t BodiesInFlight = 256u * 1024 * 1024;
  size_t CallerBodies = 80u * 1024 * 1024;
  size_t AnonymousBodies = 16u * 1024 * 1024;
  // The same for answers made but not yet sent (a client that does not
  // read holds its answer until the write deadline): each user may hold
  // the longest list and a row, the callers without a session the longest
  // of theirs a few times over. Answers shorter than AnswerHeldFrom take
  // nothing: the socket takes them at once.
  size_t AnswersInFlight = 1024u * 1024 * 1024;
  size_t CallerAnswers = 320u * 1024 * 1024;
  size_t AnonymousAnswers = 32u * 1024 * 1024;
  size_t AnswerHeldFrom = 64 * 1024;
  std::chrono::milliseconds Write{60000};
  // Open connections beyond which the oldest idle ones are closed (0: from
  // the descriptor limit).
  size_t MaxConnections = 0;
};

// How a request is taken, judged from its request line and headers alone.
struct HttpAdmission {
  enum class Lane { Inline, Quick, Work };
  // A refusal (an HTTP status and its text) of a request that has a body,
  // answered before any of the body is read.
  int Refusal = 0;
  std::string RefusalText;
  Lane Way = Lane::Work;
  // Whose share the request takes: a session, or all callers without one.
  bool Anonymous = true;
  std::string Session;
  // The session's user ("" for the callers without a session): its sessions
  // together take a share of the workers and of the memory of bodies.
  std::string User;
  // 0: the layer's limit.
  size_t MaxBody = 0;
};

class HttpConnection;

// The open connections of a listener; the idle ones (waiting for a request
// or still reading its head) in the order they fell idle, so that the
// oldest can give way when descriptors run short.
class HttpConnectionTable {
 public:
  size_t Count() const { return Count_.load(); }
  // Asks the connection idle the longest to close; false when none is idle.
  bool ShedOldest();

 private:
  friend class HttpConnection;
  struct Entry {
    HttpConnection* Raw;
    std::weak_ptr<HttpConnection> Weak;
  };
  std::atomic<size_t> Count_{0};
  std::mutex Mutex_;
  std::list<Entry> Idle_;
};

// Memory that callers hold in flight (bodies being read, answers waiting
// for their reader), bounded in all, for each user, and for the callers
// without a session together, so that no caller's holdings refuse another's.
//
// What a holder that grows step by step (a Claim) is promised: a refused
// step gives back all that holder held, in the same locked step as the
// refusal. So of holders that each fit alone but not together, the one
// refused holds nothing from the moment it is refused, and no other is
// ever refused for its room (as it would be while a refused body waits for
// its connection to answer); which of them asks first, and so is refused,
// is not promised.
class HttpMemoryShares {
 public:
  struct Limits {
    size_t All = 0;
    size_t PerOwner = 0;
    size_t Anonymous = 0;
  };
  // owner names a user; "" stands for the callers without a session.
  bool Take(const std::string& owner, size_t bytes, const Limits& limits);
  void Give(const std::string& owner, size_t bytes);
  // Takes bytes and gives them back when the returned token goes; nullptr
  // (and nothing taken) when they do not fit.
  std::shared_ptr<const void> Hold(const std::string& owner, size_t bytes, const Limits& limits);
  // What owner may still take.
  size_t Room(const std::string& owner, const Limits& limits);
  // What owner takes step by step (a body as it comes, an answer as it is
  // made), all given back when the claim goes or a step is refused.
  class Claim {
   public:
    Claim(HttpMemoryShares& shares, std::string owner, const Limits& limits)
        : Shares_(shares), Owner_(std::move(owner)), Limits_(limits) {}
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim() { Shares_.Give(Owner_, Taken_); }
    // Takes bytes more; when they do not fit, false, and all the claim
    // held is given back with the refusal.
    bool Grow(size_t bytes);
    // Takes or gives back to hold total in all; false when more does not
    // fit, and then the claim holds nothing.
    bool Settle(size_t total);

   private:
    HttpMemoryShares& Shares_;
    std::string Owner_;
    Limits Limits_;
    size_t Taken_ = 0;
  };

 private:
  // Takes bytes for a holder of owner that holds holding already; when they
  // do not fit, gives holding back instead, under the same lock.
  bool TakeOrGiveUp(const std::string& owner, size_t bytes, size_t holding, const Limits& limits);
  // What owner, holding held, may take more; under Mutex_.
  size_t Free(const std::string& owner, size_t held, const Limits& limits) const;
  // Under Mutex_.
  void GiveLocked(const std::string& owner, size_t bytes);

  std::mutex Mutex_;
  size_t Used_ = 0;
  std::unordered_map<std::string, size_t> Owners_;
};

// A request body read into a string: what it holds is asked of Grow first,
// in steps as it comes (a body announced large but sent slowly holds only
// what it holds). A refused step ends the read with
// http::error::buffer_overflow, and the body gives up its room at once: Grow
// gives back what it took with the refusal (see HttpMemoryShares), and the
// text is dropped, so that the memory counted free is free while the
// connection still answers the refusal.
struct HttpBody {
  struct value_type {
    std::string Text;
    std::function<bool(size_t bytes)> Grow;
    size_t MaxRoom = 0;  // the body's limit; 0 for none
  };
  static std::uint64_t size(const value_type& body) { return body.Text.size(); }

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : Body_(body) {}
    void init(const boost::optional<std::uint64_t>& length, boost::beast::error_code& ec);
    template <class Buffers>
    size_t put(const Buffers& buffers, boost::beast::error_code& ec) {
      const size_t n = boost::asio::buffer_size(buffers);
      if (!MakeRoom(Body_.Text.size() + n)) {
        std::string().swap(Body_.Text);
        Room_ = 0;
        ec = boost::beast::http::error::buffer_overflow;
        return 0;
      }
      for (const auto piece : boost::beast::buffers_range_ref(buffers))
        Body_.Text.append(static_cast<const char*>(piece.data()), piece.size());
      ec = {};
      return n;
    }
    void finish(boost::beast::error_code& ec) { ec = {}; }

   private:
    bool MakeRoom(size_t needed);
    value_type& Body_;
    size_t Length_ = 0;  // announced; 0 for a chunked body
    size_t Room_ = 0;    // taken through Grow
  };
};

// What the connections share: the request handling, the log and the pool
// that runs the handling off the network threads.
struct HttpService {
  // peer: the caller's address.
  using Handler = std::function<ServerReply(const std::string& method, const std::string& target,
                                            const std::string& body, const std::string& peer)>;
  using Logger = std::function<void(std::string_view method, std::string_view target, int status, double ms)>;
  using Admitter = std::function<HttpAdmission(std::string_view method, std::string_view target, bool hasBody)>;
  Handler Handle;
  // The handling of a request of the Inline lane, on the network thread; it
  // may hand the request on to a worker (ServerReply::ToWorker). Without
  // it, Handle.
  Handler HandleHere;
  Logger Log;
  // Judges a request before its body is read; without it everything is work
  // of an anonymous caller.
  Admitter Admit;
  // The methods Handle serves; HEAD, OPTIONS, TRACE and CONNECT find nothing
  // (404), any other method is a bad request (400).
  std::vector<std::string> Methods;
  // The change counter every answer carries as Server-InternalState (none while 0).
  std::function<uint64_t()> InternalState;
  // Calls done (on any thread) once the commits an answer's DurableAfter
  // names are on disk, with "" or why they are not; the answer waits
  // holding no thread.
  std::function<void(uint64_t commit, std::function<void(const std::string& failure)> done)> WhenDurable;
  // Ends those waits (their connections need the listener's io_contexts).
  std::function<void()> StopWaiting;
  HttpLimits Limits;
  WorkLimits Work;
  // Set by the listener.
  WorkQueue* Workers = nullptr;
  HttpConnectionTable* Connections = nullptr;
  HttpMemoryShares* Bodies = nullptr;
};

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(boost::asio::ip::tcp::socket&& socket, const HttpService& service);
  ~HttpConnection();
  void Start();

 private:
  friend class HttpConnectionTable;
  using Parser = boost::beast::http::request_parser<HttpBody>;
  using Clock = std::chrono::steady_clock;

  void WaitForRequest(std::chrono::milliseconds wait);
  void OnFirstBytes(boost::beast::error_code ec, size_t bytes);
  void ReadHead();
  void OnHead(boost::beast::error_code ec, size_t bytes);
  void ReadBody();
  void OnBody(boost::beast::error_code ec, size_t bytes);
  void Dispatch();
  // Answers one reply of the handling, after its delay.
  void Deliver(ServerReply reply, bool keepAlive);
  // Answers without the handling (refusals of the HTTP layer itself).
  void Refuse(int status, bool close, std::string_view text = {});
  void Write(ServerReply reply, bool keepAlive, bool withBody);
  void OnWritten(bool keepAlive, boost::beast::error_code ec, size_t bytes);
  // Ends the connection after its last answer: no more sending, and what the
  // client still sends is read and dropped for a while, so that the answer is
  // not cut off by a reset.
  void Finish();
  void Drain(size_t drained);
  // While the handling waits or runs, a client that closes its end drops it.
  void WatchForClose(WorkQueue::DropFlag dropped);
  // Idle connections may be shed; see HttpConnectionTable.
  void MarkIdle();
  void MarkBusy();
  void Shed();
  bool TakeBodyMemory(size_t bytes);
  void GiveBodyMemory();
  std::string Method() const;
  std::string Target() const;
  // The one deadline of the connection's current step (Clock::time_point::max()
  // for none). Moving it costs nothing: the timer is set again only for an
  // earlier time, and when it fires before the deadline it waits for the
  // rest; so a kept-alive connection sets its timer about once per idle
  // time, not once a request. Past the deadline the socket is closed, and
  // the step's handler sees operation_aborted with TimedOut_ set.
  void SetDeadline(Clock::time_point deadline);
  void OnTimer();
  bool TimedOut(boost::beast::error_code ec) const;

  boost::asio::ip::tcp::socket Socket_;
  boost::asio::steady_timer Timer_;
  Clock::time_point Deadline_ = Clock::time_point::max();
  Clock::time_point TimerAt_ = Clock::time_point::max();  // when the timer fires; max: not set
  bool TimedOut_ = false;
  boost::beast::flat_buffer Buffer_;
  std::optional<Parser> Parser_;
  const HttpService& Service_;
  std::string Peer_;  // the client's address
  Clock::time_point RequestStart_;
  std::shared_ptr<void> Answer_;  // the response being written
  boost::asio::steady_timer Delay_;
  HttpAdmission Admission_;
  // The body's progress in the current stretch of BodyStall.
  Clock::time_point StretchStart_;
  size_t StretchBytes_ = 0;
  // What the body takes from the shares; empty when there are none.
  std::optional<HttpMemoryShares::Claim> BodyMemory_;
  bool BodyRefused_ = false;
  // Guarded by the table's mutex.
  bool Listed_ = false;
  std::list<HttpConnectionTable::Entry>::iterator Entry_;
  // On the connection's strand.
  bool Idle_ = false;
  uint64_t Served_ = 0;  // requests answered; tells a stale close watch apart
};
