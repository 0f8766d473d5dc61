/*
 * Reads an .xlsx package into a Workbook. The zip must hold workbook.xml and its relationships,
 * which name the styles and shared-strings parts. Each cellXfs entry becomes an interned style,
 * and each sheet part is then read in workbook order through its relationship id: columns, page
 * setup, rows, cells, merges. Print titles and the active tab are read last. Errors set a message
 * and return Workbook::kCannotRead or kNotAWorkbook; success returns kOpened.
 */
#include "TemplateReader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include "Workbook.h"
#include "ZipArchive.h"

namespace {

// Element and attribute names without their namespace prefix: producers
// differ in the prefixes they use.
std::string_view LocalName(const char* name) {
  // "x:sheet" gives "sheet"; a name without a colon is returned whole.
  const std::string_view text(name);
  const auto colon = text.find(':');
  return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

// The first element child of that local name. When there is none it returns pugixml's null node,
// so chained lookups such as Child(Child(root, a), b) give empty values instead of failing.
pugi::xml_node Child(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element && LocalName(child.name()) == name) return child;
  return {};
}

template <typename F>
void ForChildren(pugi::xml_node node, std::string_view name, F&& action) {
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element && LocalName(child.name()) == name) action(child);
}

// Matches by local name, so "r:id" is found when "id" is asked for; the first match wins.
pugi::xml_attribute Attr(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_attribute attribute : node.attributes())
    if (LocalName(attribute.name()) == name) return attribute;
  return {};
}

// The relationship id of a sheet: the attribute "id" in the relationships namespace.
std::string RelationshipId(pugi::xml_node node) {
  // An attribute named plainly "id" is passed over and a prefixed one such as "r:id" is taken,
  // because the sheet's own id is not the relationship id.
  for (pugi::xml_attribute attribute : node.attributes()) {
    const std::string_view name(attribute.name());
    if (name != "id" && LocalName(attribute.name()) == "id") return attribute.value();
  }
  return "";
}

int IntAttr(pugi::xml_node node, std::string_view name, int fallback) {
  const auto attribute = Attr(node, name);
  return attribute ? attribute.as_int(fallback) : fallback;
}

// OOXML Booleans: "1"/"true" and "0"/"false"; an element without val is true.
bool BoolVal(pugi::xml_node node, std::string_view name = "val") {
  // A missing node is false, <b/> is true, and <b val="0"/> is false. Callers that need a missing
  // attribute to mean false check Attr first.
  if (!node) return false;
  const auto attribute = Attr(node, name);
  if (!attribute) return true;
  const std::string_view value(attribute.value());
  return value == "1" || value == "true";
}

bool Parse(pugi::xml_document& doc, const std::string& bytes) {
  // parse_ws_pcdata_single keeps a text that is only blanks, such as <t> </t>, when it is the
  // element's sole content.
  return doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
}

// "xl/" + target, or the target itself when it is absolute within the package.
std::string PartName(const std::string& base, const std::string& target) {
  // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", and "/xl/styles.xml" gives
  // "xl/styles.xml".
  if (!target.empty() && target.front() == '/') return target.substr(1);
  return base + target;
}

std::optional<uint32_t> ReadColor(pugi::xml_node node) {
  if (!node) return std::nullopt;
  if (const auto rgb = Attr(node, "rgb")) {
    const std::string_view text(rgb.value());
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // The ARGB text "FF336699" gives 0x336699, because the alpha byte is dropped. Text that is not
    // wholly hex gives no colour.
    if (ec == std::errc() && end == text.data() + text.size()) return value & 0xFFFFFF;
    return std::nullopt;
  }
  if (const auto indexed = Attr(node, "indexed")) {
    const int index = indexed.as_int(-1);
    // Indexes 0-7 repeat the first eight palette colours; 8-63 are the palette.
    if (index >= 0 && index < 8) return PaletteColor(index + 1);
    // For example, indexed 10 gives PaletteColor(3). Indexes from 64 up read as automatic.
    if (index >= 8 && index < 64) return PaletteColor(index - 7);
  }
  return std::nullopt;  // theme and system colours read as automatic
}

