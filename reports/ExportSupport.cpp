/*
 * Runs the steps every export shares. ExportFilteredWorkbook opens the template, queries the
 * server, calls the writer, fits wrapped rows and saves. ExportWorkbook adapts writers that keep
 * every row. A missing template, an empty result or a writer that keeps no rows gives "". No table
 * at all throws EServerQueryError, and a failed save throws EExportError with a Russian message
 * built from the error code. The cell readers parse the result table's text cells, and NULL or
 * unparsable text reads as "" or 0.
 */
#include "ExportSupport.h"

#include <cerrno>
#include <charconv>
#include <cmath>

#include "ExcelModule.h"
#include "ExportError.h"
#include "Formatting.h"
#include "PriceRules.h"
#include "ReplaceFile.h"
#include "RowHeights.h"
#include "Session.h"
#include "TextConvert.h"
#include "WorkingFolders.h"

std::string TemplatePath(const std::string& name) { return DataPath + name + ".xlsx"; }

std::string DatedExportPath(const std::string& name) { return ExportPath + name + " " + FormatNow(false) + ".xlsx"; }

// The workbook stays owned by the caller's pointer, so the returned sheet is usable only while
// that workbook lives.
Worksheet* OpenTemplateSheet(std::unique_ptr<Workbook>& workbook, const std::string& templateName) {
  if (!OpenExcelWorkbook(workbook, TemplatePath(templateName))) return nullptr;
  return workbook->Sheet(1);
}

namespace {

// The failure of the client's last request, in one sentence for the user.
std::string ServerFailureMessage() {
  if (!RestClient) return "Нет соединения с сервером.";
  const std::string reason = RestClient->LastErrorMessage();
  // A missing answer and a refusal get different sentences. A refusal gives its code, and adds the
  // reason only when there is one; for example, code 403 with no reason gives "Сервер отказал в
  // запросе выгрузки (код 403).".
  if (RestClient->LastErrorCode() == TSQLHttpClient::NoAnswerStatus)
    return "Сервер не ответил на запрос выгрузки (" + reason + ").";
  return "Сервер отказал в запросе выгрузки (код " + std::to_string(RestClient->LastErrorCode()) + ")" +
         (reason.empty() ? "" : ": " + reason) + ".";
}

}  // namespace

std::unique_ptr<ResultTable> QueryRows(const std::string& sql) {
  // Without a client there is no table either, and that case throws like a failed request.
  auto table = RestClient ? RestClient->ExecuteList(sql) : nullptr;
  if (!table) throw EServerQueryError(ServerFailureMessage());
  // Zero rows is an empty period, not an error, so the caller gets nullptr rather than an
  // exception.
  if (table->RowCount() == 0) return nullptr;
  return table;
}

std::string SaveFailureReason(std::error_code error) {
  // The program's own save problems are checked first, then errno values. An unlisted problem,
  // error value 0 or any other category falls through to the general sentence at the end.
  if (error.category() == SaveProblemCategory()) {
    switch (static_cast<SaveProblem>(error.value())) {
      case SaveProblem::FileInUse:
      case SaveProblem::FileInUseByExcel: return "файл занят другой программой, закройте его там и сохраните снова";
      case SaveProblem::FileReadOnly: return "файл защищен от записи (только для чтения)";
      case SaveProblem::WorkbookIncomplete: return "книга записалась не полностью";
    }
  }
  if (error.category() == std::generic_category() || error.category() == std::system_category()) {
    switch (error.value()) {
      case EISDIR: return "на его месте находится папка с тем же именем";
      case ENOENT: return "папки, в которую он сохраняется, нет";
      case ENOTDIR: return "в его пути вместо папки стоит файл";
      case EACCES:
      case EPERM: return "нет права на запись в эту папку или этот файл";
      case EROFS: return "диск доступен только для чтения";
      case ENOSPC:
      case EDQUOT:
      case EFBIG: return "на диске не хватает места";
      case ENAMETOOLONG: return "путь к нему слишком длинный";
      case EBUSY:
      case ETXTBSY: return "файл занят другой программой";
      case EIO: return "диск сообщил об ошибке ввода-вывода";
      case 0: break;
      default: return "система сообщила об ошибке с номером " + std::to_string(error.value());
    }
  }
  return "книгу не удалось записать";
}

std::string SaveFailureMessage(const std::string& path, std::error_code error) {
  std::string message = "Не удалось сохранить файл «" + path + "»: " + SaveFailureReason(error) + ".";
  // A mark outlives its program when the program crashed; the user, who
  // knows what is open, is told which file holds the save back.
  if (const std::string mark = OfficeMarkFor(path, error); !mark.empty())
    message += " Если файл не открыт ни в одной программе, файл блокировки «" + mark + "» можно удалить.";
  return message;
}

