#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace campionix {

class IniError : public std::runtime_error {
  public:
    explicit IniError(const QString& what);
};

// A settings file read and written the way the classic INI routines do:
// section and key names compared case-blind, "key=value" lines, CR LF line
// ends, Windows-1252 text. A missing file, section or key reads as `fallback`.
// A file that exists but cannot be read throws.
QString iniRead(const QString& path, const QString& section, const QString& key,
                const QString& fallback = {});

// Several keys of one section with one reading of the file, in the order asked.
QStringList iniRead(const QString& path, const QString& section, const QStringList& keys);

// Writes one key, keeping every other line of the file; creates the file and
// the section when missing. The file is replaced atomically (a temporary file
// in the same folder, then a rename), so a failed write leaves the old file
// whole. Throws on failure.
void iniWrite(const QString& path, const QString& section, const QString& key, const QString& value);

// Several keys of one section written in order, with one replacement of the file.
void iniWrite(const QString& path, const QString& section, const QList<QPair<QString, QString>>& values);

} // namespace campionix
