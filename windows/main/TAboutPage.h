#pragma once
// The about sheet "О программе": the maker's logo, address and contacts, the
// program's title line, and the developer to write to.

#include <QWidget>

class QLabel;
class TRzPanel;
class TRzURLLabel;

class TAboutPage : public QWidget {
  Q_OBJECT
 public:
  explicit TAboutPage(QWidget* parent = nullptr);

  TRzPanel* Panel4;
  QLabel* imgVELT;
  QLabel* Label2;
  TRzURLLabel* RzURLLabel1;
  // The window's title line (program title, version, reporting period).
  QLabel* lblPO;
  TRzPanel* Panel5;
  QLabel* RzLabel1;
  TRzURLLabel* lbl1;
  QLabel* RzLabel2;

 protected:
  // The address block keeps its distance from the right edge.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMakerPanel();
  void BuildDeveloperPanel();
  void PlaceAddress();
};