std::string SaveExport(Workbook& workbook, const std::string& path) {
  // The path comes back only after a successful save.
  if (!workbook.SaveAs(path)) throw EExportError(SaveFailureMessage(path, workbook.LastErrorCode()));
  return path;
}

std::string SaveExportText(Workbook& workbook, const std::string& path) {
  if (!workbook.SaveAsText(path)) throw EExportError(SaveFailureMessage(path, workbook.LastErrorCode()));
  return path;
}

std::string ExportWorkbook(const std::string& templateName, const std::string& sql, const RowWriter& write,
                           const std::string& outputName) {
  return ExportFilteredWorkbook(
      templateName, sql,
      [&write](const ResultTable& table, Worksheet& sheet) {
        write(table, sheet);
        // The count is the table's row count, which is at least 1 because QueryRows gives nullptr
        // for zero rows. So writers passed through here always have their workbook saved.
        return table.RowCount();
      },
      outputName);
}

std::string ExportFilteredWorkbook(const std::string& templateName, const std::string& sql,
                                   const FilteringRowWriter& write, const std::string& outputName) {
  std::unique_ptr<Workbook> workbook;
  Worksheet* sheet = OpenTemplateSheet(workbook, templateName);
  // The template is opened before the query, so no query is sent when there is no template.
  if (!sheet) return "";
  const auto table = QueryRows(sql);
  if (!table) return "";
  if (write(*table, *sheet) == 0) return "";
  // Below the template's rows, which keep the heights it gives them.
  FitWrappedRows(*sheet, 2);
  return SaveExport(*workbook, DatedExportPath(outputName));
}

int ExportColumns::operator[](std::string_view name) const {
  const int index = Table_->FieldIndex(name);
  // FieldIndex gives a negative index for a column the answer lacks.
  if (index < 0) throw EExportError("В ответе сервера нет столбца " + std::string(name));
  return index;
}

std::string CellText(const ResultTable& table, int row, int field) {
  const auto cell = table.Cell(row, field);
  return cell ? std::string(*cell) : std::string();
}

double CellNumber(const ResultTable& table, int row, int field) {
  const auto cell = table.Cell(row, field);
  if (!cell || cell->empty()) return 0;
  double value = 0;
  const char* begin = cell->data();
  const char* end = begin + cell->size();
  const auto [stop, ec] = std::from_chars(begin, end, value);
  // from_chars reads "." regardless of locale and must consume the whole text. For example, "12.5"
  // gives 12.5, while "12,5", " 12" or a value out of range give 0, and so does an infinity or NaN
  // text.
  if (ec != std::errc() || stop != end || !std::isfinite(value)) return 0;
  return value;
}

int32_t CellInteger(const ResultTable& table, int row, int field) {
  const auto cell = table.Cell(row, field);
  if (!cell) return 0;
  int32_t value = 0;
  const char* begin = cell->data();
  const char* end = begin + cell->size();
  const auto [stop, ec] = std::from_chars(begin, end, value);
  // An empty cell, "12.0" or a value beyond the int32 range all give 0.
  return ec == std::errc() && stop == end ? value : 0;
}

bool CellNarcotic(const ResultTable& table, int row, int field) {
  return FormatNarcoticMark(table.Get(row, field)) == kMarkYes;
}

std::optional<double> MarkupOf(double wholesalePrice, double manufacturerPrice) {
  // The check is an exact comparison with zero. CellNumber reads NULL as 0, so a NULL price also
  // has no markup.
  if (manufacturerPrice == 0) return std::nullopt;
  return CalcMarkupPercent(wholesalePrice, manufacturerPrice);
}

MarkupJudgement JudgeMarkup(double manufacturerPrice, double wholesalePrice, bool narcotic) {
  MarkupJudgement result;
  if (const auto markup = MarkupOf(wholesalePrice, manufacturerPrice)) {
    // The markup rounded to cents is what gets judged against the limit.
    result.Markup = RoundToCents(*markup);
    result.Exceeded = IsMarkupExceeded(narcotic, manufacturerPrice, *result.Markup);
  }
  return result;
}

std::string MarkupText(double markup) { return FloatToStrF(markup, TFloatFormat::ffNumber, 4, 2) + "%"; }

std::string ContractText(const ResultTable& table, int row, const ExportColumns& columns) {
  return CellText(table, row, columns["RekvType"]) + " №" + CellText(table, row, columns["RekvNum"]) + " ОТ " +
         FormatDateString(CellText(table, row, columns["RekvDate"]));
}

std::string TwoDigitMonth(unsigned month) {
  std::string text = std::to_string(month);
  while (text.size() < 2) text.insert(text.begin(), '0');
  return text;
}
