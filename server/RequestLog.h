#pragma once
// The request log: one line per request, "METHOD target STATUS ms ms". The
// signature and whatever follows it are left out, and the values of the
// handshake's Password and ClientNonce are written as ***, so that the log
// gives no one a way to replay a request or to attack a password.

#include <string>
#include <string_view>

// The target as the log shows it.
std::string RedactedTarget(std::string_view target);

// The whole line, ending in '\n'.
std::string RequestLogLine(std::string_view method, std::string_view target, int status, double ms);

// RedactedTarget cut to a length that keeps the log's lines short, however
// long a target a caller sends: "..." and the count of bytes left out end it.
std::string LoggedTarget(std::string_view target);
