#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>

// Every file and folder of the program folder, named once: what each holds and
// what a backup copy does with it. Nothing else in the program spells these names.
namespace campionix {

// ---- The names ----

inline const QString kClientiFile = QStringLiteral("Clienti.pro");
inline const QString kModelliFile = QStringLiteral("Parametri_Chimici.pro");
// A year's report archive: the four-digit year and ".rap" ("2026.rap").
QString reportArchiveName(const QString& year);
inline const QString kSettingsFile = QStringLiteral("Campionix.ini");
inline const QString kPasswordStoreFile = QStringLiteral("unins000.dll");
inline const QString kLogoFile = QStringLiteral("Logo.bmp");
inline const QString kAttachmentsFolder = QStringLiteral("Documenti_Allegati");
// Rapporti_PDF/<year>/ holds the issued report PDFs and their register.
inline const QString kReportPdfFolder = QStringLiteral("Rapporti_PDF");
inline const QString kReportRegisterFile = QStringLiteral("Registro.csv");
inline const QString kClientPdfFile = QStringLiteral("Cliente.pdf");
inline const QString kClientsExportFile = QStringLiteral("Clienti.xls");
inline const QString kModelsExportFile = QStringLiteral("Modelli_Analisi.xls");
inline const QString kReportsExportFile = QStringLiteral("Rapporti_di_Prova.xls");
inline const QString kGuideFile = QStringLiteral("Guida.pdf");
// Storico/<archive>.sto: the history of the cards of an archive ("Storico/2026.rap.sto");
// Storico/<archive>.stx: its lookup, made again from the history whenever needed.
// Storico/<archive>.idx: the index of the archive's cards (the fields the lists and searches
// read), made again from the archive whenever it is missing or cannot be trusted.
inline const QString kHistoryFolder = QStringLiteral("Storico");
QString historyFileName(const QString& archiveName);
QString historyLookupName(const QString& archiveName);
QString cardIndexName(const QString& archiveName);

namespace ProgramFolder {

enum class Kind {
    CardArchive,   // the clients and the analysis models: cards of a fixed size
    YearlyArchive, // the test reports of one year
    Settings,      // laboratory data, numbering, folders remembered
    PasswordStore, // the scrambled password
    Picture,       // the laboratory's logo
    Attachment,    // a copy of a file attached to a card
    IssuedReport,  // a report PDF, or the register of the PDFs of its folder
    History,       // the history of the cards of an archive
    HistoryLookup, // where each card's latest entry lies in a history: made again when missing
    CardIndex,     // the fields the lists and searches read of every card of an archive: made again
                   // from the archive when missing or not to be trusted
    Export,        // a spreadsheet export or the client card's PDF: made again on request
    Program,       // the program, its guide, its desktop entry and icon
};

// What a backup copy does with a file of that name.
enum class InBackup { Copied, LeftOut };

// One name of the folder. A pattern is a relative name, '/' between folders,
// where "<aaaa>" stands for four digits and "<file>" for any bare file name.
struct Entry {
    QStringView pattern;
    Kind kind;
    InBackup backup;
    int recordSize = 0; // of a card, for the archives
};

// The table, in the order a backup copy holds the files (the archives first).
std::span<const Entry> entries();

// The entry a relative name ('/' between folders) belongs to, or none.
const Entry* entryOf(QStringView name);
// A name a backup copy holds.
bool isBackedUp(QStringView name);
// A folder on the way to names a backup copy holds ("Rapporti_PDF/2026", a trailing '/' allowed).
bool isBackedUpFolder(QStringView name);
// The size of a card of an archive name ("Clienti.pro", "2021.rap"); 0 for other files.
int recordSizeOf(QStringView name);
// "2021.rap" and the like: four digits and ".rap".
bool isReportArchiveName(QStringView name);
// The archive ("Clienti.pro") a history name ("Storico/Clienti.pro.sto") belongs to; empty for other names.
QString archiveOfHistory(QStringView name);
// A file name with no folder in it that the program may keep in its folders:
// not empty, no separator or control character, not "." nor "..", not a
// temporary file of a replacement under way.
bool isBareName(QStringView name);

// The files of `folder` a backup copy holds, as relative names in the table's
// order (names inside one pattern by name). Only regular files: never a
// symbolic link, nor anything reached through one.
QStringList backedUpFiles(const QString& folder);
// The symbolic links of `folder` found where the table names a file or a folder
// (the ones a copy would hold), as relative names: nothing the program reads or
// writes goes through them.
QStringList linksInPlaceOfData(const QString& folder);
// `folder` and the real folders in it where the table's files live
// ("Documenti_Allegati", "Rapporti_PDF", "Rapporti_PDF/2026"…), as full paths;
// links are never followed.
QStringList dataFolders(const QString& folder);

} // namespace ProgramFolder

} // namespace campionix
