/*
 * Builds the four widget animations on StartAnimation. Each one captures the widget's state at the
 * call and eases from it to the target, one step per animation tick. A window's alpha value is
 * kept as an exact integer in a dynamic property beside its opacity, so a fade can resume from the
 * value last set.
 */
#include "Animations.h"

#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <numbers>

quint16 AnimationDuration = 300;

// Puts the shared duration back to its starting value.
void InitializeAnimationModule() { AnimationDuration = 300; }

namespace {

// Holds the exact 0..255 alpha of a widget.
const char* const kAlphaBlendProperty = "AlphaBlendValue";

QEasingCurve QuadEaseIn() { return QEasingCurve(QEasingCurve::InQuad); }

int Interpolate(int from, int to, double progress) {
  // Rounds half away from zero. Example: 0 to 255 at progress 0.5 gives 127.5, which rounds to
  // 128. At 1.0 the result is exactly `to`.
  return static_cast<int>(std::lround(from + (to - from) * progress));
}

int Channel(int from, int to, double progress) { return std::clamp(Interpolate(from, to, progress), 0, 255); }

}  // namespace

QColor WidgetColor(const QWidget* widget) { return widget->palette().color(widget->backgroundRole()); }

void SetWidgetColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(widget->backgroundRole(), color);
  widget->setPalette(palette);
  // Without auto-fill, the palette colour would not be painted behind the widget.
  widget->setAutoFillBackground(true);
}

int AlphaBlendValue(const QWidget* form) {
  const QVariant stored = form->property(kAlphaBlendProperty);
  if (stored.isValid()) return stored.toInt();
  // Example: an opacity of 0.5 reads as 128.
  return static_cast<int>(std::lround(form->windowOpacity() * 255));
}

void SetAlphaBlendValue(QWidget* form, int alpha) {
  alpha = std::clamp(alpha, 0, 255);
  // The property is stored for any widget, but only a window's opacity changes.
  form->setProperty(kAlphaBlendProperty, alpha);
  // Qt keeps the opacity as an integer of 255ths, truncated; the half step
  // makes it hold exactly this value.
  if (form->isWindow()) form->setWindowOpacity(alpha >= 255 ? 1.0 : (alpha + 0.5) / 255.0);
}

void AnimateColor(QWidget* panel, const QColor& color, TAnonymNotifyEvent onComplete) {
  if (!panel) return;
  const QColor from = WidgetColor(panel);
  // The steps build colours from red, green and blue alone, so every colour they set is opaque.
  const QColor to = color.toRgb();
  StartAnimation(
      panel, AnimationDuration, QuadEaseIn(),
      [panel, from, to](double progress) {
        SetWidgetColor(panel, QColor(Channel(from.red(), to.red(), progress),
                                     Channel(from.green(), to.green(), progress),
                                     Channel(from.blue(), to.blue(), progress)));
      },
      std::move(onComplete));
}

void AnimateMove(QWidget* control, qint32 position, quint8 vertical, TAnonymNotifyEvent onComplete) {
  if (!control) return;
  const QPoint from = control->pos();
  const QSize size = control->size();
  // Only the value 1 selects a vertical move; every other value moves horizontally.
  const QPoint to = vertical == 1 ? QPoint(from.x(), position) : QPoint(position, from.y());
  StartAnimation(
      control, AnimationDuration, QuadEaseIn(),
      [control, from, to, size](double progress) {
        control->move(Interpolate(from.x(), to.x(), progress), Interpolate(from.y(), to.y(), progress));
        // Each step puts back the size the widget had at the call, should it have changed.
        if (control->size() != size) control->resize(size);
      },
      std::move(onComplete));
}

void ShakeControl(QWidget* form) {
  if (!form) return;
  constexpr int kTimes = 2;
  constexpr int kDiff = 5;
  const QPoint origin = form->pos();
  StartAnimation(
      form, AnimationDuration, QEasingCurve(QEasingCurve::Linear),
      [form, origin](double progress) {
        // The final step lands exactly on the origin.
        if (progress >= 1.0) {
          form->move(origin);
          return;
        }
        const double swing = std::sin(progress * kTimes * 2 * std::numbers::pi);
        // Two sine periods over the duration. Example: at progress 0.125 the swing is 1, so the
        // form moves 5 px right and 5 px down.
        const int offset = static_cast<int>(std::lround(kDiff * swing));
        form->move(origin.x() + offset, origin.y() + offset);
      },
      {});
}

void AnimateAlpha(QWidget* form, int alpha, TAnonymNotifyEvent onComplete) {
  if (!form) return;
  // Starts from the stored value when there is one, else from the opacity.
  const int from = AlphaBlendValue(form);
  const int to = std::clamp(alpha, 0, 255);
  StartAnimation(
      form, AnimationDuration, QuadEaseIn(),
      [form, from, to](double progress) { SetAlphaBlendValue(form, Interpolate(from, to, progress)); },
      std::move(onComplete));
}
