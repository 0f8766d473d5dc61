/*
 * Reads the ID from the given row of the list table and loads that record through RestClient into
 * a fresh TSQLRecs.
 */
#include "Session.h"
#include "TextConvert.h"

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
