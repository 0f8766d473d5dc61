/*
 * Returns the twelve upper-case month names, January first, that fill the month lists of the
 * export, statistics and report pages.
 */
#include "ExportMonths.h"

QStringList ExportMonthNames() {
  return {QStringLiteral("ЯНВАРЬ"),  QStringLiteral("ФЕРВАЛЬ"),  QStringLiteral("МАРТ"),     QStringLiteral("АПРЕЛЬ"),
          QStringLiteral("МАЙ"),     QStringLiteral("ИЮНЬ"),     QStringLiteral("ИЮЛЬ"),     QStringLiteral("АВГУСТ"),
          QStringLiteral("СЕНТЯБРЬ"), QStringLiteral("ОКТЯБРЬ"), QStringLiteral("НОЯБРЬ"), QStringLiteral("ДЕКАБРЬ")};
}
