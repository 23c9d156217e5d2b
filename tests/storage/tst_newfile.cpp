// A new file put in place durably, never over anything already there: an issued document is
// never replaced, whatever sits under its name, and a failed write leaves nothing behind.
#include "fault/faultinjection.h"
#include "storage/newfile.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace campionix;
using namespace Qt::StringLiterals;
using campionix::test::fileBytes;
using campionix::test::writeFileBytes;

namespace {

// Lists every entry of a folder, hidden ones and broken symbolic links included (QDir::System),
// sorted by name, so any leftover temporary file or stray link shows up in comparisons.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

class TestNewFile : public QObject {
    Q_OBJECT
  private slots:
    void createsTheWholeFile_data();
    void createsTheWholeFile();
    void neverOverAnythingThere();
    void failuresLeaveNothing_data();
    void failuresLeaveNothing();
};

// Runs the test twice: with no injected fault, and with fault::NamelessTemp set for the folder,
// which the row name ties to the named temporary file route.
void TestNewFile::createsTheWholeFile_data() {
    QTest::addColumn<bool>("nameless");
    QTest::newRow("nameless temporary file") << true;
    QTest::newRow("named temporary file (a share)") << false;
}

void TestNewFile::createsTheWholeFile() {
    QFETCH(bool, nameless);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"RdP_1.pdf"_s);
    const QByteArray bytes(300000, 'x');
    // Faults apply to this folder only while scope lives; 0 injects none.
    fault::Scope scope(dir.path(), nameless ? 0u : unsigned(fault::NamelessTemp));
    QString error;
    // Starts true so the check below shows that a successful call clears it.
    bool exists = true;
    QVERIFY2(createFileDurably(path, bytes, &error, &exists), qPrintable(error));
    QVERIFY(!exists);
    QCOMPARE(fileBytes(path), bytes);
    // Only the final name is left: no temporary file remains.
    QCOMPARE(entries(dir.path()), QStringList{u"RdP_1.pdf"_s});
}

void TestNewFile::neverOverAnythingThere() {
    QTemporaryDir dir;
    // A regular file, a link to a file, a dangling link and a folder each already take a name, and
    // every one must be refused.
    const QString file = dir.filePath(u"file.pdf"_s);
    QVERIFY(writeFileBytes(file, "issued"));
    const QString target = dir.filePath(u"target"_s);
    QVERIFY(writeFileBytes(target, "private"));
    QVERIFY(QFile::link(target, dir.filePath(u"link.pdf"_s)));
    QVERIFY(QFile::link(dir.filePath(u"nowhere"_s), dir.filePath(u"dangling.pdf"_s)));
    QVERIFY(QDir(dir.path()).mkdir(u"folder.pdf"_s));
    const QStringList before = entries(dir.path());
    for (const QString& name : {u"file.pdf"_s, u"link.pdf"_s, u"dangling.pdf"_s, u"folder.pdf"_s}) {
        QString error;
        // Starts false so only the call can set it, reporting that something was already under the
        // name.
        bool exists = false;
        QVERIFY(!createFileDurably(dir.filePath(name), "new", &error, &exists));
        QVERIFY2(exists, qPrintable(name));
        // The message begins with the target path in native separators followed by a colon.
        QVERIFY2(error.startsWith(QDir::toNativeSeparators(dir.filePath(name)) + u": "_s), qPrintable(error));
    }
    QCOMPARE(fileBytes(file), QByteArray("issued"));
    QCOMPARE(fileBytes(target), QByteArray("private"));
    // The dangling link was not followed: its target was never created.
    QVERIFY(!QFile::exists(dir.filePath(u"nowhere"_s)));
    QCOMPARE(entries(dir.path()), before);

    // A folder reached through a link is not written into.
    QVERIFY(QDir(dir.path()).mkdir(u"real"_s));
    QVERIFY(QFile::link(dir.filePath(u"real"_s), dir.filePath(u"linked"_s)));
    bool exists = true;
    // The error pointer may be null; exists stays false because the refusal comes from the linked
    // folder on the way, not from anything under the final name.
    QVERIFY(!createFileDurably(dir.filePath(u"linked/new.pdf"_s), "new", nullptr, &exists));
    QVERIFY(!exists);
    QCOMPARE(entries(dir.filePath(u"real"_s)), QStringList{});
}

// Each row gives the injected faults and the system error text the message must end with; the last
// two also take the named temporary file route.
void TestNewFile::failuresLeaveNothing_data() {
    QTest::addColumn<unsigned>("ops");
    QTest::addColumn<QString>("cause");
    QTest::newRow("disk full") << unsigned(fault::Write) << u"No space left on device"_s;
    QTest::newRow("sync fails") << unsigned(fault::Sync) << u"Input/output error"_s;
    QTest::newRow("disk full, named temporary file")
        << unsigned(fault::Write | fault::NamelessTemp) << u"No space left on device"_s;
    QTest::newRow("sync fails, named temporary file")
        << unsigned(fault::Sync | fault::NamelessTemp) << u"Input/output error"_s;
}

void TestNewFile::failuresLeaveNothing() {
    QFETCH(unsigned, ops);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"RdP_2.pdf"_s);
    QString error;
    {
        // Faults stop at the end of this block, before the checks.
        fault::Scope scope(dir.path(), ops);
        QVERIFY(!createFileDurably(path, QByteArray(5000, 'y'), &error));
    }
    QVERIFY2(error.endsWith(cause), qPrintable(error));
    // A failed write or sync leaves neither the file nor a temporary behind.
    QCOMPARE(entries(dir.path()), QStringList{});
}

QTEST_GUILESS_MAIN(TestNewFile)
#include "tst_newfile.moc"
