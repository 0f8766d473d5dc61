#pragma once
// The four window animations: a panel's colour, a slide, a shake and a fade.
// All share one duration and the quadratic ease-in; each cancels whatever the
// same widget was animating before.

#include <QColor>
#include <QtGlobal>

#include "AnimationEngine.h"

// Milliseconds every animation lasts.
extern quint16 AnimationDuration;

// Sets AnimationDuration to 300 ms; called once at program start.
void InitializeAnimationModule();

// Background colour of a panel, from its present colour; red, green and blue
// are eased apart, each held within 0..255.
void AnimateColor(QWidget* panel, const QColor& color, TAnonymNotifyEvent onComplete = {});

// vertical == 1: Top moves to position, Left stays; any other value: Left moves,
// Top stays. Width and height are those at the call.
void AnimateMove(QWidget* control, qint32 position, quint8 vertical, TAnonymNotifyEvent onComplete = {});

// Shakes a form twice by up to 5 px each way; it ends where it started.
void ShakeControl(QWidget* form);

// The form's alpha-blend value, 0 (invisible) to 255 (opaque).
void AnimateAlpha(QWidget* form, int alpha, TAnonymNotifyEvent onComplete = {});

// A panel's background colour as the animations read and write it.
QColor WidgetColor(const QWidget* widget);
void SetWidgetColor(QWidget* widget, const QColor& color);

// A window's alpha-blend value (0..255), kept exactly beside its opacity.
int AlphaBlendValue(const QWidget* form);
void SetAlphaBlendValue(QWidget* form, int alpha);
