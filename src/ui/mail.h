#pragma once

#include <QString>
#include <QStringList>

namespace campionix {

// A message for the user's own mail program: it opens ready to send.
struct MailDraft {
    QStringList to; // addresses; only those that look like one plain address are passed on
    QString subject;
    QString body;
    QString attachment; // full path of a file
};

// Opens the user's mail program with the draft through `xdg-email`, found on the PATH and run
// with an argument list (never through a shell). False when the program is missing, does not
// start or reports a failure; a mail program still open after a few seconds counts as started.
bool composeMail(const MailDraft& draft);

// Runs a desktop helper (`xdg-email`, `xdg-open`) found on the PATH with an argument list (never
// through a shell) and says whether it started the user's program: false when the helper is
// missing, does not start or reports a failure; one still running after a few seconds counts as
// started (the program it opened keeps it waiting).
bool runDesktopHelper(const QString& name, const QStringList& args);

// The addresses of an e-mail field worth passing to a mail program: split at ';', ',' and
// blanks, each a plain local@domain without characters a command line or a mailto link reads
// as something else.
QStringList plainAddresses(const QString& field);

} // namespace campionix
