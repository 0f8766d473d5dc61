#include "Resources.h"

#include <QFile>
#include <QImage>

// The pictures are compiled into this static library; naming their
// initialiser here makes the linker keep them in every program that loads one.
static void InitializeHelperResources() { Q_INIT_RESOURCE(helpers); }

namespace {

QString ResourcePath(const QString& name) { return QStringLiteral(":/rcdata/") + name; }

}  // namespace

std::unique_ptr<QIODevice> CreateResourceStream(const QString& name) {
  static const bool initialized = (InitializeHelperResources(), true);
  (void)initialized;
  auto stream = std::make_unique<QFile>(ResourcePath(name));
  if (name.isEmpty() || !stream->open(QIODevice::ReadOnly))
    throw EResNotFound("Resource " + name.toStdString() + " not found");
  return stream;
}

QPixmap LoadPngResource(const QString& name) {
  QImage image;
  {
    const std::unique_ptr<QIODevice> stream = CreateResourceStream(name);
    if (!image.load(stream.get(), "PNG"))
      throw EInvalidGraphic("Resource " + name.toStdString() + " is not a readable PNG picture");
  }
  return QPixmap::fromImage(image);
}
