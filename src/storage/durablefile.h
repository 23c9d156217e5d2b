#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

namespace campionix {

// Where the bytes of a durable replacement go. Writes are buffered and every
// system write is checked; after the first failure every further write fails
// and `error()` keeps the first cause.
class FileSink {
  public:
    virtual ~FileSink() = default;
    virtual bool write(const char* data, qint64 size) = 0;
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    virtual bool failed() const = 0;
    virtual QString error() const = 0;
};

// The sink as a write-only, unbuffered QIODevice, for writers that take one
// (a failed write of the sink is a failed write of the device).
class SinkDevice final : public QIODevice {
  public:
    explicit SinkDevice(FileSink& sink);
    bool isSequential() const override { return true; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

  private:
    FileSink& m_sink;
};

// Replaces the file `path` as a whole and only once the disk has the new bytes:
// they are written to a temporary file in the same folder (one with no name
// until it is complete where the file system allows it), every write checked,
// the file synced (checked), renamed over `path`, then the folder synced.
// `produce` streams the content into the sink and returns false to give up
// (a cancel, or an error of its own: set `*error` before returning).
// On any failure before the rename the temporary file is removed, the old file
// is left byte for byte, false is returned and `*error` says what failed
// ("<path>: <cause>"). An existing file keeps its permissions.
bool replaceFileDurably(const QString& path, const std::function<bool(FileSink&)>& produce,
                        QString* error = nullptr);
bool replaceFileDurably(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Syncs a folder, so that a file created or renamed in it stays; a file system
// that cannot sync folders counts as synced. False with errno set on failure.
bool syncFolder(const QString& folder);

// The prefix of the named temporary files of a replacement (used only where a
// nameless one is not possible); start-up removes leftovers with it.
QString durableTempPrefix();
// Removes leftover temporary files of an interrupted replacement in `folder`.
void removeDurableLeftovers(const QString& folder);

} // namespace campionix
