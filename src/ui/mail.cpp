#include "ui/mail.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

namespace campionix {

namespace {

// How long the program waits for a helper's answer before leaving it to run on.
constexpr int kWaitMs = 5000;

} // namespace

QStringList plainAddresses(const QString& field) {
    static const QRegularExpression split(QStringLiteral("[;,\\s]+"));
    // Letters, digits and . _ + ' - before the @ (never first: '-' or '.'), a host name after it:
    // nothing a command line or a mailto link could read as an option, a parameter or an escape.
    static const QRegularExpression plain(
        QStringLiteral("^[A-Za-z0-9_+'][A-Za-z0-9._+'-]*@[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    QStringList out;
    for (const QString& part : field.split(split, Qt::SkipEmptyParts))
        if (plain.match(part).hasMatch()) out << part;
    return out;
}

bool composeMail(const MailDraft& draft) {
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), draft.subject,
                     QStringLiteral("--body"), draft.body};
    if (!draft.attachment.isEmpty()) args << QStringLiteral("--attach") << draft.attachment;
    for (const QString& address : draft.to)
        if (plainAddresses(address) == QStringList{address}) args << address;
    return runDesktopHelper(QStringLiteral("xdg-email"), args);
}

bool runDesktopHelper(const QString& name, const QStringList& args) {
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) return false;

    // Lives as long as the program it started keeps the helper running, then goes.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(args);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) process->deleteLater();
    });

    QEventLoop loop;
    bool finished = false, failed = false;
    QObject::connect(process, &QProcess::finished, &loop, [&](int code, QProcess::ExitStatus status) {
        finished = true;
        failed = status != QProcess::NormalExit || code != 0;
        loop.quit();
    });
    QObject::connect(process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart) return;
        finished = true;
        failed = true;
        loop.quit();
    });
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    process->start();
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return !failed;
}

} // namespace campionix
