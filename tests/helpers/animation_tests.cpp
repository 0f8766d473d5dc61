/*
 * Tests for the animation helpers (colour, move, shake, alpha) and for the grey-out overlays, all
 * run under the shared Qt test application. Each animation test starts an animation, then waits
 * with QTRY until a CompletionProbe has counted a call or IsAnimating turns false, and only then
 * checks the end state. LetAnotherAnimationRun is waited on afterwards to catch any late step or
 * second completion. The GrayOut tests share the global GrayOutForms, so each ShowGrayOut is
 * paired with a HideGrayOut, and the last test relies on the earlier ones having left no overlay.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include "Animations.h"
#include "DesktopCompositing.h"
#include "GrayOut.h"
#include "QtTestApplication.h"
#include "TRzPanel.h"

// Registered during static initialisation, before main runs, so every test below has the Qt
// application it provides.
static auto* const qtEnvironment = AddQtTestApplication();

namespace {

// Counts the calls of a completion and remembers the object it was given.
struct CompletionProbe {
  int Calls = 0;
  QWidget* Sender = nullptr;
  // The callback captures this, so the probe must outlive every animation it is given; each test
  // keeps it on the stack past its waits.
  TAnonymNotifyEvent Action() {
    return [this](QWidget* sender) {
      ++Calls;
      Sender = sender;
    };
  }
};

// A second animation started after the one under test ends after it too, so
// waiting for it lets any late step or completion of the first show up.
void LetAnotherAnimationRun() {
  QWidget other;
  CompletionProbe done;
  // `other` is never shown: the alpha animation runs and completes on a hidden widget as well.
  AnimateAlpha(&other, 0, done.Action());
  // Two seconds leaves ample margin over the 300 ms duration checked below.
  QTRY_COMPARE_WITH_TIMEOUT(done.Calls, 1, 2000);
}

TEST(Animations, DurationAndEaseOfEveryAnimation) {
  InitializeAnimationModule();
  EXPECT_EQ(AnimationDuration, 300);
  TRzPanel panel;
  AnimateColor(&panel, Qt::red);
  // The animation is found as a child of the panel, which is where AnimateColor parents it.
  auto* animation = panel.findChild<QVariantAnimation*>();
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->duration(), 300);
  EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::InQuad);
  EXPECT_TRUE(IsAnimating(&panel));
  // Waiting for the end keeps this animation from still running when the next test starts.
  QTRY_VERIFY(!IsAnimating(&panel));
}

TEST(Animations, ColorReachesTargetAndCompletesOnce) {
  TRzPanel panel;
  panel.SetColor(QColor(10, 200, 30));
  CompletionProbe done;
  AnimateColor(&panel, QColor(250, 20, 130), done.Action());
  // A completion can only come later, from the event loop, never from inside AnimateColor itself.
  EXPECT_EQ(done.Calls, 0) << "the animation returns at once";
  QTRY_COMPARE(done.Calls, 1);
  EXPECT_EQ(done.Sender, &panel);
  EXPECT_EQ(panel.Color(), QColor(250, 20, 130));
  LetAnotherAnimationRun();
  EXPECT_EQ(done.Calls, 1);
}

TEST(Animations, SecondColorCancelsFirstWithoutItsCompletion) {
  TRzPanel panel;
  panel.SetColor(QColor(0, 0, 0));
  CompletionProbe first;
  CompletionProbe second;
  AnimateColor(&panel, QColor(255, 255, 255), first.Action());
  // Waits for at least one step away from black, so that the second call really interrupts a
  // running animation.
  QTRY_VERIFY(panel.Color() != QColor(0, 0, 0));
  const QColor reached = panel.Color();
  ASSERT_NE(reached, QColor(255, 255, 255)) << "the first animation must still be running";

  AnimateColor(&panel, QColor(0, 0, 255), second.Action());
  // The second animation takes the colour it finds as its start and does not jump back to black.
  EXPECT_EQ(panel.Color(), reached) << "the second animation starts from the present colour";
  QTRY_COMPARE(second.Calls, 1);
  EXPECT_EQ(panel.Color(), QColor(0, 0, 255));
  LetAnotherAnimationRun();
  // The interrupted animation's completion never fires, not even late.
  EXPECT_EQ(first.Calls, 0);
  EXPECT_EQ(second.Calls, 1);
}

TEST(Animations, ColorChannelsAreEasedApart) {
  TRzPanel panel;
  panel.SetColor(QColor(0, 255, 100));
  // Red goes 0→255 while green goes 255→0 on the same curve, so at eased fraction 0.4 red is 102
  // and green 153, summing to 255; rounding allows an error of 1.
  AnimateColor(&panel, QColor(255, 0, 100));
  // Red rises while green falls; blue, already at its target, stays.
  QTRY_VERIFY(panel.Color().red() > 0 && panel.Color().red() < 255);
  const QColor midway = panel.Color();
  EXPECT_NEAR(midway.red() + midway.green(), 255, 1);
  EXPECT_EQ(midway.blue(), 100);
  QTRY_VERIFY(!IsAnimating(&panel));
}

TEST(Animations, MoveChangesOnlyTheAxisOfTheFlag) {
  struct Case {
    quint8 Vertical;
    QRect Expected;
  };
  // Flag 1 moves only y (10,20 becomes 10,77); 0 and 2 both move only x (becomes 77,20). The size
  // stays 100×50 in every case.
  const Case cases[] = {{1, QRect(10, 77, 100, 50)}, {0, QRect(77, 20, 100, 50)}, {2, QRect(77, 20, 100, 50)}};
  for (const auto& c : cases) {
    QWidget parent;
    parent.resize(400, 300);
    auto* panel = new QWidget(&parent);
    panel->setGeometry(10, 20, 100, 50);
    CompletionProbe done;
    AnimateMove(panel, 77, c.Vertical, done.Action());
    QTRY_COMPARE(done.Calls, 1);
    EXPECT_EQ(panel->geometry(), c.Expected) << "flag " << int(c.Vertical);
  }
}

TEST(Animations, MoveOfAWindow) {
  QWidget form(nullptr, Qt::FramelessWindowHint);
  form.setGeometry(100, 100, 200, 100);
  form.show();
  CompletionProbe done;
  // A top-level window moves in the same way: only its y changes, to 160.
  AnimateMove(&form, 160, 1, done.Action());
  QTRY_COMPARE(done.Calls, 1);
  EXPECT_EQ(form.pos(), QPoint(100, 160));
  EXPECT_EQ(form.size(), QSize(200, 100));
}

// Records every position a widget is moved to.
class MoveRecorder : public QObject {
 public:
  explicit MoveRecorder(QWidget* widget) { widget->installEventFilter(this); }
  std::vector<QPoint> Positions;

 protected:
  // Records the position at every Move event; returning false lets the event go on to the widget.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Move) Positions.push_back(static_cast<QWidget*>(watched)->pos());
    return false;
  }
};

TEST(Animations, ShakeEndsWhereItStarted) {
  QWidget form(nullptr, Qt::FramelessWindowHint);
  form.setGeometry(300, 200, 200, 100);
  form.show();
  const QPoint origin = form.pos();
  MoveRecorder recorder(&form);
  // The shake must stay within 5 px of the origin on both axes, move horizontally at least once,
  // and end exactly where it started.
  ShakeControl(&form);
  QTRY_VERIFY(!IsAnimating(&form));
  ASSERT_FALSE(recorder.Positions.empty()) << "the form never moved";
  int farthest = 0;
  for (const QPoint& position : recorder.Positions) {
    EXPECT_LE(std::abs(position.x() - origin.x()), 5);
    EXPECT_LE(std::abs(position.y() - origin.y()), 5);
    farthest = std::max(farthest, std::abs(position.x() - origin.x()));
  }
  EXPECT_GT(farthest, 0);
  EXPECT_EQ(form.pos(), origin);
}

TEST(Animations, AlphaFadesAndCompletionMayStartTheNext) {
  QWidget form;
  SetAlphaBlendValue(&form, 0);
  CompletionProbe fadedIn;
  CompletionProbe fadedOut;
  AnimateAlpha(&form, 255, [&](QWidget* sender) {
    fadedIn.Action()(sender);
    // A completion that starts the next animation of the same object.
    AnimateAlpha(sender, 64, fadedOut.Action());
  });
  QTRY_COMPARE(fadedIn.Calls, 1);
  QTRY_COMPARE(fadedOut.Calls, 1);
  EXPECT_EQ(AlphaBlendValue(&form), 64);
  // windowOpacity holds the same value as a fraction: 64/255.
  EXPECT_EQ(qRound(form.windowOpacity() * 255), 64);
  LetAnotherAnimationRun();
  EXPECT_EQ(fadedIn.Calls, 1);
  EXPECT_EQ(fadedOut.Calls, 1);
}

TEST(Animations, AlphaValueIsHeldExactly) {
  QWidget form;
  for (int alpha = 0; alpha <= 255; ++alpha) {
    SetAlphaBlendValue(&form, alpha);
    ASSERT_EQ(AlphaBlendValue(&form), alpha);
    // Opacity is stored as alpha/255 in a double; adding 1e-9 before truncating keeps a product
    // that lands a hair below the whole number from truncating to one less.
    ASSERT_EQ(static_cast<int>(form.windowOpacity() * 255 + 1e-9), alpha);
  }
}

TEST(Animations, DestroyedTargetEndsItsAnimationSilently) {
  auto* panel = new TRzPanel;
  CompletionProbe done;
  AnimateColor(panel, Qt::blue, done.Action());
  ASSERT_TRUE(IsAnimating(panel));
  delete panel;
  // Only the address of the deleted panel is passed here; the animation must already have been
  // dropped, and its completion is never called.
  EXPECT_FALSE(IsAnimating(panel));
  LetAnotherAnimationRun();
  EXPECT_EQ(done.Calls, 0);
}

// Searches the top-level widgets by object name, independently of GrayOutForms, so overlays left
// behind still show up after the list has been cleared.
std::vector<QWidget*> Overlays() {
  std::vector<QWidget*> found;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == "GrayOut") found.push_back(widget);
  return found;
}

TEST(GrayOut, OneOverlayPerScreenOverItsWholeArea) {
  // Something light on the screen, to see it dimmed behind the overlay.
  QWidget lit(nullptr, Qt::FramelessWindowHint);
  QPalette palette = lit.palette();
  palette.setColor(QPalette::Window, Qt::white);
  lit.setPalette(palette);
  lit.setAutoFillBackground(true);
  lit.setGeometry(QGuiApplication::primaryScreen()->geometry().topLeft().x() + 40,
                  QGuiApplication::primaryScreen()->geometry().topLeft().y() + 40, 100, 100);
  lit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lit));

  InitializeGrayOut();
  ShowGrayOut();
  ASSERT_TRUE(GrayOutForms);
  const auto screens = QGuiApplication::screens();
  // One overlay per screen, in the same order as QGuiApplication::screens().
  ASSERT_EQ(GrayOutForms->size(), static_cast<size_t>(screens.size()));
  for (size_t i = 0; i < GrayOutForms->size(); ++i) {
    QWidget* overlay = (*GrayOutForms)[i].get();
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), screens[i]->geometry());
    // Disabled, transparent for input and not stay-on-top: the overlay only dims and never takes
    // clicks.
    EXPECT_FALSE(overlay->isEnabled());
    EXPECT_TRUE(overlay->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_FALSE(overlay->windowFlags() & Qt::WindowStaysOnTopHint);
    // Two ways of dimming: with a compositor, a black window at alpha 64; without one, an opaque
    // window whose background is a darkened picture of the screen.
    if (DesktopCanBlendWindows()) {
      EXPECT_EQ(AlphaBlendValue(overlay), 64);
      EXPECT_EQ(overlay->palette().color(overlay->backgroundRole()), QColor(Qt::black));
    } else {
      // Without a compositor: opaque, showing the screen darkened by the same black.
      EXPECT_EQ(overlay->windowOpacity(), 1.0);
      const QImage picture = overlay->palette().brush(QPalette::Window).textureImage();
      ASSERT_FALSE(picture.isNull());
      if (screens[i] == lit.screen()) {
        const qreal ratio = picture.devicePixelRatio();
        // Maps from screen coordinates to picture pixels. lit's centre is at (89,89) on a screen
        // whose origin is (0,0); with a ratio of 2 the spot is (178,178). The white there darkened
        // by 64 reads as grey 191.
        const QPoint spot = (lit.geometry().center() - screens[i]->geometry().topLeft()) * ratio;
        EXPECT_NEAR(qGray(picture.pixel(spot)), 255 - 64, 1);
      }
    }
  }
  HideGrayOut();
}

TEST(GrayOut, OverlaysDoNotKeepTheProgramRunning) {
  auto* window = new QWidget;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  ShowGrayOut();
  bool stillRunning = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  // Fires only if exec() is still running after 5 s, then quits the loop so the test cannot hang.
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    stillRunning = true;
    QApplication::quit();
  });
  watchdog.start(5000);
  // Closing the only real window has to end exec(), with the visible overlays not counting as
  // windows that keep it running.
  QTimer::singleShot(0, window, &QWidget::close);
  QApplication::exec();
  EXPECT_FALSE(stillRunning) << "closing the last window did not end the message loop";
  HideGrayOut();
}

TEST(GrayOut, ShowTwiceThenHideOnceLeavesNoOverlay) {
  ShowGrayOut();
  const size_t first = Overlays().size();
  ShowGrayOut();
  // A second ShowGrayOut adds no overlays.
  EXPECT_EQ(Overlays().size(), first) << "a second dimming adds nothing";
  HideGrayOut();
  // One HideGrayOut removes every overlay and resets GrayOutForms.
  EXPECT_FALSE(GrayOutForms);
  EXPECT_TRUE(Overlays().empty());
}

TEST(GrayOut, HideWithoutShowDoesNothing) {
  // Depends on the earlier tests having hidden everything they showed.
  ASSERT_FALSE(GrayOutForms);
  HideGrayOut();
  EXPECT_FALSE(GrayOutForms);
  EXPECT_TRUE(Overlays().empty());
}

}  // namespace
