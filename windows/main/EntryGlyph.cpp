#include "EntryGlyph.h"

// The resources of a static library are registered by hand: nothing refers to
// their initialiser, so the linker would drop it.
static void InitEntryResources() { Q_INIT_RESOURCE(entry); }

QString EntryGlyph(const QString& name) {
  static const bool registered = (InitEntryResources(), true);
  (void)registered;
  return QStringLiteral(":/entry/") + name + QStringLiteral(".png");
}
