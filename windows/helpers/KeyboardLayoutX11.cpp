// The X11 part of the keyboard switch: lock the XKB group whose layout is the
// requested one. Other platforms (Wayland, offscreen) leave the keyboard alone.

#include <QGuiApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QtGui/qguiapplication_platform.h>

#include "KeyboardLayout.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XKBstr.h>

namespace {

QString AtomName(Display* display, Atom atom) {
  // Atom 0 (a group with no name) and a name the server does not return both give an empty string;
  // the server's buffer is freed once copied.
  if (atom == 0) return {};
  char* name = XGetAtomName(display, atom);
  if (!name) return {};
  QString text = QString::fromUtf8(name);
  XFree(name);
  return text;
}

// The layouts of the groups in group order, from a symbols name such as
// "pc+us+ru:2+inet(evdev)+group(alt_shift_toggle)"; empty where unknown.
QStringList LayoutsFromSymbols(const QString& symbols) {
  // A token is a two- or three-letter layout, an optional variant in parentheses and an optional
  // ":N". For the example, "pc" is skipped, "us" takes group 0, "ru:2" group 1, and "inet(evdev)"
  // and "group(...)" have too many letters to match, giving {"us","ru","",""}.
  static const QRegularExpression layoutToken(QStringLiteral("^([a-z]{2,3})(\\([^)]*\\))?(:(\\d))?$"));
  QStringList layouts(XkbNumKbdGroups);
  int nextGroup = 0;
  for (const QString& token : symbols.split(u'+', Qt::SkipEmptyParts)) {
    const QRegularExpressionMatch match = layoutToken.match(token);
    if (!match.hasMatch() || match.captured(1) == QLatin1String("pc")) continue;
    // ":N" counts from 1; without it a token takes the group after the last one placed. ":0" gives
    // -1 and is dropped by the range check.
    const int group = match.captured(4).isEmpty() ? nextGroup : match.captured(4).toInt() - 1;
    if (group < 0 || group >= XkbNumKbdGroups) continue;
    layouts[group] = match.captured(1);
    nextGroup = group + 1;
  }
  return layouts;
}

// The group names describe the layouts in words ("Russian", "English (US)").
bool GroupNameMatches(const QString& name, const QString& layout) {
  if (layout == QLatin1String("ru")) return name.startsWith(QLatin1String("Russian"));
  return name.startsWith(QLatin1String("English (US"));
}

// The group index holding the layout, or -1. The first pass trusts the symbols name but only for
// groups that have a name; the second falls back to the group names in words.
int FindGroup(Display* display, const QString& layout) {
  // The description is freed below on every path once it was fetched.
  XkbDescPtr keyboard = XkbGetKeyboard(display, XkbAllComponentsMask, XkbUseCoreKbd);
  if (!keyboard) return -1;
  int found = -1;
  if (XkbGetNames(display, XkbSymbolsNameMask | XkbGroupNamesMask, keyboard) == Success && keyboard->names) {
    QStringList groupNames;
    for (int group = 0; group < XkbNumKbdGroups; ++group)
      groupNames << AtomName(display, keyboard->names->groups[group]);
    const QStringList layouts = LayoutsFromSymbols(AtomName(display, keyboard->names->symbols));
    for (int group = 0; group < XkbNumKbdGroups && found < 0; ++group)
      if (!groupNames[group].isEmpty() && layouts[group] == layout) found = group;
    for (int group = 0; group < XkbNumKbdGroups && found < 0; ++group)
      if (GroupNameMatches(groupNames[group], layout)) found = group;
  }
  XkbFreeKeyboard(keyboard, XkbAllComponentsMask, True);
  return found;
}

}  // namespace

bool ActivateKeyboardLayout(quint32 languageId) {
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // No GUI application or a platform other than xcb: the keyboard is left as it is.
  if (!application || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return false;

  // Every identifier other than 1049 asks for "us", as every other identifier is labelled "EN".
  const QString layout = languageId == LANG_RUSSIAN_ID ? QStringLiteral("ru") : QStringLiteral("us");
  const int group = FindGroup(display, layout);
  if (group < 0) return false;
  // The group is locked, so it stays active after the keys are released.
  if (!XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(group))) return false;
  // Sends the buffered lock request to the server now instead of leaving it in Xlib's output
  // buffer.
  XFlush(display);
  return true;
}
