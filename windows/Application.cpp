/*
 * Keeps the process-wide application state: the main form, the title, the installed Qt translator,
 * and the function that every plain or error message box goes through. ShowMessage and
 * ShowApplicationException only call the current shower, so replacing it redirects both.
 */
#include "Application.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QTranslator>
#include <QWidget>

#include "Session.h"

#include <clocale>
#include <memory>

namespace {
// QPointer becomes null when the form is deleted, so ApplicationMainForm returns null rather than
// a dangling pointer.
QPointer<QWidget> MainForm;
QString Title;
}  // namespace

QWidget* ApplicationMainForm() { return MainForm.data(); }

void SetApplicationMainForm(QWidget* form) { MainForm = form; }

QString ApplicationTitle() { return Title; }

void SetApplicationTitle(const QString& title) { Title = title; }

void KeepNumbersInCLocale() { std::setlocale(LC_NUMERIC, "C"); }

bool InstallQtTranslations(const QString& folder) {
  // Owned by the application object, so that a later application object in
  // the same process starts without it.
  static QPointer<QTranslator> installed;
  // The unique_ptr deletes the translator if loading fails; release passes it to the application
  // object only on success.
  auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
  const QString path = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  // qtbase holds the texts of the widgets and dialogs.
  if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                        path))
    return false;
  // The old translator is removed from the application before it is deleted. The QPointer reads
  // null if the application object already deleted it.
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
  }
  QCoreApplication::installTranslator(translator.get());
  installed = translator.release();
  return true;
}

namespace {

// Captioned with the application's title, as the task bar shows it.
void ShowMessageBox(const QString& text, bool error) {
  // Until SetApplicationTitle is called, the fixed AppTitle captions the box.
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
  // An empty shower restores the default box, so a null function is never stored.
  CurrentShower() = shower ? std::move(shower) : TMessageBoxShower(ShowMessageBox);
  return previous;
}

void ShowMessage(const QString& text) { CurrentShower()(text, false); }

void ShowApplicationException(const std::exception& error) { CurrentShower()(QString::fromUtf8(error.what()), true); }
