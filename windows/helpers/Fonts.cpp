/*
 * These calls let the font families the windows ask for resolve on Linux. Tahoma files found in
 * the listed folders are loaded into the application's font database. Families that are still
 * missing are mapped to installed ones through Qt's substitution table.
 */
#include "Fonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

namespace {

// Debian's Wine fonts are not announced to fontconfig, so the program loads them itself.
const char* const kTahomaFolders[] = {"/usr/share/wine/fonts", "/usr/share/fonts/truetype/wine"};

}  // namespace

void RegisterApplicationFonts() {
  // The flag makes later calls return at once, so font files are never added twice.
  static bool registered = false;
  if (registered) return;
  registered = true;

  for (const char* folder : kTahomaFolders) {
    const QDir dir(QString::fromLatin1(folder));
    // A missing folder simply lists nothing; the pattern matches files such as tahoma.ttf and
    // tahomabd.ttf.
    for (const QString& file : dir.entryList({QStringLiteral("tahoma*.ttf")}, QDir::Files))
      QFontDatabase::addApplicationFont(dir.absoluteFilePath(file));
  }
  // Tahoma is substituted only when no Tahoma file was loaded.
  if (!QFontDatabase::families().contains(QStringLiteral("Tahoma")))
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
  QFont::insertSubstitution(QStringLiteral("Myriad Pro"), QStringLiteral("PT Sans"));
  QFont::insertSubstitution(QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"));
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"));
}
