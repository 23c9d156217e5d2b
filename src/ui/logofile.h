#pragma once

#include <QImage>
#include <QString>

namespace campionix {

// The built-in picture used when Logo.bmp is missing or unreadable (298 x 186).
QImage defaultLogo();

// Logo.bmp of the program folder, or the built-in picture.
QImage readLogo(const QString& path);

// Writes the picture as a BMP at its own size, replacing the file atomically; throws on failure.
void writeLogo(const QString& path, const QImage& picture);

} // namespace campionix
