#include <cerrno>
#include <climits>
#include <cstdlib>

#include "Errors.h"
#include "Session.h"

namespace {

// The run time's StrToInt: decimal (or $hex) 32-bit text, else a conversion error.
int32_t StrToInt(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  long long value = 0;
  if (!text.empty() && text[0] == '$')
    value = std::strtoll(begin + 1, &end, 16);
  else
    value = std::strtoll(begin, &end, 10);
  if (text.empty() || *end != '\0' || end == begin || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
    throw EConvertError("'" + text + "' is not a valid integer value");
  return static_cast<int32_t>(value);
}

}  // namespace

std::unique_ptr<TSQLRecs> TSQLRecs::GetCurrent(int row) {
  std::string text;
  if (ListTable != nullptr) {
    const int field = ListTable->FieldIndexID();
    if (field >= 0 && row >= 1 && row <= ListTable->RowCount()) text = ListTable->GetString(row, field);
  }
  const int32_t id = StrToInt(text);
  auto record = std::make_unique<TSQLRecs>();
  if (RestClient) RestClient->Retrieve(id, *record);
  return record;
}
