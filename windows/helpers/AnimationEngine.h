#pragma once
// The animation engine behind the window animations: one running animation per
// object, quadratic ease-in by default, stepped by Qt's animation timer on the
// main thread. Starting a new animation on an object cancels the one running
// there: it stops where it stands and its completion is never called.

#include <QEasingCurve>
#include <functional>

class QObject;
class QWidget;

// Called once with the animated widget after the final value is set.
using TAnonymNotifyEvent = std::function<void(QWidget* sender)>;

// One step of an animation; progress is the eased fraction, exactly 1.0 at the end.
using TAnimationStep = std::function<void(double progress)>;

// Cancels the target's running animation and starts a new one. The step runs
// with 1.0 before onComplete; a zero duration applies the end value at once.
void StartAnimation(QWidget* target, int durationMs, const QEasingCurve& ease, TAnimationStep step,
                    TAnonymNotifyEvent onComplete);

// Stops the target's running animation where it stands, without its completion.
void CancelAnimations(QObject* target);

bool IsAnimating(const QObject* target);
