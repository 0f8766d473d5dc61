#pragma once
// A TCP relay in front of a test server that stops the server the moment a
// request holding a given text (a piece of its SQL, say) comes through, before
// the server sees it. A client that talks through the relay then finds the
// server gone at exactly that request, however fast or slow the machine: its
// connection is closed unanswered and every later one is refused. Until then
// the bytes pass unchanged both ways.
//
//   TestServer server;
//   StopAtRequest relay(server, "select Max(");   // declared after the server
//   client on relay.Port() ...

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestServer.h"

class StopAtRequest {
 public:
  StopAtRequest(TestServer& server, std::string trigger) : Server_(server), Trigger_(std::move(trigger)) {
    Listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    if (Listener_ < 0 || bind(Listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(Listener_, 64) != 0 || getsockname(Listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        pipe2(Wake_, O_CLOEXEC) != 0)
      throw std::runtime_error("StopAtRequest: cannot listen");
    Port_ = ntohs(address.sin_port);
    Thread_ = std::thread([this] { Run(); });
  }
  StopAtRequest(const StopAtRequest&) = delete;
  StopAtRequest& operator=(const StopAtRequest&) = delete;
  ~StopAtRequest() {
    const char byte = 0;
    (void)!write(Wake_[1], &byte, 1);
    Thread_.join();
    CloseAll();
    close(Wake_[0]);
    close(Wake_[1]);
  }

  int Port() const { return Port_; }
  std::string PortText() const { return std::to_string(Port_); }
  // True once the trigger came; the server is stopped or being stopped.
  bool Triggered() const { return Triggered_; }

 private:
  struct Pair {
    int Client = -1, Server = -1;
    std::string Tail;  // the last bytes sent on, for a trigger split over two reads
  };

  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    return address;
  }

  static bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
      const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  void Accept() {
    Pair pair;
    pair.Client = accept4(Listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (pair.Client < 0) return;
    pair.Server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in server = Loopback(Server_.Port());
    if (connect(pair.Server, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
      ClosePair(pair);
      return;
    }
    Pairs_.push_back(std::move(pair));
  }

  static void ClosePair(Pair& pair) {
    if (pair.Client >= 0) close(pair.Client);
    if (pair.Server >= 0) close(pair.Server);
    pair.Client = pair.Server = -1;
  }

  void CloseAll() {
    for (Pair& pair : Pairs_) ClosePair(pair);
    Pairs_.clear();
    if (Listener_ >= 0) close(Listener_);
    Listener_ = -1;
  }

  // Passes what came from one side to the other; false when the pair is done.
  bool Pass(Pair& pair, bool fromClient) {
    char buffer[16384];
    const ssize_t n = recv(fromClient ? pair.Client : pair.Server, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    if (fromClient) {
      pair.Tail.append(buffer, static_cast<size_t>(n));
      if (pair.Tail.find(Trigger_) != std::string::npos) {
        Triggered_ = true;
        // Nothing is listening any more once the server goes.
        CloseAll();
        Server_.Stop();
        return false;
      }
      if (pair.Tail.size() > Trigger_.size()) pair.Tail.erase(0, pair.Tail.size() - Trigger_.size());
    }
    return SendAll(fromClient ? pair.Server : pair.Client, buffer, static_cast<size_t>(n));
  }

  void Run() {
    for (;;) {
      std::vector<pollfd> fds = {{Wake_[0], POLLIN, 0}, {Listener_, POLLIN, 0}};
      for (const Pair& pair : Pairs_) {
        fds.push_back({pair.Client, POLLIN, 0});
        fds.push_back({pair.Server, POLLIN, 0});
      }
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) return;
      // Readiness is read before any pair is added or closed, which would move them.
      std::vector<bool> done(Pairs_.size(), false);
      for (size_t i = 0; i < Pairs_.size() && !Triggered_; ++i) {
        const short fromClient = fds[2 + 2 * i].revents, fromServer = fds[3 + 2 * i].revents;
        if ((fromClient && !Pass(Pairs_[i], true)) || (!Triggered_ && fromServer && !Pass(Pairs_[i], false)))
          done[i] = true;
      }
      if (Triggered_) return;
      for (size_t i = Pairs_.size(); i-- > 0;)
        if (done[i]) {
          ClosePair(Pairs_[i]);
          Pairs_.erase(Pairs_.begin() + static_cast<std::ptrdiff_t>(i));
        }
      if (fds[1].revents) Accept();
    }
  }

  TestServer& Server_;
  const std::string Trigger_;
  int Listener_ = -1;
  int Wake_[2] = {-1, -1};
  int Port_ = 0;
  std::vector<Pair> Pairs_;
  std::atomic<bool> Triggered_{false};
  std::thread Thread_;
};
