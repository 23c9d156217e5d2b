#pragma once
// Reading and writing whole files in the tests (header only: the storage tests use it
// without the windows).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace campionix::test {

// The whole file, or `missing` (nothing by default) when it cannot be read.
inline QByteArray fileBytes(const QString& path, const QByteArray& missing = {}) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : missing;
}

// Writes the whole file, making its folder first; false when it cannot.
inline bool writeFileBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace campionix::test
