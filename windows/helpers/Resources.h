#pragma once
// Pictures and data built into the program (Qt resources under ":/rcdata/").

#include <QPixmap>
#include <QString>
#include <memory>
#include <stdexcept>

class QIODevice;

// A resource name that the program does not hold.
class EResNotFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Data that is not a readable picture.
class EInvalidGraphic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A read-only stream over the named resource; the caller owns it.
std::unique_ptr<QIODevice> CreateResourceStream(const QString& name);
// The PNG picture of that name: "sort_none", "sort_up", "sort_down", "menu_tr".
QPixmap LoadPngResource(const QString& name);
