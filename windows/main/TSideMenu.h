#pragma once
// The side menu pnlMenu: a panel that slides in from the right edge of the
// page holder over the pages, with the buttons of the task modes.

#include "TRzPanel.h"

class QFrame;
class TPngSpeedButton;

class TSideMenu : public TRzPanel {
  Q_OBJECT
 public:
  static constexpr int kWidth = 320;
  static constexpr int kDesignHeight = 495;

  explicit TSideMenu(QWidget* parent = nullptr);

  TPngSpeedButton* btnMenuClose;
  QFrame* bdSeparator;
  TPngSpeedButton* btnStatistics;
  TPngSpeedButton* btnExport;
  TPngSpeedButton* btnHelp;
  TPngSpeedButton* btnAbout;
  TPngSpeedButton* btnUpdate;
  TPngSpeedButton* btnSetting;

 signals:
  // The pointer left the panel (pnlMenuMouseLeave).
  void MouseLeft();

 protected:
  // btnSetting keeps its distance from the lower edge.
  void resizeEvent(QResizeEvent* event) override;
  void leaveEvent(QEvent* event) override;
};
