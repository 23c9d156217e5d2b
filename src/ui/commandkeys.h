#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringView>

#include <utility>

class QAbstractButton;

namespace campionix {

// Every command of the program from the keyboard. A command keeps the same key
// in every window (cmdSalva is Ctrl+S on every card); no key is one a text box
// takes for itself (Ctrl+D, Home, End, Ctrl+Home...), so a key works wherever
// the focus is in the window.
namespace CommandKeys {

// The key of a command by its control name; empty for a command without one.
QKeySequence keyOf(QStringView commandName);

// Every command name that has a key, with its key.
QList<std::pair<QString, QKeySequence>> all();

// "Salva la scheda corrente in archivio. (Ctrl+S)": the sentence with the key beside it.
QString tooltip(const QString& sentence, const QKeySequence& key);

// Sets up a command of a window's table: its accessible name (its label, else
// its sentence), its description and tooltip (the sentence and the key) and
// the key of its name, which clicks it while the command is enabled (and, for
// a picture, reactive) and does nothing otherwise. Picture commands stay out of
// the Tab chain. Call once the button sits in its window.
void setUp(QAbstractButton* command, const QString& label, const QString& sentence);

// A picture that gives the same command as `command` (the main menu's tile beside its
// button): its tooltip shows that command's key, which reaches both. Call after its setUp.
void shareKey(QAbstractButton* picture, QAbstractButton* command);

// The key that reaches a button (its own, or the one it shares); empty when none does.
QKeySequence keyReaching(const QAbstractButton* button);

} // namespace CommandKeys

} // namespace campionix
