// Takes the pictures of the user guide from the real windows, filled with sample data:
//   QT_QPA_PLATFORM=offscreen campionix_shots <output folder>
// Main windows are taken at 1366x768, secondary windows at their own size; with "screen"
// (on a 1366x768 X screen, as under xvfb-run) every picture is the whole screen.
#include "app/frmavvio.h"
#include "app/frmbackup.h"
#include "app/frmpassword.h"
#include "app/helptexts.h"
#include "app/helpwindows.h"
#include "clients/frmclienti.h"
#include "core/backup.h"
#include "core/programfolder.h"
#include "models/frmparametri.h"
#include "output/frmallegacartella.h"
#include "output/frmstorico.h"
#include "output/pdfsignature.h"
#include "reports/frmcalendario.h"
#include "reports/frmfirma.h"
#include "reports/frmimportarisultati.h"
#include "reports/frmmenurapporti.h"
#include "reports/frmrapporti.h"
#include "storage/archivio.h"
#include "storage/history.h"
#include "storage/inifile.h"
#include "storage/records.h"
#include "ui/appcontext.h"
#include "ui/cardarchive.h"
#include "ui/messages.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace campionix;
using namespace Qt::StringLiterals;

namespace {

// Output folder for every picture, set once in main from the first argument and read by save and
// by the timer that captures the restore question.
QString g_out;

// Looks up each control by object name and sets it by type, trying line edit, combo box, plain
// text edit, rich text edit, check box and label in that order. A check box is ticked only when
// the value is exactly "Sì" and cleared for any other text. A name that matches no control makes
// findChild return null, so every cast fails and the name is reported on stderr while the
// remaining pairs are still applied.
void fill(QWidget* window, const QList<std::pair<QString, QString>>& values) {
    for (const auto& [name, value] : values) {
        QWidget* w = window->findChild<QWidget*>(name);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(value);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            c->setCurrentText(value);
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            p->setPlainText(value);
        else if (auto* t = qobject_cast<QTextEdit*>(w))
            t->setPlainText(value);
        else if (auto* k = qobject_cast<QCheckBox*>(w))
            k->setChecked(value == u"Sì");
        else if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(value);
        else
            std::fprintf(stderr, "no control %s\n", qPrintable(name));
    }
}

// True when "screen" is given on the command line. It makes save capture the whole screen and hide
// each dialog after its picture.
bool g_screen = false;

// Writes name.png in the output folder. A failed write is only reported, so the remaining pictures
// are still taken.
void save(QWidget* w, const QString& name) {
    // Lets pending layout and paint events run so the grab shows the values just set.
    QApplication::processEvents();
    const QString path = QDir(g_out).filePath(name + u".png"_s);
    QPixmap picture = w->grab();
    if (g_screen) {
        // The whole screen, as the user sees the window over the others.
        QEventLoop wait;
        // Waits 400 ms in a local event loop so the window system can map and paint the window
        // before the screen is read.
        QTimer::singleShot(400, &wait, &QEventLoop::quit);
        wait.exec();
        // Window id 0 asks for the whole screen, so this replaces the widget-only grab taken
        // above.
        picture = QGuiApplication::primaryScreen()->grabWindow(0);
    }
    if (!picture.save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    // Each secondary window is seen alone over the main windows.
    if (g_screen && w->isWindow() && w->windowType() == Qt::Dialog) w->hide();
}

// Clears any maximized or minimized state first, because a geometry set on a maximized window
// would not give the fixed 1366x768 size. The window is then placed at the origin, shown and
// saved.
void mainWindow(QWidget* w, const QString& name) {
    w->setWindowState(Qt::WindowNoState);
    w->setGeometry(0, 0, 1366, 768);
    w->show();
    save(w, name);
}

} // namespace

int main(int argc, char** argv) {
    QApplication a(argc, argv);
    // Accepts exactly one argument, or two when the second is "screen". Anything else prints the
    // usage and exits with code 2.
    if (argc != 2 && !(argc == 3 && qstrcmp(argv[2], "screen") == 0)) {
        std::fprintf(stderr, "usage: %s <output folder> [screen]\n", argv[0]);
        return 2;
    }
    g_screen = argc == 3;
    // decodeName turns the local 8-bit path into a QString, so folder names with non-ASCII
    // characters survive.
    g_out = QFile::decodeName(argv[1]);
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    QDir().mkpath(g_out);
    // Every sample file below goes into this temporary program folder, which is deleted when main
    // returns.
    QTemporaryDir folder;
    app().setProgramFolder(folder.path());

    // The cover picture of the guide.
    Art::pixmap(u"splash_credits"_s, QSize(920, 460)).save(QDir(g_out).filePath(u"copertina.png"_s));

    TfrmPassword login;
    login.show();
    login.adjustSize();
    mainWindow(&login, u"accesso"_s);
    TfrmCambiaPassword change;
    mainWindow(&change, u"cambia_password"_s);
    // The menu stays alive to the end, because the help, info, credits and backup windows are
    // created with it as their parent.
    TfrmAvvio menu;
    mainWindow(&menu, u"menu"_s);

    TfrmClienti clients;
    mainWindow(&clients, u"clienti"_s);
    // mainWindow has already written clienti.png with an empty form. The save after this fill
    // overwrites it with the filled one. The models and reports windows follow the same pattern.
    fill(&clients, {{u"txtCliente"_s, u"BIANCHI LAURA"_s},
                    {u"txtDataNasc"_s, u"14/03/1978"_s},
                    {u"txtComuneNasc"_s, u"PARMA"_s},
                    {u"txtProvNasc"_s, u"PR"_s},
                    {u"txtSesso"_s, u"F"_s},
                    {u"txtIndirizzoRes"_s, u"Via Garibaldi 12"_s},
                    {u"txtComuneRes"_s, u"Reggio Emilia"_s},
                    {u"txtProvRes"_s, u"RE"_s},
                    {u"txtCapRes"_s, u"42121"_s},
                    {u"txtTelCel"_s, u"333 1234567"_s},
                    {u"txtEmail"_s, u"laura.bianchi@esempio.it"_s},
                    {u"txtCodFisc"_s, u"BNCLRA78C54G337X"_s},
                    {u"txtOccupazione"_s, u"Titolare di caseificio"_s},
                    {u"txtProdotti"_s, u"Analisi acque di processo"_s},
                    {u"txtZona"_s, u"Reggio Emilia nord"_s},
                    {u"txtQuestioni"_s, u"Attende il preventivo per le analisi microbiologiche"_s},
                    {u"chkRicontatta"_s, u"Sì"_s},
                    {u"lblPosizione"_s, u"12"_s}});
    save(&clients, u"clienti"_s);

    TfrmParametri models;
    mainWindow(&models, u"modelli"_s);
    QList<std::pair<QString, QString>> model = {{u"txtAnalisi"_s, u"ANALISI CHIMICA ACQUE POTABILI"_s},
                                                {u"txtCampione"_s, u"ACQUA DESTINATA AL CONSUMO UMANO"_s},
                                                {u"lblPosizione"_s, u"3"_s}};
    // Each row lists parameter, method, unit and limit in the order of columns. The rows are
    // reused later to fill the report table.
    const QStringList lines[] = {
        {u"pH"_s, u"APAT CNR IRSA 2060"_s, u"unità pH"_s, u"6,5 - 9,5"_s},
        {u"Conducibilità a 20 °C"_s, u"APAT CNR IRSA 2030"_s, u"µS/cm"_s, u"2500"_s},
        {u"Nitrati"_s, u"UNI EN ISO 10304-1"_s, u"mg/l"_s, u"50"_s},
        {u"Nitriti"_s, u"APAT CNR IRSA 4050"_s, u"mg/l"_s, u"0,50"_s},
        {u"Ammonio"_s, u"APAT CNR IRSA 4030"_s, u"mg/l"_s, u"0,50"_s},
        {u"Cloruri"_s, u"UNI EN ISO 10304-1"_s, u"mg/l"_s, u"250"_s},
        {u"Durezza totale"_s, u"APAT CNR IRSA 2040"_s, u"°F"_s, u"15 - 50"_s},
    };
    // Control names are a base name plus a two-digit row number. For n = 0 and c = 0 this gives
    // "txtParametro01", and for n = 6 and c = 3 it gives "txtLimite07".
    const QString columns[] = {u"txtParametro"_s, u"txtMetodo"_s, u"txtUM"_s, u"txtLimite"_s};
    // 7 rows times 4 columns append 28 pairs to the 3 fixed ones, so 31 controls are filled.
    for (int n = 0; n < 7; ++n)
        for (int c = 0; c < 4; ++c)
            model << std::pair{columns[c] + QStringLiteral("%1").arg(n + 1, 2, 10, QChar(u'0')), lines[n][c]};
    fill(&models, model);
    save(&models, u"modelli"_s);

    TfrmMenuRapporti chooser;
    mainWindow(&chooser, u"rapporti_anno"_s);
    TfrmRapporti reports;
    // The file label is set by hand because the year chooser above is only shown, not used to open
    // the report window.
    reports.lblFile->setText(app().path(reportArchiveName(u"2026"_s)));
    reports.setWindowTitle(u" Campionix - Rapporti di prova anno 2026"_s);
    mainWindow(&reports, u"rapporti"_s);
    fill(&reports, {{u"txtLaboratorio"_s, u"LABORATORIO ANALISI EMILIA S.R.L."_s},
                    {u"txtIndirizzoLab"_s, u"Via dell'Industria 8"_s},
                    {u"txtCittaLab"_s, u"42122 Reggio Emilia (RE)"_s},
                    {u"txtTelLab"_s, u"0522 123456"_s},
                    {u"txtEmailLab"_s, u"info@laboratorioemilia.it"_s},
                    {u"txtCliente"_s, u"BIANCHI LAURA"_s},
                    {u"txtIndirizzoRes"_s, u"Via Garibaldi 12"_s},
                    {u"txtCapRes"_s, u"42121"_s},
                    {u"txtComuneRes"_s, u"Reggio Emilia"_s},
                    {u"txtProvRes"_s, u"RE"_s},
                    {u"txtNumRap"_s, u"25/2026"_s},
                    {u"txtData"_s, u"12/03/2026"_s},
                    {u"txtAnalisi"_s, u"ANALISI CHIMICA ACQUE POTABILI"_s},
                    {u"txtCampione"_s, u"ACQUA DESTINATA AL CONSUMO UMANO"_s},
                    {u"txtLuogoPrel"_s, u"Rubinetto cucina, Via Garibaldi 12"_s},
                    {u"txtDataPrel"_s, u"09/03/2026"_s},
                    {u"txtCura"_s, u"Tecnico del laboratorio"_s},
                    {u"txtContenitore"_s, u"Bottiglia in vetro sterile da 1 l"_s},
                    {u"txtDataRic"_s, u"09/03/2026"_s},
                    {u"txtOraRic"_s, u"11:20:00"_s},
                    {u"txtDataInizio"_s, u"09/03/2026"_s},
                    {u"txtDataFine"_s, u"11/03/2026"_s},
                    {u"txtResponsabile"_s, u"Dott.ssa Giulia Verdi"_s},
                    {u"lblPosizione"_s, u"25"_s}});
    // Results follow the order of lines. For example, row 4, Nitriti, gets "< 0,02" next to its
    // limit "0,50".
    const QString results[] = {u"7,4"_s, u"612"_s, u"18"_s, u"< 0,02"_s, u"< 0,05"_s, u"41"_s, u"32"_s};
    for (int n = 0; n < 7; ++n) {
        // The report's row accessors count from 1, so loop index n addresses row n + 1.
        reports.txtParametro(n + 1)->setText(lines[n][0]);
        reports.txtMetodo(n + 1)->setText(lines[n][1]);
        reports.txtUM(n + 1)->setText(lines[n][2]);
        reports.txtRisultato(n + 1)->setText(results[n]);
        reports.txtLimite(n + 1)->setText(lines[n][3]);
    }
    reports.txtOsservazioni->setText(
        u"Il campione è conforme ai limiti per le acque destinate al consumo umano."_s);
    save(&reports, u"rapporti"_s);
    // The handler is called directly to switch the view, and the result is saved under a second
    // name.
    reports.btnRisultati_AClick();
    save(&reports, u"rapporti_risultati"_s);

    // An ion chromatograph's file brought into the results: this card's sample only.
    for (int n = 1; n <= 7; ++n)
        reports.txtRisultato(n)->clear();
    // The sample export uses semicolons and CRLF line ends, and it holds rows for two sample IDs
    // so the dialog can show which ones belong to this card.
    const QByteArray chromatograph = "Sample ID;Analyte;Conc.;Unit;Dilution\r\n"
                                     "25/2026;Cloruri;41,2;mg/l;1\r\n"
                                     "25/2026;Nitrati;18,4;mg/l;1\r\n"
                                     "25/2026;Nitriti;<0,02;mg/l;1\r\n"
                                     "25/2026;Solfati;36,8;mg/l;1\r\n"
                                     "25/2026;Ammonio;40;\xC2\xB5g/l;1\r\n"
                                     "24/2026;Cloruri;55,0;mg/l;1\r\n"
                                     "24/2026;Nitrati;31,7;mg/l;2\r\n";
    // The rows are parsed from the bytes in memory, so no file is read from disk. The file name is
    // only passed along with them.
    TfrmImportaRisultati import(&reports, u"IC_2026-03-11.csv"_s, Delimited::read(chromatograph));
    import.cboStrumento->setEditText(u"Cromatografo ionico"_s);
    import.show();
    save(&import, u"importa_risultati"_s);
    import.hide();
    // The date picker with a date typed on it, as the receipt date's box opened it.
    {
        // A fixed clock makes the picker's idea of today the same on every run. The clock is
        // cleared again before the block ends.
        app().setClock([] { return QDateTime(QDate(2026, 3, 12), QTime(9, 30)); });
        TfrmCalendario picker(&reports);
        picker.lblMemory->setText(u"rapporti_dataric"_s);
        // The first key starts typing mode, and the loop below sends the rest. Together "0" and
        // "9/03/2026" type "09/03/2026".
        picker.startTyping(u"0"_s);
        // This is the object name of the calendar widget's internal day view. Key presses must go
        // to that view to be handled there.
        QWidget* days = picker.calAppuntamenti->findChild<QWidget*>(u"qt_calendar_calendarview"_s);
        for (QChar k : u"9/03/2026"_s) {
            QKeyEvent press(QEvent::KeyPress, k.unicode(), Qt::NoModifier, QString(k));
            // sendEvent delivers each key press synchronously, so all characters have been handled
            // before the window is shown.
            QApplication::sendEvent(days, &press);
        }
        picker.show();
        save(&picker, u"calendario"_s);
        app().setClock({});
    }
    // The signature window, with a certificate of a throwaway NSS database (made with certutil).
    {
        // One folder holds the certificate database and one stands in as the user settings folder.
        // Both are removed when the block ends.
        QTemporaryDir nss;
        QTemporaryDir user;
        app().setUserConfigFolder(user.path());
        // The "sql:" prefix makes certutil use the SQLite database format in that folder.
        const QString db = u"sql:"_s + nss.path();
        QProcess p;
        // Creates an empty database with no password, so later certutil calls and the signature
        // window need no prompt.
        p.execute(u"certutil"_s, {u"-N"_s, u"-d"_s, db, u"--empty-password"_s});
        // Passing this file through -z gives certutil its random seed, so it does not wait for
        // keyboard input.
        QFile noise(nss.filePath(u"noise"_s));
        noise.open(QIODevice::WriteOnly);
        noise.write(QByteArray(64, 'z'));
        noise.close();
        // Creates a self-signed (-x) RSA 2048-bit certificate valid for 24 months (-v), with trust
        // flags set by -t.
        p.execute(u"certutil"_s,
                  {u"-S"_s, u"-x"_s, u"-d"_s, db, u"-z"_s, noise.fileName(), u"-n"_s, u"Giulia Verdi"_s,
                   u"-s"_s, u"CN=Giulia Verdi,O=Laboratorio Analisi Alfa,C=IT"_s, u"-t"_s, u"CTu,Cu,Cu"_s,
                   u"-k"_s, u"rsa"_s, u"-g"_s, u"2048"_s, u"-v"_s, u"24"_s});
        // The choice is stored while the temporary user settings folder is active and before the
        // window exists, so FormShow can read it.
        PdfSignature::saveChoice({u"Giulia Verdi"_s, u"Giulia Verdi"_s, true, db});
        TfrmFirma signature(&reports);
        signature.FormShow();
        signature.show();
        save(&signature, u"firma"_s);
        // The settings folder is reset before the temporary folders are deleted at the end of the
        // block.
        app().setUserConfigFolder({});
    }

    // Rows 1 and 2 get a file and a description. Row 3 is cleared so the picture also shows an
    // empty row.
    TfrmAllegaCartella attachments(&clients);
    attachments.txtFile01->setText(u"carta identità Bianchi.pdf"_s);
    attachments.txtDesc01->setText(u"Documento di identità"_s);
    attachments.txtFile02->setText(u"preventivo 2026-118.pdf"_s);
    attachments.txtDesc02->setText(u"Preventivo analisi"_s);
    attachments.txtDesc03->clear();
    attachments.show();
    save(&attachments, u"allegati"_s);

    TfrmGuida help(&menu);
    help.lblTitolo->setText(HelpTexts::clientsTitle());
    // Shows the clients topic, with the same title in the heading and in the text lookup.
    help.txtGuida->setPlainText(HelpTexts::topic(HelpTexts::clientsTitle()).text());
    help.show();
    save(&help, u"guida"_s);
    TfrmInfo info(&menu);
    info.show();
    save(&info, u"info"_s);
    TfrmSplash credits(&menu);
    credits.show();
    save(&credits, u"crediti"_s);

    // The backup window, the question before a restore beside its table and the progress window.
    auto cards = [](int count, int size) {
        QByteArray b;
        for (int i = 0; i < count; ++i)
            b += QByteArray(size - 40, ' ') + QByteArray(40, char('a' + i % 26));
        return b;
    };
    auto write = [](const QString& path, const QByteArray& bytes) {
        // Creates the parent folder first, which the attachments folder needs. If the file cannot
        // be opened, nothing is written and nothing is reported.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    };
    // These sample files give the backup window realistic names and sizes to list.
    write(app().path(kClientiFile), cards(212, TSchedaCliente::Size));
    write(app().path(kModelliFile), cards(18, TSchedaModello::Size));
    write(app().path(reportArchiveName(u"2025"_s)), cards(640, TSchedaRapporto::Size));
    write(app().path(reportArchiveName(u"2026"_s)), cards(25, TSchedaRapporto::Size));
    write(app().path(kAttachmentsFolder + u"/carta identità Bianchi.pdf"_s), QByteArray(84000, 'p'));
    write(app().path(kAttachmentsFolder + u"/preventivo 2026-118.pdf"_s), QByteArray(41000, 'q'));
    iniWrite(app().path(kSettingsFile), u"Laboratorio"_s, u"Nome"_s, u"LABORATORIO ANALISI EMILIA S.R.L."_s);
    QTemporaryDir copies;
    const QString zip = QDir(copies.path()).filePath(u"Campionix_copia_2026-03-09_18-05.zip"_s);
    // Zips the current program folder. Rewriting the 2026 archive with 31 cards instead of 25
    // afterwards makes the current data differ from that copy.
    Backup::create(folder.path(), zip);
    write(app().path(reportArchiveName(u"2026"_s)), cards(31, TSchedaRapporto::Size));
    iniWrite(app().path(kSettingsFile), u"Copia di sicurezza"_s, u"Cartella"_s,
             u"/media/laboratorio/CHIAVETTA/Copie Campionix"_s);
    // A restore done a month ago.
    for (const auto& [key, value] :
         {std::pair{u"UltimoRipristino"_s, u"2026-02-06T09:12:40"_s},
          {u"CopiaRipristinata"_s,
           u"/media/laboratorio/CHIAVETTA/Copie Campionix/Campionix_copia_2026-02-05_18-02.zip"_s},
          {u"FileRipristinati"_s, u"2"_s},
          {u"FileGiaUguali"_s, u"6"_s}})
        iniWrite(app().path(kSettingsFile), u"Copia di sicurezza"_s, key, value);
    // Opened from the main menu, where no card is open.
    for (QWidget* w : std::initializer_list<QWidget*>{&login, &change, &clients, &models, &chooser, &reports})
        w->hide();
    mainWindow(&menu, u"menu"_s);
    TfrmBackup backup(&menu);
    backup.show();
    save(&backup, u"backup"_s);
    // Every file question now returns the zip made above, so the restore needs no file dialog.
    FileChooser::setHook([&zip](const QString&, const QString&) { return zip; });
    // The question, placed beside the table it is about (the real box, answered No): the window
    // and the box as they lie on the screen.
    Messages::setHook({});
    // The timer is started before btnRipristinaClick because that call stays inside the modal
    // box's event loop. The timer fires there, saves the picture and clicks No so the call can
    // return.
    QTimer::singleShot(300, &backup, [&backup] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // If no modal box is open when the timer fires, nothing is saved and nothing is clicked.
        if (!box) return;
        const QString path = QDir(g_out).filePath(u"backup_domanda.png"_s);
        QPixmap picture;
        if (g_screen) {
            picture = QGuiApplication::primaryScreen()->grabWindow(0);
        } else {
            // Where the box goes with the window in the middle of a screen of 1366x768.
            const QRect screen(0, 0, 1366, 768);
            QRect window(QPoint(0, 0), backup.size());
            // Without a real screen, the window is placed as if centered on a 1366x768 screen.
            window.moveCenter(screen.center());
            // The grid's offset inside the window plus the window's top-left gives the table in
            // screen coordinates.
            const QRect table(backup.grdRipristino->mapTo(&backup, QPoint(0, 0)) + window.topLeft(),
                              backup.grdRipristino->size());
            const QRect question(Messages::placeClearOf(box->size(), window, table, screen), box->size());
            // The picture covers the window and the box together, with an 8-pixel margin on every
            // side.
            const QRect all = window.united(question).adjusted(-8, -8, 8, 8);
            picture = QPixmap(all.size());
            picture.fill(QColor(0x3B, 0x4A, 0x5A));
            QPainter painter(&picture);
            // Both grabs are drawn relative to the picture's origin. For example, a window at
            // (300,100) with the picture starting at (292,92) is drawn at (8,8).
            painter.drawPixmap(window.topLeft() - all.topLeft(), backup.grab());
            painter.drawPixmap(question.topLeft() - all.topLeft(), box->grab());
        }
        if (!picture.save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        box->button(QMessageBox::No)->click();
    });
    backup.show();
    backup.btnRipristinaClick();
    // From here on, every message goes to a hook that returns false.
    Messages::setHook([](const ShownMessage&) { return false; });
    // The unique_ptr owns the progress window, and reset destroys it once its picture is saved.
    std::unique_ptr<QProgressDialog> progress(
        backup.progressWindow(u"Copia automatica dei dati attuali in corso..."_s, true));
    backup.show();
    progress->setValue(420);
    progress->show();
    save(progress.get(), u"backup_progresso"_s);
    progress.reset();
    backup.hide();

    // The history of a client card: created, then changed twice from two workstations.
    {
        TSchedaCliente card;
        card.setText(u"Cliente", u"BIANCHI LAURA"_s);
        card.setText(u"ComuneRes", u"Reggio Emilia"_s);
        card.setText(u"TelCel", u"333 1234567"_s);
        card.setText(u"Ricontatta", kNo);
        struct Step {
            QDateTime when;
            const char16_t* host;
            const char16_t* user;
            std::function<void(TSchedaCliente&)> change;
        };
        // The first step changes nothing, so its write records the card's creation. Each later
        // step applies its own changes before writing.
        const QList<Step> steps = {
            {QDateTime(QDate(2026, 1, 12), QTime(9, 14, 3)), u"accettazione", u"marco",
             [](TSchedaCliente&) {}},
            {QDateTime(QDate(2026, 2, 20), QTime(15, 41, 27)), u"laboratorio-2", u"laura",
             [](TSchedaCliente& c) {
                 c.setText(u"Email", u"laura.bianchi@esempio.it"_s);
                 c.setText(u"CodFisc", u"BNCLRA78C54G337X"_s);
             }},
            {QDateTime(QDate(2026, 3, 5), QTime(11, 5, 50)), u"accettazione", u"marco",
             [](TSchedaCliente& c) {
                 c.setText(u"TelCel", u"347 7654321"_s);
                 c.setText(u"IndirizzoRes", u"Via Garibaldi 12"_s);
                 c.setText(u"Questioni", u"Attende il preventivo per le analisi microbiologiche"_s);
                 c.setText(u"Ricontatta", kSi);
             }},
        };
        // A position of 0 means nothing has been written yet, so the first write appends at the
        // end. After each write, position points just past the card, so position − 1 goes back to
        // that same card and later steps rewrite it.
        qint64 position = 0;
        for (const Step& s : steps) {
            s.change(card);
            // A new archive and journal are made for each step, so each write carries that step's
            // time, host and user.
            TArchivioSchede archive(app().path(kClientiFile), TSchedaCliente::Size);
            History::Journal journal(app().path(historyFileName(kClientiFile)),
                                     app().path(historyLookupName(kClientiFile)),
                                     {s.when, QString::fromUtf16(s.host), QString::fromUtf16(s.user)});
            if (position)
                archive.seek(position - 1);
            else
                archive.seekEnd();
            archive.writeNext(card, &journal);
            position = archive.position();
        }
        clients.setWindowState(Qt::WindowNoState);
        clients.setGeometry(0, 0, 1366, 768);
        clients.show();
        CardArchive cardArchive(&clients, TSchedaCliente::layoutDef(), kClientiFile, clients.lblPosizione);
        // The history opens at the position left by the last write, which is the card rewritten in
        // every step.
        TfrmStorico history(&clients, cardArchive, position, {});
        history.show();
        save(&history, u"storico"_s);
    }
    return 0;
}