BorderLine BorderFromName(std::string_view name) {
  static constexpr const char* kNames[] = {"none",         "thin",    "medium",        "dashed",
                                           "dotted",       "thick",   "double",        "hair",
                                           "mediumDashed", "dashDot", "mediumDashDot", "dashDotDot",
                                           "mediumDashDotDot", "slantDashDot"};
  // The position in the list becomes the BorderLine value, so the list's order has to follow the
  // enum's. An unknown or missing style is None.
  for (size_t i = 0; i < std::size(kNames); ++i)
    if (name == kNames[i]) return static_cast<BorderLine>(i);
  return BorderLine::None;
}

BorderEdge ReadEdge(pugi::xml_node border, std::string_view name, std::string_view altName) {
  pugi::xml_node edge = Child(border, name);
  // Some producers write "start" and "end" instead of "left" and "right". An empty altName never
  // matches, because an element's local name is never empty.
  if (!edge) edge = Child(border, altName);
  BorderEdge result;
  if (!edge) return result;
  result.Line = BorderFromName(Attr(edge, "style").value());
  result.Color = ReadColor(Child(edge, "color"));
  return result;
}

HorizontalAlign HorizontalFromName(std::string_view name) {
  if (name == "left") return HorizontalAlign::Left;
  if (name == "center") return HorizontalAlign::Center;
  if (name == "right") return HorizontalAlign::Right;
  if (name == "fill") return HorizontalAlign::Fill;
  if (name == "justify") return HorizontalAlign::Justify;
  if (name == "centerContinuous") return HorizontalAlign::CenterAcross;
  if (name == "distributed") return HorizontalAlign::Distributed;
  // A missing or unknown name reads as General.
  return HorizontalAlign::General;
}

VerticalAlign VerticalFromName(std::string_view name) {
  if (name == "top") return VerticalAlign::Top;
  if (name == "center") return VerticalAlign::Center;
  if (name == "justify") return VerticalAlign::Justify;
  if (name == "distributed") return VerticalAlign::Distributed;
  // A missing or unknown name reads as Bottom, as in a cell without alignment.
  return VerticalAlign::Bottom;
}

