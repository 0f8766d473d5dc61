#include "Application.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "Session.h"

#include <clocale>

namespace {
QPointer<QWidget> MainForm;
QString Title;
}  // namespace

QWidget* ApplicationMainForm() { return MainForm.data(); }

void SetApplicationMainForm(QWidget* form) { MainForm = form; }

QString ApplicationTitle() { return Title; }

void SetApplicationTitle(const QString& title) { Title = title; }

void KeepNumbersInCLocale() { std::setlocale(LC_NUMERIC, "C"); }

namespace {

// Captioned with the application's title, as the task bar shows it.
void ShowMessageBox(const QString& text, bool error) {
  const QString caption = Title.isEmpty() ? QString::fromStdString(AppTitle) : Title;
  QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon, caption, text,
                  QMessageBox::Ok, ApplicationMainForm());
  box.exec();
}

TMessageBoxShower& CurrentShower() {
  static TMessageBoxShower shower = ShowMessageBox;
  return shower;
}

}  // namespace

TMessageBoxShower SetMessageBoxShower(TMessageBoxShower shower) {
  TMessageBoxShower previous = CurrentShower();
  CurrentShower() = shower ? std::move(shower) : TMessageBoxShower(ShowMessageBox);
  return previous;
}

void ShowMessage(const QString& text) { CurrentShower()(text, false); }

void ShowApplicationException(const std::exception& error) { CurrentShower()(QString::fromUtf8(error.what()), true); }
