// The client's send and receive time-outs fire when the connection stays
// silent that long, not when a slow answer is still arriving.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "HttpClient.h"

namespace {

// Accepts one connection, reads the request head and then answers the clock
// request by the given plan: nothing at all, or the head at once and then the
// body one byte at a time.
class SlowPeer {
 public:
  explicit SlowPeer(int byteDelayMs) : ByteDelayMs_(byteDelayMs) {
    Listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(Listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(Listener_, 1);
    socklen_t length = sizeof address;
    getsockname(Listener_, reinterpret_cast<sockaddr*>(&address), &length);
    Port_ = ntohs(address.sin_port);
    Thread_ = std::thread([this] { Serve(); });
  }
  ~SlowPeer() {
    Stop_ = true;
    shutdown(Listener_, SHUT_RDWR);
    Thread_.join();
    close(Listener_);
  }
  std::string Port() const { return std::to_string(Port_); }

 private:
  void Serve() {
    const int connection = accept(Listener_, nullptr, nullptr);
    if (connection < 0) return;
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && recv(connection, &c, 1, 0) == 1) head += c;
    const std::string answerHead = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n\r\n";
    const std::string answerBody = "135847257999";
    if (ByteDelayMs_ < 0) {
      while (!Stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } else {
      send(connection, answerHead.data(), answerHead.size(), MSG_NOSIGNAL);
      for (char byte : answerBody) {
        if (Stop_) break;
        send(connection, &byte, 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(ByteDelayMs_));
      }
    }
    close(connection);
  }

  int ByteDelayMs_;
  int Listener_ = -1;
  int Port_ = 0;
  std::atomic<bool> Stop_{false};
  std::thread Thread_;
};

}  // namespace

TEST(ClientTimeouts, ASilentServerFailsAfterTheReceiveTimeout) {
  SlowPeer peer(-1);
  auto model = CreateDataModel();
  TSQLHttpClient client("127.0.0.1", peer.Port(), *model, 1000, 1000, 1000);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.ServerTimestampSynchronize());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// 12 bytes at 250 ms each take 3 s, three times the time-outs, but the line
// never stays silent for a second.
TEST(ClientTimeouts, ASlowButSteadyAnswerIsNotCutOff) {
  SlowPeer peer(250);
  auto model = CreateDataModel();
  TSQLHttpClient client("127.0.0.1", peer.Port(), *model, 1000, 1000, 1000);
  EXPECT_TRUE(client.ServerTimestampSynchronize()) << client.LastErrorCode() << " " << client.LastErrorMessage();
}