// The style number of every cell format (xf) of the styles part.
std::vector<int> ReadStyles(const std::string& bytes, StyleTable& styles) {
  // Fonts, fills and borders are gathered in document order so that an xf's fontId, fillId and
  // borderId index them. The result maps xf number to StyleTable number, and identical xfs share
  // one number. A missing or unparsable part gives an empty map, which makes every cell style 0.
  std::vector<int> xfs;
  pugi::xml_document doc;
  if (bytes.empty() || !Parse(doc, bytes)) return xfs;
  const pugi::xml_node root = doc.document_element();

  std::vector<std::pair<int, std::string>> numberFormats;
  ForChildren(Child(root, "numFmts"), "numFmt", [&](pugi::xml_node n) {
    numberFormats.emplace_back(IntAttr(n, "numFmtId", 0), Attr(n, "formatCode").value());
  });

  std::vector<FontStyle> fonts;
  ForChildren(Child(root, "fonts"), "font", [&](pugi::xml_node n) {
    FontStyle font;
    font.Name = Attr(Child(n, "name"), "val").value();
    // A font without sz gets size 0.
    font.Size = Attr(Child(n, "sz"), "val").as_double(0);
    font.Bold = BoolVal(Child(n, "b"));
    font.Italic = BoolVal(Child(n, "i"));
    const pugi::xml_node underline = Child(n, "u");
    // <u/> underlines; only val="none" does not.
    font.Underline = underline && std::string_view(Attr(underline, "val").value()) != "none";
    font.Color = ReadColor(Child(n, "color"));
    fonts.push_back(font);
  });

  std::vector<std::optional<uint32_t>> fills;
  ForChildren(Child(root, "fills"), "fill", [&](pugi::xml_node n) {
    const pugi::xml_node pattern = Child(n, "patternFill");
    const std::string_view type = Attr(pattern, "patternType").value();
    std::optional<uint32_t> color;
    // "none" and "gray125" patterns give no fill. Otherwise fgColor is taken, and bgColor when
    // fgColor gives no colour.
    if (pattern && !type.empty() && type != "none" && type != "gray125") {
      color = ReadColor(Child(pattern, "fgColor"));
      if (!color) color = ReadColor(Child(pattern, "bgColor"));
    }
    fills.push_back(color);
  });

  std::vector<CellStyle> borders;
  ForChildren(Child(root, "borders"), "border", [&](pugi::xml_node n) {
    CellStyle style;
    style.Left = ReadEdge(n, "left", "start");
    style.Right = ReadEdge(n, "right", "end");
    style.Top = ReadEdge(n, "top", "");
    style.Bottom = ReadEdge(n, "bottom", "");
    borders.push_back(style);
  });

  ForChildren(Child(root, "cellXfs"), "xf", [&](pugi::xml_node n) {
    CellStyle style;
    // An id outside its list gives nullptr, and that part of the style keeps CellStyle's default.
    const auto pick = [](const auto& list, int index) -> const auto* {
      return index >= 0 && index < static_cast<int>(list.size()) ? &list[static_cast<size_t>(index)] : nullptr;
    };
    if (const auto* font = pick(fonts, IntAttr(n, "fontId", 0))) style.Font = *font;
    if (const auto* fill = pick(fills, IntAttr(n, "fillId", 0))) style.FillColor = *fill;
    if (const auto* border = pick(borders, IntAttr(n, "borderId", 0))) {
      style.Left = border->Left;
      style.Right = border->Right;
      style.Top = border->Top;
      style.Bottom = border->Bottom;
    }
    // A built-in format keeps its id. An id defined in numFmts stores its code and sets the id to
    // 0; for example, numFmtId 164 with its code gives NumberFormat set to that code and
    // NumberFormatId 0.
    const int formatId = IntAttr(n, "numFmtId", 0);
    style.NumberFormatId = formatId;
    for (const auto& [id, code] : numberFormats)
      if (id == formatId) {
        style.NumberFormat = code;
        style.NumberFormatId = 0;
      }
    if (const pugi::xml_node alignment = Child(n, "alignment")) {
      style.Horizontal = HorizontalFromName(Attr(alignment, "horizontal").value());
      style.Vertical = VerticalFromName(Attr(alignment, "vertical").value());
      // A missing wrapText attribute means no wrapping, because BoolVal alone would read it as
      // true.
      style.WrapText = Attr(alignment, "wrapText") && BoolVal(alignment, "wrapText");
    }
    if (const pugi::xml_node protection = Child(n, "protection")) {
      style.FormulaHidden = Attr(protection, "hidden") && BoolVal(protection, "hidden");
      // Inside <protection>, a missing locked attribute means locked. Without <protection>, Locked
      // keeps CellStyle's default.
      style.Locked = !Attr(protection, "locked") || BoolVal(protection, "locked");
    }
    xfs.push_back(styles.Intern(style));
  });
  return xfs;
}

// The text of a string item: plain (<t>) or rich (runs of <r><t>).
std::string ItemText(pugi::xml_node item) {
  // Plain <t> wins; otherwise the <t> of each <r> run is joined. Other children, such as phonetic
  // runs, are left out.
  if (const pugi::xml_node t = Child(item, "t")) return t.text().get();
  std::string text;
  ForChildren(item, "r", [&](pugi::xml_node run) { text += Child(run, "t").text().get(); });
  return text;
}

std::vector<std::string> ReadSharedStrings(const std::string& bytes) {
  // The position of an item is its index for cells of type "s". A missing part gives no strings,
  // and such cells then stay without a value.
  std::vector<std::string> strings;
  pugi::xml_document doc;
  if (bytes.empty() || !Parse(doc, bytes)) return strings;
  ForChildren(doc.document_element(), "si", [&](pugi::xml_node si) { strings.push_back(ItemText(si)); });
  return strings;
}

