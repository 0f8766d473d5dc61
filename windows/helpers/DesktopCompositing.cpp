#include "DesktopCompositing.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>

#include <string>

bool DesktopCanBlendWindows() {
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // Wayland always composites; offscreen and the others paint what they are given.
  if (!application || QGuiApplication::platformName() != QLatin1String("xcb")) return true;
  auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return true;
  // A compositing manager owns the selection _NET_WM_CM_S<screen>.
  const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
  const Atom selection = XInternAtom(display, name.c_str(), False);
  return selection != None && XGetSelectionOwner(display, selection) != None;
}
