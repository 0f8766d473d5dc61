#pragma once
// Types text into a widget key by key. QTest::keyClicks only knows ASCII;
// this sends every character, Cyrillic included, as the key event a keyboard
// would produce for it.

#include <QString>
#include <QTest>
#include <QWidget>

inline void TypeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    const auto code = static_cast<Qt::Key>(c.toUpper().unicode());
    QTest::sendKeyEvent(QTest::Click, widget, code, QString(c), Qt::NoModifier);
  }
}
