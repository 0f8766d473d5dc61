/*
 * Builds two fixed locale records, Russian and invariant, field by field. The program-wide
 * FormatSettings is initialised from the Russian one during static initialisation. Both builders
 * return fresh copies, so callers may change them freely.
 */
#include "FormatSettings.h"

TFormatSettings RussianFormatSettings() {
  TFormatSettings s;
  s.CurrencyString = "₽";
  s.CurrencyFormat = 3;   // "1 ₽"
  s.NegCurrFormat = 8;    // "-1 ₽"
  // U+00A0 is the no-break space, which takes two bytes in UTF-8; that is why this separator is a
  // string and not a char.
  s.ThousandSeparator = "\u00A0";
  s.DecimalSeparator = ',';
  s.CurrencyDecimals = 2;
  s.DateSeparator = '.';
  s.TimeSeparator = ':';
  s.ShortDateFormat = "dd.MM.yyyy";
  s.LongDateFormat = "d MMMM yyyy 'г.'";
  s.ShortTimeFormat = "H:mm";
  s.LongTimeFormat = "H:mm:ss";
  s.ShortMonthNames = {"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"};
  s.LongMonthNames = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                      "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
  // Both day-name arrays start with Sunday, so index 0 is Sunday in either locale.
  s.ShortDayNames = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
  s.LongDayNames = {"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"};
  // 50 is only the starting value. InitializeFormats later raises it to 99, but only in the shared
  // FormatSettings.
  s.TwoDigitYearCenturyWindow = 50;
  return s;
}

TFormatSettings InvariantFormatSettings() {
  TFormatSettings s;
  s.CurrencyString = "\u00A4";
  s.CurrencyFormat = 0;
  s.NegCurrFormat = 0;
  s.ThousandSeparator = std::string(1, ',');
  s.DecimalSeparator = '.';
  s.CurrencyDecimals = 2;
  s.DateSeparator = '/';
  s.TimeSeparator = ':';
  s.ShortDateFormat = "MM/dd/yyyy";
  s.LongDateFormat = "dddd, dd MMMMM yyyy HH:mm:ss";
  s.ShortTimeFormat = "hh:nn";
  s.LongTimeFormat = "hh:nn:ss";
  s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                      "July",    "August",   "September", "October", "November", "December"};
  s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  s.TwoDigitYearCenturyWindow = 50;
  return s;
}

// A test may replace this object wholesale. The default arguments in Formatting and FormatDate's
// time separator read it again at each call.
TFormatSettings FormatSettings = RussianFormatSettings();
