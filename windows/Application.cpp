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

void ShowApplicationException(const std::exception& error) {
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(AppTitle), QString::fromUtf8(error.what()),
                  QMessageBox::Ok, ApplicationMainForm());
  box.exec();
}