bool ParseNumber(std::string_view text, double& value) {
  // The whole text must be a number, so "12abc", " 12" and "+12" are refused.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Holds references to vectors that ReadWorkbookFile keeps alive while its sheets are read.
struct SheetContext {
  const std::vector<std::string>& Strings;
  const std::vector<int>& Xfs;
};

int StyleOf(const SheetContext& context, int xf) {
  // An xf outside the styles part gives style 0.
  return xf >= 0 && xf < static_cast<int>(context.Xfs.size()) ? context.Xfs[static_cast<size_t>(xf)] : 0;
}

void ReadCell(pugi::xml_node c, int row, int column, const SheetContext& context, Worksheet& sheet) {
  // At places the cell on the sheet and its style is set even when no value follows.
  Cell& cell = sheet.At(row, column);
  cell.StyleId = StyleOf(context, IntAttr(c, "s", 0));
  const std::string_view type = Attr(c, "t").value();
  const std::string value = Child(c, "v").text().get();
  const pugi::xml_node formula = Child(c, "f");
  const std::string formulaText = formula.text().get();
  double number = 0;
  if (!formulaText.empty()) {
    std::optional<double> result;
    // A formula is kept whatever the cell's type. <f>A1+B1</f><v>3</v> gives "=A1+B1" with 3
    // shown. A text, error or unparsable cached value gives no result.
    if ((type.empty() || type == "n") && ParseNumber(value, number)) result = number;
    cell.Value = CellFormula{"=" + formulaText, result};
  } else if (type == "s") {
    const int index = std::atoi(value.c_str());
    // A shared-string index that is out of range or not a number leaves the cell without a value;
    // atoi reads "x" as 0.
    if (index >= 0 && index < static_cast<int>(context.Strings.size()))
      cell.Value = context.Strings[static_cast<size_t>(index)];
  } else if (type == "inlineStr") {
    cell.Value = ItemText(Child(c, "is"));
  } else if (type == "str" || type == "e" || type == "d") {
    cell.Value = value;
  } else if (type == "b") {
    cell.Value = value == "1" || value == "true";
  } else if (!value.empty() && ParseNumber(value, number)) {
    cell.Value = number;
  }
}

void ReadPageSetup(pugi::xml_node root, PageSetup& page) {
  const pugi::xml_node setup = Child(root, "pageSetup");
  // A missing pageSetup reads as portrait, paper size 0 and down-then-across.
  page.Landscape = std::string_view(Attr(setup, "orientation").value()) == "landscape";
  page.PaperSize = IntAttr(setup, "paperSize", 0);
  page.AcrossThenDown = std::string_view(Attr(setup, "pageOrder").value()) == "overThenDown";
  // BoolVal is true for an element without the attribute, so the attribute is checked too. Fitting
  // is read only when fitToPage is present and true, and each count defaults to 1.
  if (BoolVal(Child(Child(root, "sheetPr"), "pageSetUpPr"), "fitToPage") &&
      Attr(Child(Child(root, "sheetPr"), "pageSetUpPr"), "fitToPage")) {
    page.FitWidth = IntAttr(setup, "fitToWidth", 1);
    page.FitHeight = IntAttr(setup, "fitToHeight", 1);
  }
  const pugi::xml_node pane = Child(Child(Child(root, "sheetViews"), "sheetView"), "pane");
  // Only a frozen pane counts, and a split pane is ignored. Negative splits become 0.
  if (std::string_view(Attr(pane, "state").value()) == "frozen") {
    page.FrozenRows = std::max(0, IntAttr(pane, "ySplit", 0));
    page.FrozenColumns = std::max(0, IntAttr(pane, "xSplit", 0));
  }
}

// Reads in a fixed order: columns, page setup, rows with their cells, then merges. A row or cell
// outside the sheet stops the read with false, and the cells read before it stay on the sheet.
bool ReadSheet(const std::string& bytes, const SheetContext& context, Worksheet& sheet, std::string& error) {
  pugi::xml_document doc;
  if (!Parse(doc, bytes)) {
    error = "a sheet of the workbook is not well-formed XML";
    return false;
  }
  const pugi::xml_node root = doc.document_element();
  ForChildren(Child(root, "cols"), "col", [&](pugi::xml_node col) {
    ColumnFormat format;
    if (const auto width = Attr(col, "width")) format.Width = width.as_double();
    format.StyleId = StyleOf(context, IntAttr(col, "style", 0));
    format.Hidden = Attr(col, "hidden") && BoolVal(col, "hidden");
    // <col min="2" max="4"> sets columns 2, 3 and 4, within 1..kMaxSheetColumns. A missing max
    // covers min alone.
    const int first = std::max(1, IntAttr(col, "min", 1));
    const int last = std::min(kMaxSheetColumns, IntAttr(col, "max", first));
    for (int column = first; column <= last; ++column) sheet.SetColumnFormat(column, format);
  });
  ReadPageSetup(root, sheet.Page());
  int nextRow = 1;
  bool ok = true;
  ForChildren(Child(root, "sheetData"), "row", [&](pugi::xml_node r) {
    if (!ok) return;
    // A row without r follows the previous row; the first row defaults to 1.
    const int row = IntAttr(r, "r", nextRow);
    if (row < 1 || row > kMaxSheetRows) {
      ok = false;
      return;
    }
    nextRow = row + 1;
    const bool custom = Attr(r, "customHeight") && BoolVal(r, "customHeight");
    const bool hidden = Attr(r, "hidden") && BoolVal(r, "hidden");
    // Only a custom height or a hidden row gets a RowFormat. A stored ht without customHeight is
    // dropped, which leaves the row to FitWrappedRows, since that skips rows with a format.
    if (custom || hidden) {
      RowFormat format;
      if (custom) format.Height = Attr(r, "ht").as_double();
      format.Hidden = hidden;
      sheet.SetRowFormat(row, format);
    }
    int nextColumn = 1;
    ForChildren(r, "c", [&](pugi::xml_node c) {
      if (!ok) return;
      // A cell without r takes the row's next column; a cell with r takes its row and column from
      // the reference.
      int cellRow = row, column = nextColumn;
      if (const auto ref = Attr(c, "r"); ref && !ParseCellAddress(ref.value(), cellRow, column)) {
        ok = false;
        return;
      }
      nextColumn = column + 1;
      ReadCell(c, cellRow, column, context, sheet);
    });
  });
  if (!ok) {
    error = "a sheet of the workbook names a cell outside the sheet";
    return false;
  }
  ForChildren(Child(root, "mergeCells"), "mergeCell", [&](pugi::xml_node m) {
    const std::string ref = Attr(m, "ref").value();
    const auto colon = ref.find(':');
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    // Merges come after the cells, because Range::Merge touches every cell of the area. A
    // reference that does not parse is skipped.
    if (colon != std::string::npos && ParseCellAddress(ref.substr(0, colon), r1, c1) &&
        ParseCellAddress(ref.substr(colon + 1), r2, c2))
      sheet.RCRange(r1, c1, r2, c2).Merge();
  });
  return true;
}

bool CanRead(const std::string& path) {
  // Reading one byte tells a readable file from a folder or a file without read access. An empty
  // file passes and is refused later by the zip.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  char byte;
  in.read(&byte, 1);
  // A folder opens on Linux but cannot be read.
  return !in.bad() && (in.gcount() == 1 || in.eof());
}

}  // namespace

