/*
 * Keeps each distinct cell style once, in the order it was first interned, with style 0 the
 * default; an unknown number reads as style 0.
 */
#include "StyleTable.h"

StyleTable::StyleTable() { Intern(CellStyle{}); }

int StyleTable::Intern(const CellStyle& style) {
  const auto found = Ids_.find(style);
  if (found != Ids_.end()) return found->second;
  const int id = static_cast<int>(Styles_.size());
  Styles_.push_back(style);
  Ids_.emplace(style, id);
  return id;
}

const CellStyle& StyleTable::Style(int id) const {
  if (id < 0 || id >= static_cast<int>(Styles_.size())) return Styles_.front();
  return Styles_[static_cast<size_t>(id)];
}
