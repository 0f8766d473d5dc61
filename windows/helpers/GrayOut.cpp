#include "GrayOut.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "Animations.h"
#include "DesktopCompositing.h"

std::unique_ptr<TGrayOutList> GrayOutForms;

namespace {

constexpr int kGrayOutAlpha = 64;

// Bumped whenever the list is replaced, so that ShowGrayOut notices when the
// events it lets run switched the dimming off (or off and on) meanwhile.
unsigned GrayOutGeneration = 0;

// At application end the overlays go with the windowing system; deleting them
// after the application object is gone is not safe, so they are let go.
void ReleaseGrayOutAtExit() {
  if (!GrayOutForms) return;
  for (auto& form : *GrayOutForms) (void)form.release();
  GrayOutForms.reset();
}

std::unique_ptr<QWidget> CreateOverlay(QScreen* screen) {
  auto form = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint |
                                                     Qt::WindowDoesNotAcceptFocus |
                                                     Qt::WindowTransparentForInput);
  form->setObjectName(QStringLiteral("GrayOut"));
  form->setAttribute(Qt::WA_ShowWithoutActivating);
  // An overlay left on screen must not keep the program running once its
  // last real window has closed.
  form->setAttribute(Qt::WA_QuitOnClose, false);
  form->setEnabled(false);
  if (DesktopCanBlendWindows()) {
    SetWidgetColor(form.get(), Qt::black);
    SetAlphaBlendValue(form.get(), kGrayOutAlpha);
  } else {
    // Without a compositor a translucent window is drawn opaque and would
    // black the screen out; an opaque picture of the screen as it is, dimmed
    // by the same black, looks the same.
    QPixmap picture = screen->grabWindow(0);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(0, 0, 0, kGrayOutAlpha));
    painter.end();
    QPalette palette = form->palette();
    palette.setBrush(QPalette::Window, QBrush(picture));
    form->setPalette(palette);
    form->setAutoFillBackground(true);
  }
  form->setScreen(screen);
  form->setGeometry(screen->geometry());
  return form;
}

}  // namespace

void InitializeGrayOut() { GrayOutForms.reset(); }

void ShowGrayOut() {
  if (GrayOutForms) return;
  static const bool exitHookAdded = [] {
    qAddPostRoutine(ReleaseGrayOutAtExit);
    return true;
  }();
  (void)exitHookAdded;

  GrayOutForms = std::make_unique<TGrayOutList>();
  const unsigned generation = ++GrayOutGeneration;
  for (QScreen* screen : QGuiApplication::screens()) {
    GrayOutForms->push_back(CreateOverlay(screen));
    QWidget* overlay = GrayOutForms->back().get();
    overlay->show();
    overlay->raise();
    // Each overlay is painted before the next one is made. Keys and clicks
    // wait: the window below is not blocked yet, and a key that reached it
    // now would act there while its question is opening.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!GrayOutForms || GrayOutGeneration != generation) return;
  }
}

void HideGrayOut() {
  if (!GrayOutForms) return;
  std::unique_ptr<TGrayOutList> former = std::move(GrayOutForms);
  ++GrayOutGeneration;
  former.reset();
}
