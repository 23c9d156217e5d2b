/*
 * Supplies the logo picture: a drawn fallback of fixed size, a reader that falls back to it, and a
 * writer that encodes to BMP in memory before replacing the file.
 */
#include "ui/logofile.h"

#include "storage/durablefile.h"
#include "ui/widgets.h"

#include <QBuffer>
#include <QPainter>

#include <stdexcept>

namespace campionix {

QImage defaultLogo() {
    // The fallback is filled white before the art is drawn, so the result is opaque whatever the
    // art leaves blank.
    QImage img(298, 186, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    Art::render(p, QStringLiteral("logo_default"), QRectF(0, 0, 298, 186));
    return img;
}

QImage readLogo(const QString& path) {
    QImage img(path);
    // An unreadable or missing file gives the fallback, so readLogo never returns a null image.
    if (img.isNull()) return defaultLogo();
    return img;
}

void writeLogo(const QString& path, const QImage& picture) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded in memory first, so the file is touched only once the encoding has
    // succeeded. Both failures surface as std::runtime_error.
    if (!picture.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP"))
        throw std::runtime_error("the picture cannot be written as BMP");
    QString error;
    if (!replaceFileDurably(path, data, &error)) throw std::runtime_error(error.toStdString());
}

} // namespace campionix
