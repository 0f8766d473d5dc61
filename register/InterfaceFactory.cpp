/*
 * Keeps one process-wide list of service interface descriptions and fills it at module start with
 * the two long-work contracts, so they can be looked up by identifier or by name. Lookup compares
 * with SameTextAscii against both the identifier and the name of each entry.
 */
#include "InterfaceFactory.h"

#include "Model.h"

namespace {

// A function-local static is built on first call, so registration works from any start-up code
// regardless of static initialisation order.
std::vector<TInterfaceInfo>& Registry() {
  static std::vector<TInterfaceInfo> registry;
  return registry;
}

}  // namespace

void TInterfaceFactory::RegisterInterfaces(const std::vector<TInterfaceInfo>& interfaces) {
  for (const auto& info : interfaces)
    if (Get(info.Guid) == nullptr) Registry().push_back(info);
}

const TInterfaceInfo* TInterfaceFactory::Get(const std::string& guidOrName) {
  for (const auto& info : Registry())
    if (SameTextAscii(info.Guid, guidOrName) || SameTextAscii(info.Name, guidOrName)) return &info;
  return nullptr;
}

const std::vector<TInterfaceInfo>& TInterfaceFactory::Registered() { return Registry(); }

void TInterfaceFactory::ClearForTest() { Registry().clear(); }

const TInterfaceInfo& ILongWorkServiceInfo() {
  static const TInterfaceInfo info{"ILongWorkService",
                                   "IInvokable",
                                   "{6FD91CDA-8EAA-438B-A59C-5A7F46C02CC7}",
                                   {{"StartWork", {"workName: text", "onFinish: ILongWorkCallback"}, ""},
                                    {"TotalWorkCount", {}, "integer"}}};
  return info;
}

const TInterfaceInfo& ILongWorkCallbackInfo() {
  static const TInterfaceInfo info{"ILongWorkCallback",
                                   "IInvokable",
                                   "{976CC43C-FD32-4694-A951-A80B985BA471}",
                                   {{"WorkFinished", {"workName: text", "timeTaken: integer"}, ""},
                                    {"WorkFailed", {"workName: text", "error: text"}, ""}}};
  return info;
}

void InitializeDataModelModule() {
  TInterfaceFactory::RegisterInterfaces({ILongWorkServiceInfo(), ILongWorkCallbackInfo()});
}
