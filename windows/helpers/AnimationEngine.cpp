#include "AnimationEngine.h"

#include <QHash>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace {

// The one running animation of each object. The animation is a child of its
// target, so it dies with it and the entry then holds a null pointer.
QHash<const QObject*, QPointer<QVariantAnimation>>& RunningAnimations() {
  static QHash<const QObject*, QPointer<QVariantAnimation>> running;
  return running;
}

}  // namespace

void CancelAnimations(QObject* target) {
  auto& running = RunningAnimations();
  auto it = running.find(target);
  if (it == running.end()) return;
  QPointer<QVariantAnimation> animation = it.value();
  running.erase(it);
  if (!animation) return;
  // No signal of a cancelled animation may reach its step or completion again.
  animation->disconnect();
  animation->stop();
  // Deferred: the cancel may come from inside a step or completion of the same
  // animation.
  animation->deleteLater();
}

bool IsAnimating(const QObject* target) {
  const auto& running = RunningAnimations();
  auto it = running.constFind(target);
  return it != running.constEnd() && !it.value().isNull();
}

void StartAnimation(QWidget* target, int durationMs, const QEasingCurve& ease, TAnimationStep step,
                    TAnonymNotifyEvent onComplete) {
  if (!target) return;
  CancelAnimations(target);
  if (durationMs <= 0) {
    step(1.0);
    if (onComplete) onComplete(target);
    return;
  }

  auto* animation = new QVariantAnimation(target);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setDuration(durationMs);
  animation->setEasingCurve(ease);
  RunningAnimations().insert(target, animation);

  QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                   [step](const QVariant& value) { step(value.toDouble()); });
  QPointer<QWidget> guardedTarget(target);
  QObject::connect(animation, &QAbstractAnimation::finished, animation,
                   [animation, guardedTarget, step, onComplete] {
                     // The end values exactly, whatever the last timer step gave.
                     step(1.0);
                     auto& running = RunningAnimations();
                     auto it = running.find(guardedTarget.data());
                     if (it != running.end() && it.value() == animation) running.erase(it);
                     animation->disconnect();
                     animation->deleteLater();
                     // Removed from the registry first: the completion may start
                     // the next animation of the same object.
                     if (onComplete && guardedTarget) onComplete(guardedTarget.data());
                   });
  animation->start();
}
