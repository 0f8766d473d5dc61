#pragma once
// A workbook in memory: its sheets and the styles they share. It is read
// from a workbook file (a template) and saved as a workbook file or as the
// semicolon-separated text of its active sheet. Every failure is a result.

#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "StyleTable.h"
#include "Worksheet.h"

class Workbook {
 public:
  // Results of Open.
  static constexpr int kOpened = 1;
  static constexpr int kCannotRead = -1;   // missing, a folder, no right to read
  static constexpr int kNotAWorkbook = -2; // read, but not a workbook file

  Workbook() = default;
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // Replaces what the workbook holds by the file's sheets; on failure the
  // workbook is left without sheets.
  int Open(const std::string& path);
  // Why the last Open or save failed.
  const std::string& LastError() const { return LastError_; }
  // The system's error behind the last failed save; empty when it gave none.
  std::error_code LastErrorCode() const { return LastErrorCode_; }

  int SheetCount() const { return static_cast<int>(Sheets_.size()); }
  // Sheets count from 1; nullptr when there is no such sheet.
  Worksheet* Sheet(int index);
  const Worksheet* Sheet(int index) const;
  int ActiveSheetIndex() const { return Active_; }
  void SetActiveSheet(int index) { Active_ = index; }
  Worksheet& AddSheet(const std::string& name);
  StyleTable& Styles() { return Styles_; }
  const StyleTable& Styles() const { return Styles_; }

  // Writes the workbook file, replacing one of that name only once the new
  // one is complete and reads back whole: a failed save keeps the old file.
  // A file open in an office program or made read-only is not replaced;
  // LastErrorCode then tells which (SaveProblemCategory).
  bool SaveAs(const std::string& path);
  // Writes the used area of the active sheet as semicolon-separated text,
  // replacing a file of that name in the same way.
  bool SaveAsText(const std::string& path);

 private:
  void Clear();

  StyleTable Styles_;
  std::vector<std::unique_ptr<Worksheet>> Sheets_;
  int Active_ = 1;
  std::string LastError_;
  std::error_code LastErrorCode_;
};
