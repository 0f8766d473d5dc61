#include "WorkbookWriter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "ReplaceFile.h"
#include "Workbook.h"
#include "ZipArchive.h"

namespace {

lxw_color_t ToLxw(uint32_t rgb) {
  // libxlsxwriter reads 0 as "no colour" and wants its own value for black.
  return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

uint8_t HorizontalToLxw(HorizontalAlign align) {
  switch (align) {
    case HorizontalAlign::Left: return LXW_ALIGN_LEFT;
    case HorizontalAlign::Center: return LXW_ALIGN_CENTER;
    case HorizontalAlign::Right: return LXW_ALIGN_RIGHT;
    case HorizontalAlign::Fill: return LXW_ALIGN_FILL;
    case HorizontalAlign::Justify: return LXW_ALIGN_JUSTIFY;
    case HorizontalAlign::CenterAcross: return LXW_ALIGN_CENTER_ACROSS;
    case HorizontalAlign::Distributed: return LXW_ALIGN_DISTRIBUTED;
    case HorizontalAlign::General: break;
  }
  return LXW_ALIGN_NONE;
}

uint8_t VerticalToLxw(VerticalAlign align) {
  switch (align) {
    case VerticalAlign::Top: return LXW_ALIGN_VERTICAL_TOP;
    case VerticalAlign::Center: return LXW_ALIGN_VERTICAL_CENTER;
    case VerticalAlign::Justify: return LXW_ALIGN_VERTICAL_JUSTIFY;
    case VerticalAlign::Distributed: return LXW_ALIGN_VERTICAL_DISTRIBUTED;
    case VerticalAlign::Bottom: break;
  }
  return LXW_ALIGN_NONE;
}

lxw_format* MakeFormat(lxw_workbook* book, const CellStyle& style) {
  lxw_format* format = workbook_add_format(book);
  if (!format) return nullptr;
  const FontStyle& font = style.Font;
  if (!font.Name.empty()) format_set_font_name(format, font.Name.c_str());
  if (font.Size > 0) format_set_font_size(format, font.Size);
  if (font.Bold) format_set_bold(format);
  if (font.Italic) format_set_italic(format);
  if (font.Underline) format_set_underline(format, LXW_UNDERLINE_SINGLE);
  if (font.Color) format_set_font_color(format, ToLxw(*font.Color));
  if (style.FillColor) {
    format_set_pattern(format, LXW_PATTERN_SOLID);
    format_set_bg_color(format, ToLxw(*style.FillColor));
  }
  const auto edge = [format](const BorderEdge& e, void (*setLine)(lxw_format*, uint8_t),
                             void (*setColor)(lxw_format*, lxw_color_t)) {
    if (e.Line == BorderLine::None) return;
    setLine(format, static_cast<uint8_t>(e.Line));
    if (e.Color) setColor(format, ToLxw(*e.Color));
  };
  edge(style.Left, format_set_left, format_set_left_color);
  edge(style.Right, format_set_right, format_set_right_color);
  edge(style.Top, format_set_top, format_set_top_color);
  edge(style.Bottom, format_set_bottom, format_set_bottom_color);
  if (style.Horizontal != HorizontalAlign::General) format_set_align(format, HorizontalToLxw(style.Horizontal));
  if (style.Vertical != VerticalAlign::Bottom) format_set_align(format, VerticalToLxw(style.Vertical));
  if (style.WrapText) format_set_text_wrap(format);
  if (!style.NumberFormat.empty())
    format_set_num_format(format, style.NumberFormat.c_str());
  else if (style.NumberFormatId > 0 && style.NumberFormatId < 164)
    format_set_num_format_index(format, static_cast<uint8_t>(style.NumberFormatId));
  if (style.FormulaHidden) format_set_hidden(format);
  if (!style.Locked) format_set_unlocked(format);
  return format;
}

// libxlsxwriter's width is what a user types; the file stores that plus the
// cell padding. Undo the padding so that a template's width survives.
double UserWidth(double stored) { return stored > 5.0 / 7 + 1 ? stored - 5.0 / 7 : stored * 7 / 12; }

class Writer {
 public:
  Writer(lxw_workbook* book, const Workbook& source) : Book_(book), Source_(source) {
    Formats_.resize(static_cast<size_t>(source.Styles().Count()), nullptr);
  }

  lxw_format* Format(int styleId) {
    if (styleId <= 0 || styleId >= static_cast<int>(Formats_.size())) return nullptr;
    auto& format = Formats_[static_cast<size_t>(styleId)];
    if (!format) format = MakeFormat(Book_, Source_.Styles().Style(styleId));
    return format;
  }

  lxw_error Sheet(const Worksheet& sheet, lxw_worksheet* target) {
    lxw_error result = LXW_NO_ERROR;
    const auto keep = [&result](lxw_error e) {
      if (e != LXW_NO_ERROR && result == LXW_NO_ERROR) result = e;
    };
    for (int column = 1; column <= sheet.ColumnFormatCount(); ++column) {
      const ColumnFormat* format = sheet.FindColumnFormat(column);
      if (!format) continue;
      lxw_row_col_options options{};
      options.hidden = format->Hidden ? 1 : 0;
      const double width = format->Width ? UserWidth(*format->Width) : LXW_DEF_COL_WIDTH;
      const auto c = static_cast<lxw_col_t>(column - 1);
      keep(worksheet_set_column_opt(target, c, c, width, Format(format->StyleId), &options));
    }
    for (int row = 1; row <= sheet.RowFormatCount(); ++row) {
      const RowFormat* format = sheet.FindRowFormat(row);
      if (!format) continue;
      lxw_row_col_options options{};
      options.hidden = format->Hidden ? 1 : 0;
      keep(worksheet_set_row_opt(target, static_cast<lxw_row_t>(row - 1), format->Height.value_or(LXW_DEF_ROW_HEIGHT),
                                 nullptr, &options));
    }
    const PageSetup& page = sheet.Page();
    if (page.Landscape) worksheet_set_landscape(target);
    if (page.AcrossThenDown) worksheet_print_across(target);
    if (page.PaperSize > 0 && page.PaperSize < 256) worksheet_set_paper(target, static_cast<uint8_t>(page.PaperSize));
    if (page.FitWidth || page.FitHeight)
      worksheet_fit_to_pages(target, static_cast<uint16_t>(page.FitWidth.value_or(1)),
                             static_cast<uint16_t>(page.FitHeight.value_or(1)));
    if (page.FrozenRows > 0 || page.FrozenColumns > 0)
      worksheet_freeze_panes(target, static_cast<lxw_row_t>(page.FrozenRows),
                             static_cast<lxw_col_t>(page.FrozenColumns));
    if (page.RepeatFirstRow > 0)
      keep(worksheet_repeat_rows(target, static_cast<lxw_row_t>(page.RepeatFirstRow - 1),
                                 static_cast<lxw_row_t>(page.RepeatLastRow - 1)));
    for (const CellArea& merge : sheet.Merges()) {
      const Cell* first = sheet.Find(merge.FirstRow, merge.FirstColumn);
      keep(worksheet_merge_range(target, static_cast<lxw_row_t>(merge.FirstRow - 1),
                                 static_cast<lxw_col_t>(merge.FirstColumn - 1), static_cast<lxw_row_t>(merge.LastRow - 1),
                                 static_cast<lxw_col_t>(merge.LastColumn - 1), "",
                                 Format(first ? first->StyleId : 0)));
    }
    // The cells go after the merges: each keeps its own value and look.
    for (int row = 1; row <= sheet.LastRowIndex(); ++row) {
      const auto& cells = sheet.RowCells(row);
      for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].Present) keep(WriteCell(target, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(i), cells[i]));
    }
    return result;
  }

