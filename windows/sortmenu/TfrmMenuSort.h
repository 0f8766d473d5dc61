#pragma once
// The sort popup: a grey panel of four grouped buttons under a small grey
// pointer, in a borderless top-most window that exists for the whole run and
// is shown and hidden by fading. Faded out to alpha 0 it stays on the screen,
// fully transparent, and lets the pointer through to the window below.

#include <QWidget>
#include <array>

class QLabel;
class TPngSpeedButton;
class TRzPanel;

class TfrmMenuSort : public QWidget {
  Q_OBJECT
 public:
  // Placed at the centre of the application's main window (of the primary
  // screen without one); shown at once with alpha 0. Sets frmMenuSort.
  explicit TfrmMenuSort(QWidget* parent = nullptr);
  ~TfrmMenuSort() override;

  // Everything but the transparent 4-pixel border: the pointer strip and the panel.
  QWidget* ClientArea;
  QLabel* imgBG;
  TRzPanel* pnlHolder;
  TPngSpeedButton* btnOrderByNumber;
  TPngSpeedButton* btnOrderByDrug;
  TPngSpeedButton* btnOrderByMnfPrice;
  TPngSpeedButton* btnOrderByRekvDate;

  // The button whose Tag is the key (0..3); nullptr for any other key.
  TPngSpeedButton* SortButton(int key) const;
  const std::array<TPngSpeedButton*, 4>& SortButtons() const { return fButtons; }

  // Alpha 0: nothing of the popup is seen and the pointer passes through it.
  bool IsFadedOut() const;

  void btnOrderByClick(TPngSpeedButton* sender);
  void pnlHolderMouseLeave();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FollowAlpha();

  std::array<TPngSpeedButton*, 4> fButtons{};
};

// The popup of the running program; nullptr while none exists.
extern TfrmMenuSort* frmMenuSort;

// Puts the pointer picture "menu_tr" into the popup's strip.
void LoadSortMenuBackground(TfrmMenuSort& form);
