/*
 * Builds the "Помощь" sheet as one word-wrapping line-break label that fills the page inside
 * 15-pixel margins. It also supplies HelpText, the fixed help text assembled from a table of
 * UTF-16 lines. Empty entries in the table become blank lines between paragraphs once the lines
 * are joined.
 */
#include "THelpPage.h"

#include <QLabel>
#include <QVBoxLayout>

#include "MainLayout.h"
#include "TLineBreakLabel.h"

QString HelpText() {
  static const char16_t* const kLines[] = {
      u"Для корректного заполнения записи необходимо заполнить все поля и загрузить 2 скана передней и задней стороны в формате jpg.",
      u"",
      u"Измененение женской фамилии на мужскую (если при вводе фамилии у вас автоматически проставляется женская фамилия): нажмите клавишу \"стрелка влево\", затем клавишу Del, продолжите ввод других полей.",
      u"",
      u"Использования поиска - начните вводить торговое наименование или номер в списке.",
      u"",
      u"Горячие клавиши:",
      u"  Esc - отмена, скрыть меню и поиск",
      u"  Enter - сохранить",
      u"  F1 - Помощь",
      u"  F3 - Сведения",
      u"  Tab / Shift+Tab - перемещение к следующему полю / возврат",
      u"",
      u"Оптовая наценка в списке выделяется - зеленым, если наценка отрицательна - голубым, при превышении строчка выделяется красным.",
      u"Наркотические препараты в списке выделяются фиолетовым, если не превышена оптовая наценка, иначе красным.  стрелка влево / вправо - перемещением между вкладками в фокусе",
      u"",
      u"Обязательные для заполнения поля подсвечены голубым фоном.",
      u"При сохранении правильно заполненные поля обрамляются зеленым цветом, а неправильно красным.",
      u"",
      u"Оптовая наценка в списке выделяется - зеленым, если наценка отрицательна - голубым, при превышении строчка выделяется красным.",
      u"Наркотические препараты в списке выделяются фиолетовым, если не превышена оптовая наценка, иначе красным.",
  };
  QStringList lines;
  // Entries are converted in table order. fromUtf16 given only a char16_t pointer reads up to its
  // null terminator.
  for (const char16_t* line : kLines) lines << QString::fromUtf16(line);
  // Lines end in LF CR, as every multi-line text of the program.
  return lines.join(QStringLiteral("\n\r"));
}

THelpPage::THelpPage(QWidget* parent) : QWidget(parent) {
  MakeSheet(this, QStringLiteral("tsHelp"));
  lblHelp = new TLineBreakLabel(this);
  lblHelp->setObjectName(QStringLiteral("lblHelp"));
  // Verdana at 16 pixels with dark gray text, aligned top-left so that short text stays at the top
  // instead of being centred.
  lblHelp->setFont(PixelFont(QStringLiteral("Verdana"), 16));
  lblHelp->setWordWrap(true);
  lblHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette palette = lblHelp->palette();
  palette.setColor(QPalette::WindowText, QColor(75, 75, 75));
  lblHelp->setPalette(palette);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(15, 15, 15, 15);
  layout->addWidget(lblHelp);
}