bool ParseCellAddress(const std::string& text, int& row, int& column) {
  size_t i = 0;
  // Up to three capital letters form the column in base 26 without zero: "AB12" gives column
  // 1*26+2 = 28 and row 12. "$A$1", "a1", "A" and "A0" are refused.
  long long c = 0;
  while (i < text.size() && text[i] >= 'A' && text[i] <= 'Z' && i < 3) c = c * 26 + (text[i++] - 'A' + 1);
  if (i == 0 || i == text.size()) return false;
  long long r = 0;
  for (size_t j = i; j < text.size(); ++j) {
    // At most seven digits, so the row cannot overflow before the range check.
    if (text[j] < '0' || text[j] > '9' || j - i >= 7) return false;
    r = r * 10 + (text[j] - '0');
  }
  if (r < 1 || r > kMaxSheetRows || c > kMaxSheetColumns) return false;
  row = static_cast<int>(r);
  column = static_cast<int>(c);
  return true;
}

int ReadWorkbookFile(const std::string& path, Workbook& workbook, std::string& error) {
  if (!CanRead(path)) {
    error = "cannot read " + path;
    return Workbook::kCannotRead;
  }
  ZipArchive zip;
  if (!zip.Open(path)) {
    error = path + " is not a workbook file";
    return Workbook::kNotAWorkbook;
  }
  pugi::xml_document book, rels;
  // Both parts are required; the styles and shared strings are optional.
  const auto bookBytes = zip.Read("xl/workbook.xml");
  const auto relsBytes = zip.Read("xl/_rels/workbook.xml.rels");
  if (!bookBytes || !relsBytes || !Parse(book, *bookBytes) || !Parse(rels, *relsBytes)) {
    error = path + " holds no workbook";
    return Workbook::kNotAWorkbook;
  }
  std::string stylesPart = "xl/styles.xml", stringsPart = "xl/sharedStrings.xml";
  // Resolves a relationship Id to its part name, or "" when none matches.
  const auto target = [&rels](std::string_view id) -> std::string {
    for (pugi::xml_node r : rels.document_element().children())
      if (std::string_view(Attr(r, "Id").value()) == id) return PartName("xl/", Attr(r, "Target").value());
    return "";
  };
  // Default part names apply unless a relationship of that type names another part.
  for (pugi::xml_node r : rels.document_element().children()) {
    const std::string_view type(Attr(r, "Type").value());
    if (type.ends_with("/styles")) stylesPart = PartName("xl/", Attr(r, "Target").value());
    if (type.ends_with("/sharedStrings")) stringsPart = PartName("xl/", Attr(r, "Target").value());
  }
  // A missing part reads as "", which gives no styles or strings, not an error.
  const std::vector<int> xfs = ReadStyles(zip.Read(stylesPart).value_or(""), workbook.Styles());
  const std::vector<std::string> strings = ReadSharedStrings(zip.Read(stringsPart).value_or(""));
  const SheetContext context{strings, xfs};

  const pugi::xml_node root = book.document_element();
  bool ok = true;
  ForChildren(Child(root, "sheets"), "sheet", [&](pugi::xml_node s) {
    if (!ok) return;
    const std::string part = target(RelationshipId(s));
    // A sheet whose relationship is missing, or whose part is absent, stops the read. Sheets added
    // before then stay in workbook.
    const auto bytes = part.empty() ? std::nullopt : zip.Read(part);
    if (!bytes) {
      error = path + ": the sheet \"" + Attr(s, "name").value() + "\" is missing";
      ok = false;
      return;
    }
    ok = ReadSheet(*bytes, context, workbook.AddSheet(Attr(s, "name").value()), error);
  });
  // Any failed sheet makes the whole file count as not a workbook.
  if (!ok) return Workbook::kNotAWorkbook;
  if (workbook.SheetCount() == 0) {
    error = path + " holds no sheet";
    return Workbook::kNotAWorkbook;
  }
  // Print titles: "'Sheet'!$1:$1" names the rows repeated on every page.
  ForChildren(Child(root, "definedNames"), "definedName", [&](pugi::xml_node n) {
    if (std::string_view(Attr(n, "name").value()) != "_xlnm.Print_Titles") return;
    // localSheetId counts from 0 and Sheet from 1.
    Worksheet* sheet = workbook.Sheet(IntAttr(n, "localSheetId", -1) + 1);
    const std::string text = n.text().get();
    // rfind takes the last reference. In "'S'!$A:$A,'S'!$1:$1" only "$1:$1" is parsed, and column
    // titles alone do not parse.
    const auto bang = text.rfind('!');
    if (!sheet || bang == std::string::npos) return;
    int first = 0, last = 0;
    if (std::sscanf(text.c_str() + bang + 1, "$%d:$%d", &first, &last) == 2 && first >= 1 && first <= last &&
        last <= kMaxSheetRows) {
      sheet->Page().RepeatFirstRow = first;
      sheet->Page().RepeatLastRow = last;
    }
  });
  const int activeTab = IntAttr(Child(Child(root, "bookViews"), "workbookView"), "activeTab", 0);
  // activeTab counts from 0. A value outside the sheets selects sheet 1.
  workbook.SetActiveSheet(activeTab >= 0 && activeTab < workbook.SheetCount() ? activeTab + 1 : 1);
  return Workbook::kOpened;
}
