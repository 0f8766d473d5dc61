#pragma once
// The glyphs of the entry pages and the pick-list (":/entry/<name>.png").

#include <QString>

QString EntryGlyph(const QString& name);
