#pragma once
// A plain TCP connection to a test server for what libcurl would not send:
// malformed or ambiguous framing, requests sent together, bodies trickled or
// cut short.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

class RawSocket {
 public:
  // receiveBuffer > 0 makes the socket's receive buffer that small (a client
  // that reads slowly or not at all leaves the rest of an answer with the server).
  explicit RawSocket(int port, int receiveTimeoutSeconds = 10, int receiveBuffer = 0)
      : Fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    timeval timeout{receiveTimeoutSeconds, 0};
    setsockopt(Fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (receiveBuffer > 0) setsockopt(Fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    Connected_ = connect(Fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;
  ~RawSocket() { Close(); }

  bool Connected() const { return Connected_; }
  bool Send(const std::string& bytes) {
    return send(Fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
  }
  void Close() {
    if (Fd_ >= 0) close(Fd_);
    Fd_ = -1;
  }
  // Reads until count answers ("HTTP/1.1 ..." with their bodies) are in, or the connection ends.
  std::string ReadAnswers(size_t count) {
    std::string text;
    char buffer[4096];
    while (Complete(text) < count) {
      const ssize_t n = recv(Fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }
  // Reads what has come, up to max bytes, waiting for the first of them
  // until the receive timeout; "" when nothing came.
  std::string ReadSome(size_t max) {
    std::string text(max, '\0');
    const ssize_t n = recv(Fd_, text.data(), max, 0);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
  }
  // True when something (an answer, or the end) can be read within ms.
  bool Readable(int ms) {
    pollfd p{Fd_, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
  }
  // True once the server has closed the connection (nothing is waited for).
  bool ClosedByServer() {
    pollfd p{Fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char byte;
    const ssize_t n = recv(Fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno == ECONNRESET);
  }
  // Reads until the server closes the connection (true) or the receive timeout passes (false).
  bool ReadUntilClosed(std::string& text) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = recv(Fd_, buffer, sizeof buffer, 0);
      if (n == 0) return true;
      if (n < 0) return errno == ECONNRESET;
      text.append(buffer, static_cast<size_t>(n));
    }
  }

 private:
  static size_t Complete(const std::string& text) {
    size_t answers = 0;
    for (size_t pos = 0;;) {
      const size_t head = text.find("\r\n\r\n", pos);
      if (head == std::string::npos) return answers;
      const size_t length = text.find("Content-Length: ", pos);
      const size_t size = length < head ? std::stoul(text.substr(length + 16)) : 0;
      if (text.size() < head + 4 + size) return answers;
      ++answers;
      pos = head + 4 + size;
    }
  }

  int Fd_;
  bool Connected_ = false;
};
