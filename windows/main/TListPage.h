#pragma once
// The list sheet "Список": the button page at the top, the record grid
// below it, the search panel resting just below the grid's lower edge, and
// the organisation panel that is never shown.

#include <QWidget>

class QLabel;
class QStackedWidget;
class TDrawGrid;
class TPngSpeedButton;
class TRzEdit;
class TRzPanel;

class TListPage : public QWidget {
  Q_OBJECT
 public:
  explicit TListPage(QWidget* parent = nullptr);

  // The button page; only tsClient is ever shown.
  QStackedWidget* pcButtons;
  QWidget* tsClient;
  TPngSpeedButton* btnAdd;
  TPngSpeedButton* btnEdit;
  TPngSpeedButton* btnDel;
  TPngSpeedButton* btnSort;
  TPngSpeedButton* btnMenu;
  QWidget* tsAdmin;
  TPngSpeedButton* btnInfoAdmin;
  TPngSpeedButton* btnSortAdmin;
  TPngSpeedButton* btnMenuAdmin;
  QWidget* tsAuditor;
  TPngSpeedButton* btnAuditorMenu;

  TDrawGrid* dgList;

  TRzPanel* pnlSearch;
  QLabel* lblSearch;
  TRzEdit* edtSearch;

  TRzPanel* pnlMO;
  TRzEdit* edtMO;
  TPngSpeedButton* btnClear;
  TPngSpeedButton* PngSpeedButton1;

 protected:
  // The search panel keeps its distance from the right and lower edges.
  void resizeEvent(QResizeEvent* event) override;
  // The menu buttons stay anchored to the right edge of their sheet.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildButtonPage();
  void BuildSearchPanel();
  void BuildOrganisationPanel();
};
