/*
 * Keeps the sheets and their shared style table: Open empties the workbook, reads the file into it
 * and empties it again if reading fails, while each save first clears the last error and then
 * passes it on to the matching writer.
 */
#include "Workbook.h"

#include "TemplateReader.h"
#include "TextWriter.h"
#include "WorkbookWriter.h"

void Workbook::Clear() {
  Sheets_.clear();
  Styles_ = StyleTable();
  // The active sheet goes back to 1 even when no sheets remain.
  Active_ = 1;
}

int Workbook::Open(const std::string& path) {
  Clear();
  LastError_.clear();
  LastErrorCode_.clear();
  const int result = ReadWorkbookFile(path, *this, LastError_);
  if (result != kOpened) Clear();
  return result;
}

Worksheet* Workbook::Sheet(int index) {
  if (index < 1 || index > static_cast<int>(Sheets_.size())) return nullptr;
  // Index 1 maps to Sheets_[0].
  return Sheets_[static_cast<size_t>(index - 1)].get();
}

const Worksheet* Workbook::Sheet(int index) const {
  if (index < 1 || index > static_cast<int>(Sheets_.size())) return nullptr;
  return Sheets_[static_cast<size_t>(index - 1)].get();
}

Worksheet& Workbook::AddSheet(const std::string& name) {
  Sheets_.push_back(std::make_unique<Worksheet>(name, Styles_));
  return *Sheets_.back();
}

bool Workbook::SaveAs(const std::string& path) {
  LastError_.clear();
  LastErrorCode_.clear();
  return WriteWorkbookFile(*this, path, LastError_, LastErrorCode_);
}

bool Workbook::SaveAsText(const std::string& path) {
  LastError_.clear();
  LastErrorCode_.clear();
  // SetActiveSheet stores any index without checking it, so an index outside 1..SheetCount ends up
  // here as the error below.
  const Worksheet* sheet = Sheet(Active_);
  if (!sheet) {
    LastError_ = "the workbook has no active sheet";
    return false;
  }
  return WriteSemicolonText(*sheet, path, LastError_, LastErrorCode_);
}
