#pragma once

// Reading the request count of the simulated share (tools/netshare): SIGUSR1 makes the running
// simulator write its counters since the last SIGUSR2 into its log, ending with a "total N" line.
// Header only: the share benchmark uses it too.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QThread>

#include <csignal>

#include <sys/types.h>

namespace campionix::test {

// Starts the simulator's count again from zero.
inline void resetNetshareCount(pid_t simulator) {
    ::kill(simulator, SIGUSR2);
    QThread::msleep(30);
}

// The requests since the last reset, or -1 when the log cannot be read.
inline qint64 netshareCount(pid_t simulator, const QString& log) {
    const qint64 before = QFileInfo(log).size();
    ::kill(simulator, SIGUSR1);
    for (int i = 0; i < 400 && QFileInfo(log).size() == before; ++i)
        QThread::msleep(5);
    QThread::msleep(20); // the rest of the counters after the first line
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (it->trimmed().startsWith("total")) return it->trimmed().mid(5).trimmed().toLongLong();
    return -1;
}

} // namespace campionix::test
