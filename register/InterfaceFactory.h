#pragma once
// A minimal registry of service interfaces: identifiers and operation names.
// The client registers the long-work service contracts at module start so
// that they are known by name; nothing in the client calls them.

#include <string>
#include <vector>

struct TInterfaceOperation {
  std::string Name;
  std::vector<std::string> Arguments;  // "name: type"
  std::string Result;                  // empty when none
};

struct TInterfaceInfo {
  std::string Name;
  std::string Parent;
  std::string Guid;
  std::vector<TInterfaceOperation> Operations;
};

class TInterfaceFactory {
 public:
  // Adds the interfaces in the given order; one already known by its
  // identifier is not added twice.
  static void RegisterInterfaces(const std::vector<TInterfaceInfo>& interfaces);
  static const TInterfaceInfo* Get(const std::string& guidOrName);
  static const std::vector<TInterfaceInfo>& Registered();
  static void ClearForTest();
};

const TInterfaceInfo& ILongWorkServiceInfo();
const TInterfaceInfo& ILongWorkCallbackInfo();

// Module start of the record model: registers ILongWorkService, then
// ILongWorkCallback.
void InitializeDataModelModule();
