#pragma once
// The distinct cell styles of one workbook. Cells refer to a style by its
// number, so that a sheet of many cells holds few styles and the writer makes
// one format per style. Style 0 is the default look.

#include <map>
#include <vector>

#include "CellStyle.h"

class StyleTable {
 public:
  StyleTable();
  // The number of that style, added when new.
  int Intern(const CellStyle& style);
  const CellStyle& Style(int id) const;
  int Count() const { return static_cast<int>(Styles_.size()); }

 private:
  std::vector<CellStyle> Styles_;
  std::map<CellStyle, int> Ids_;
};