 private:
  lxw_error WriteCell(lxw_worksheet* target, lxw_row_t row, lxw_col_t column, const Cell& cell) {
    lxw_format* format = Format(cell.StyleId);
    if (const auto* text = std::get_if<std::string>(&cell.Value))
      return text->empty() ? worksheet_write_blank(target, row, column, format)
                           : worksheet_write_string(target, row, column, text->c_str(), format);
    if (const auto* integer = std::get_if<int32_t>(&cell.Value))
      return worksheet_write_number(target, row, column, *integer, format);
    // A workbook has no infinity and no NaN: written, either would spoil the
    // whole file for every reader, so the cell stays empty instead.
    if (const auto* number = std::get_if<double>(&cell.Value))
      return std::isfinite(*number) ? worksheet_write_number(target, row, column, *number, format)
                                    : worksheet_write_blank(target, row, column, format);
    if (const auto* flag = std::get_if<bool>(&cell.Value))
      return worksheet_write_boolean(target, row, column, *flag ? 1 : 0, format);
    if (const auto* formula = std::get_if<CellFormula>(&cell.Value))
      return worksheet_write_formula_num(target, row, column, formula->Text.c_str(), format,
                                         formula->Result && std::isfinite(*formula->Result) ? *formula->Result : 0);
    return worksheet_write_blank(target, row, column, format);
  }

  lxw_workbook* Book_;
  const Workbook& Source_;
  std::vector<lxw_format*> Formats_;
};

// The library tells its failures on standard error, in English and before
// the caller can say anything. While it closes a workbook its lines are
// kept for the log instead, and the user reads the reason in Russian. The
// descriptor is turned aside, not the stream: another thread may be in the
// middle of a write to stderr, and a line it writes meanwhile on a save that
// succeeds is passed on.
class LibraryMessages {
 public:
  LibraryMessages() {
    std::fflush(stderr);
    Memory_ = memfd_create("workbook-messages", MFD_CLOEXEC);
    if (Memory_ < 0) return;
    Saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (Saved_ < 0 || dup2(Memory_, STDERR_FILENO) < 0) {
      if (Saved_ >= 0) close(Saved_);
      close(Memory_);
      Memory_ = Saved_ = -1;
    }
  }
  ~LibraryMessages() { Stop(); }
  LibraryMessages(const LibraryMessages&) = delete;
  LibraryMessages& operator=(const LibraryMessages&) = delete;

