/*
 * Carries out the shared card commands against the archive file. Each command builds a
 * TArchivioSchede on path(), reads a record into the `show` callback, writes the position into the
 * label, then closes the archive. An ArchiveError raised inside is turned into a message box by
 * run() or by the catch in next(), and an ELOOP error becomes a refused-link warning. store()
 * hands the check, question, history entry and write to ArchiveIndex::store; showVersion()
 * remembers what it put on screen so that a later store can tell whether it was saved unchanged.
 */
#include "ui/cardarchive.h"

#include "core/archiveindex.h"
#include "core/cardhistory.h"
#include "storage/archivio.h"
#include "storage/codepage.h"
#include "storage/history.h"
#include "storage/posixfile.h"
#include "storage/record.h"
#include "ui/appcontext.h"
#include "ui/recordmapping.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <cerrno>

namespace campionix {

namespace {

// Any kind other than Warning, Information or Plain gets the error box.
void showMessage(QWidget* parent, MsgKind kind, const QString& text) {
    switch (kind) {
    case MsgKind::Warning:
        Messages::warning(parent, text);
        break;
    case MsgKind::Information:
        Messages::info(parent, text);
        break;
    case MsgKind::Plain:
        Messages::plain(parent, text);
        break;
    default:
        Messages::error(parent, text);
        break;
    }
}

// The card windows' access message, or the warning that names a symbolic link refused in its place.
void showFailure(QWidget* parent, MsgKind kind, const ArchiveError& e) {
    // An ELOOP error names the link that linkOnTheWay finds on the path, or the path itself in
    // native separators when it finds none; every other error gets the generic access message.
    if (e.code() == ELOOP) {
        const QString link = Posix::linkOnTheWay(e.path());
        Messages::warning(parent,
                          linkRefusalMessage(link.isEmpty() ? QDir::toNativeSeparators(e.path()) : link));
        return;
    }
    showMessage(parent, kind, archiveAccessMessage());
}

} // namespace

CardArchive::CardArchive(QWidget* window, const RecordLayout& layout, const QString& fileName,
                         QLabel* position)
    : m_window(window), m_layout(layout), m_fileName(fileName), m_position(position) {
    // The default callbacks map between the record and this window's controls; a window can
    // replace either one after construction.
    show = [this](const Record& r) { showRecord(m_window, r); };
    collect = [this](Record& r) { collectRecord(m_window, r); };
}

QString CardArchive::path() const {
    return pathOf ? pathOf() : app().path(m_fileName);
}

QString CardArchive::emptyArchiveMessage() {
    return QStringLiteral("L'archivio non contiene nessuna scheda.");
}

// Only ArchiveError is caught; any other exception leaves the command.
template <typename Fn> void CardArchive::run(MsgKind failure, Fn&& fn) {
    try {
        fn();
    } catch (const ArchiveError& e) {
        showFailure(m_window, failure, e);
    }
}

// After reading index i, the label shows archive.position(), which next() and previous() read as
// i+1: next() reads index p and previous() reads index p-2.
void CardArchive::showAt(TArchivioSchede& archive, qint64 index) {
    Record record(m_layout);
    archive.seek(index);
    archive.readNext(record);
    show(record);
    m_position->setText(QString::number(archive.position()));
}

void CardArchive::first() {
    run(failureKind, [&] {
        TArchivioSchede archive(path(), m_layout.size);
        if (archive.count() == 0) {
            archive.close();
            Messages::info(m_window, emptyArchiveMessage());
            return;
        }
        showAt(archive, 0);
        archive.close();
    });
}

void CardArchive::last() {
    run(failureKind, [&] {
        TArchivioSchede archive(path(), m_layout.size);
        const qint64 count = archive.count();
        if (count == 0) {
            archive.close();
            Messages::info(m_window, emptyArchiveMessage());
            return;
        }
        showAt(archive, count - 1);
        archive.close();
    });
}

// For a label showing p, index p is the following card; at the last card (p equal to count)
// nothing is read and the screen stays. An empty label is first set to 0 so that the first card is
// read.
void CardArchive::next() {
    const QString before = m_position->text();
    try {
        TArchivioSchede archive(path(), m_layout.size);
        if (trimmed(m_position->text()).isEmpty()) m_position->setText(QStringLiteral("0"));
        const qint64 count = archive.count();
        if (count == 0) {
            m_position->clear();
            archive.close();
            Messages::info(m_window, emptyArchiveMessage());
            return;
        }
        const qint64 p = trimmed(m_position->text()).toLongLong();
        if (p < count) showAt(archive, p);
        archive.close();
    } catch (const ArchiveError& e) {
        // The transient "0" of a new card never stays on screen.
        if (m_position->text() == QStringLiteral("0")) m_position->setText(before);
        showFailure(m_window, failureKind, e);
    }
}

void CardArchive::previous() {
    run(failureKind, [&] {
        TArchivioSchede archive(path(), m_layout.size);
        const QString p = trimmed(m_position->text());
        // At position 1 there is no earlier card, so the command returns before counting.
        if (p == QStringLiteral("1")) {
            archive.close();
            return;
        }
        if (archive.count() == 0) {
            archive.close();
            Messages::info(m_window, emptyArchiveMessage());
            return;
        }
        // An empty label (a card not yet stored) goes to the first card; position p reads index
        // p-2, e.g. 5 reads index 3, which is then labelled 4.
        showAt(archive, p.isEmpty() ? 0 : p.toLongLong() - 2);
        archive.close();
    });
}

bool CardArchive::store() {
    bool stored = false;
    // The position is taken before the write, so the index, the closing message and the
    // brought-back test all follow the card as it was when the command started.
    const QString p = trimmed(m_position->text());
    run(failureKind, [&] {
        ArchiveIndex::StoreSteps steps;
        if (checkBeforeStore) steps.check = checkBeforeStore;
        steps.ask = [this](const QString& question) {
            if (Messages::confirm(m_window, question)) return true;
            // A No runs storeDeclined and makes ArchiveIndex::store give up without writing.
            if (storeDeclined) storeDeclined();
            return false;
        };
        steps.collect = [this](Record& record) { collect(record); };
        // A version brought back from the history and saved as shown is recorded as such.
        steps.changeKind = [&](const Record& record) {
            return !p.isEmpty() && p == m_versionPosition && record.bytes() == m_versionShown
                       ? History::Kind::BroughtBack
                       : History::Kind::Change;
        };
        // Every card written goes into the archive's history first, then into the archive.
        const ArchiveIndex::Stored done = ArchiveIndex::store(
            path(), m_layout, p.isEmpty() ? -1 : p.toLongLong() - 1, CardHistory::author(app().now()), steps);
        if (!done.stored) return;
        // After a write the brought-back marker is dropped, so a later save of the same card
        // counts as an ordinary change.
        m_versionPosition.clear();
        m_versionShown.clear();
        m_position->setText(QString::number(done.position));
        stored = true;
        Messages::info(
            m_window,
            p.isEmpty() ? QStringLiteral("La scheda corrente è stata inserita in archivio.")
                        : QStringLiteral(
                              "Le modifiche apportate alla scheda corrente sono state salvate in archivio."));
    });
    return stored;
}

// The screen is read back through `collect` right after `show`, so m_versionShown holds the bytes
// the controls actually give, which is what store() compares with the collected card.
void CardArchive::showVersion(const QByteArray& card) {
    Record record(m_layout);
    record.setBytes(card);
    show(record);
    Record onScreen(m_layout);
    collect(onScreen);
    m_versionPosition = trimmed(m_position->text());
    m_versionShown = onScreen.bytes();
}

void CardArchive::duplicate(const std::function<void()>& clearAttachments, QWidget* focus) {
    if (trimmed(m_position->text()).isEmpty()) {
        Messages::warning(m_window,
                          QStringLiteral("Attenzione: la duplicazione di una scheda può avvenire soltanto "
                                         "dopo che questa è stata inserita in archivio."));
        return;
    }
    clearAttachments();
    m_position->clear();
    bool reached = false;
    // Opening and closing the archive only checks that it can be reached; when it throws, the
    // attachments and position are already cleared but the focus and message are skipped.
    run(duplicateFailureKind, [&] {
        TArchivioSchede archive(path(), m_layout.size);
        archive.close();
        reached = true;
    });
    if (!reached) return;
    if (focus) focus->setFocus(Qt::OtherFocusReason);
    Messages::info(
        m_window,
        QStringLiteral("E' ora possibile apportare le proprie modifiche alla scheda corrente.\n\r\n\r"
                       "Al termine premere Salva per inserire la scheda in archivio."));
}

// A field holding only whitespace counts as blank.
bool requireText(QWidget* window, QLineEdit* field, const QString& warning) {
    if (!trimmed(field->text()).isEmpty()) return true;
    Messages::warning(window, warning);
    field->setFocus(Qt::OtherFocusReason);
    return false;
}

} // namespace campionix
