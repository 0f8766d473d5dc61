#pragma once
// Connecting to the register server, the start-up (or maintenance) session
// under the built-in administrative account, and the login of a user.

#include <cstdint>
#include <string>

// The built-in administrative account: used to look users up and for the
// start-up session, never through the login window.
inline constexpr const char* AdminLogonName = "АДМИН";
inline constexpr const char* AdminPassword = "BRAXTUL";

// What the connect step does inside its administrative session.
enum TConnectMode : uint8_t {
  cmNormal = 0,         // nothing
  cmImport = 1,         // import of the reference files
  cmRefresh = 2,        // refresh of the drug and supplier registers
  cmServerVersion = 3,  // writing of the required client version
};

struct TConnectTimeouts {
  int Send = 0;  // milliseconds; 0 = the client's default
  int Receive = 0;
  int Connect = 0;
};
// Normal start: the defaults; maintenance modes: long enough for big imports.
TConnectTimeouts ConnectTimeoutsFor(uint8_t mode);

// Builds the model, reads config.xml again, creates the REST client and asks
// the server's clock. True when the server answered; then the working folders
// are prepared and the administrative session is opened and closed.
bool ConnectToServer(uint8_t mode);
// Data and export folders, then the administrative sign-in, the mode's task
// and the sign-out. A refused sign-in skips the task and the sign-out.
void RunAdminTasks(uint8_t mode);
// Looks the user up under the administrative account and signs the user in.
// Only organisation staff without an end date whose account names an
// organisation get in. CurrentMO ends as the user's organisation once the
// user was found.
bool LoginUser(const std::string& login, const std::string& password);
// After a refused LoginUser: true when the server did not answer, so the
// refusal was no verdict on the login or the password.
bool LoginServerNotAnswering();