  // What was written meanwhile.
  std::string Stop() {
    if (Memory_ < 0) return Kept_;
    const int saved = errno;
    std::fflush(stderr);
    dup2(Saved_, STDERR_FILENO);
    close(Saved_);
    char buffer[4096];
    for (off_t at = 0;;) {
      const ssize_t got = pread(Memory_, buffer, sizeof buffer, at);
      if (got <= 0) break;
      Kept_.append(buffer, static_cast<size_t>(got));
      at += got;
    }
    close(Memory_);
    Memory_ = Saved_ = -1;
    errno = saved;
    return Kept_;
  }

 private:
  int Memory_ = -1;
  int Saved_ = -1;
  std::string Kept_;
};

// What the system said while the workbook was written, when it names a
// reason a user can act on; the library's own codes do not.
std::error_code CauseOf(int systemError) {
  switch (systemError) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
    case EROFS: return {systemError, std::generic_category()};
    default: return {};
  }
}

// A file cut at the process's file-size limit was cut by that limit: the
// system tells it once, to a write that the library does not look at.
std::error_code CauseOfSize(unsigned long long size) {
  rlimit limit{};
  if (size > 0 && getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size >= limit.rlim_cur)
    return {EFBIG, std::generic_category()};
  return {};
}

// Removes the unfinished file; how far it had grown, 0 when unknown.
unsigned long long Discard(const std::string& temporary) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(temporary, ec);
  const bool known = !ec;
  std::filesystem::remove(temporary, ec);
  return known ? size : 0;
}

}  // namespace

bool WriteWorkbookFile(const Workbook& workbook, const std::string& path, std::string& error,
                       std::error_code& code) {
  if (!PrepareReplace(path, error, code)) return false;
  const std::string temporary = TemporaryPathFor(path);
  // The library writes every part to a temporary file before it packs it and
  // does not look whether those writes succeed. Beside the target they use
  // its disk, not a system folder that may be small, and the packed file is
  // read back before it counts as saved. It names them at random and unlinks
  // each just after making it; a folder of this process's own keeps one that
  // a kill caught in between from staying in the user's folder for ever.
  std::string folder = TemporaryFolderFor(path);
  std::error_code made;
  if (!std::filesystem::create_directory(folder, made) && made) {
    error = "cannot write " + path + ": " + made.message();
    code = made;
    return false;
  }
  struct FolderRemoval {
    const std::string& Folder;
    ~FolderRemoval() {
      std::error_code ignored;
      std::filesystem::remove_all(Folder, ignored);
    }
  } removal{folder};
  lxw_workbook_options options{};
  options.tmpdir = folder.data();
  lxw_workbook* book = workbook_new_opt(temporary.c_str(), &options);
  if (!book) {
    error = "cannot create a workbook";
    return false;
  }
  lxw_error result = LXW_NO_ERROR;
  Writer writer(book, workbook);
  for (int index = 1; index <= workbook.SheetCount(); ++index) {
    const Worksheet& sheet = *workbook.Sheet(index);
    lxw_worksheet* target = workbook_add_worksheet(book, sheet.Name().empty() ? nullptr : sheet.Name().c_str());
    if (!target) target = workbook_add_worksheet(book, nullptr);  // a name the library refuses
    if (!target) {
      result = LXW_ERROR_MEMORY_MALLOC_FAILED;
      break;
    }
    if (index == workbook.ActiveSheetIndex()) worksheet_activate(target);
    const lxw_error sheetResult = writer.Sheet(sheet, target);
    if (result == LXW_NO_ERROR) result = sheetResult;
  }
  LibraryMessages messages;
  errno = 0;
  const lxw_error closeResult = workbook_close(book);
  // The library writes the files as it closes the workbook; what the system
  // said last then is the reason a user can act on, also when a write of a
  // part failed unseen.
  const int closeErrno = errno;
  std::string said = messages.Stop();
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  if (result == LXW_NO_ERROR) result = closeResult;
  if (result != LXW_NO_ERROR) {
    const unsigned long long size = Discard(temporary);
    error = std::string("cannot write ") + path + ": " + lxw_strerror(result);
    if (!said.empty()) error += " (" + said + ")";
    if (result == LXW_ERROR_CREATING_XLSX_FILE || result == LXW_ERROR_CREATING_TMPFILE)
      code = std::error_code(closeErrno != 0 ? closeErrno : EIO, std::generic_category());
    else
      code = CauseOf(closeErrno);
    if (!code) code = CauseOfSize(size);
    return false;
  }
  if (!said.empty()) std::fprintf(stderr, "%s\n", said.c_str());
  std::string problem;
  unsigned long long cutSize = 0;
  ZipArchive written;
  if (!written.Open(temporary) || !written.CheckWhole(problem, cutSize)) {
    const unsigned long long size = Discard(temporary);
    error = "cannot write " + path + ": " + (problem.empty() ? "not a zip package" : problem);
    code = CauseOf(closeErrno);
    if (!code) code = CauseOfSize(cutSize);
    if (!code) code = CauseOfSize(size);
    if (!code) code = MakeErrorCode(SaveProblem::WorkbookIncomplete);
    return false;
  }
  return ReplaceFile(temporary, path, error, code);
}
