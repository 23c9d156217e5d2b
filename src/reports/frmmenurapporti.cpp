/*
 * Shows a maximised window where the user types a four-digit year to open that year's archive of
 * test reports. On Apri, a valid year is written into the report window's lblFile and title, when
 * one was given through setReportWindow, and the window closes. The hidden lblMemory label carries
 * the decision from the click to FormClose. The text "rapporti" switches to the report window.
 * Anything else, including the "avvio" that FormShow sets on each program-driven showing, goes
 * back to the main menu. Window events reach FormShow and FormClose through guarded.
 */
#include "reports/frmmenurapporti.h"

#include "core/programfolder.h"
#include "reports/frmrapporti.h"
#include "storage/codepage.h"
#include "storage/records.h"
#include "ui/aids.h"
#include "ui/appcontext.h"
#include "ui/commandkeys.h"
#include "ui/formats.h"
#include "ui/look.h"
#include "ui/messages.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace campionix {

namespace {

const QColor kSlateGrey(0x70, 0x80, 0x90);
const QColor kCaption(0x1E, 0x3A, 0x5C);

// Checks for exactly four characters between '0' and '9': "2024" passes, while "24" and "20a4"
// fail, and digits of other scripts fail because they compare above '9'.
bool fourAsciiDigits(const QString& text) {
    if (text.size() != 4) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

} // namespace

TfrmMenuRapporti::TfrmMenuRapporti(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMenuRapporti"));
    setWindowTitle(QStringLiteral(" Campionix - Rapporti di prova"));
    setWindowIcon(Art::icon(QStringLiteral("app_icon")));
    // Maximised before it is ever shown, so the first showing already fills the screen.
    setWindowState(Qt::WindowMaximized);
    Formats::apply();

    auto* background = new GradientBackground(kSlateGrey, this);
    background->setObjectName(QStringLiteral("bkgMenuRapporti"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);

    // A white panel fixed at 620 by 400, centred on the grey background by the one-cell grid
    // below.
    auto* panel = new Panel(Qt::white, background, 14);
    panel->setObjectName(QStringLiteral("panMenuRapporti"));
    panel->setBorder(QColor(0xA9, 0xB4, 0xC0));
    panel->setFixedSize(620, 400);
    auto* centre = new QGridLayout(background);
    centre->addWidget(panel, 0, 0, Qt::AlignCenter);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(28, 22, 28, 18);
    layout->setSpacing(14);

    auto* top = new QHBoxLayout;
    auto* tile = new Picture(QStringLiteral("tile_rapporti"), QSize(150, 110), panel);
    tile->setObjectName(QStringLiteral("imgRapporti"));
    top->addWidget(tile);
    auto* entry = new QVBoxLayout;
    entry->setSpacing(10);
    intAnnoPreventivi = new QLabel(QStringLiteral("Archivio rapporti di prova:"), panel);
    intAnnoPreventivi->setObjectName(QStringLiteral("intAnnoPreventivi"));
    intAnnoPreventivi->setFont(makeFont(QStringLiteral("Tahoma"), 14, true));
    // The caption colour goes into a palette copied from this label and is reused for the Anno
    // label, so both captions share it.
    QPalette pal = intAnnoPreventivi->palette();
    pal.setColor(QPalette::WindowText, kCaption);
    intAnnoPreventivi->setPalette(pal);
    entry->addWidget(intAnnoPreventivi);

    auto* yearRow = new QHBoxLayout;
    yearRow->setSpacing(10);
    titAnnoPreventivi = new QLabel(QStringLiteral("Anno:"), panel);
    titAnnoPreventivi->setObjectName(QStringLiteral("titAnnoPreventivi"));
    titAnnoPreventivi->setFont(makeFont(QStringLiteral("Tahoma"), 12, true));
    titAnnoPreventivi->setPalette(pal);
    txtAnnoPreventivi = new QLineEdit(panel);
    txtAnnoPreventivi->setObjectName(QStringLiteral("txtAnnoPreventivi"));
    txtAnnoPreventivi->setFont(makeFont(QStringLiteral("Verdana"), 16, true));
    txtAnnoPreventivi->setAlignment(Qt::AlignCenter);
    txtAnnoPreventivi->setFixedSize(110, 38);
    titAnnoPreventivi->setBuddy(txtAnnoPreventivi);
    txtAnnoPreventivi->setAccessibleName(QStringLiteral("Anno dell'archivio dei rapporti di prova"));
    btnApriPreventivi = new QPushButton(QStringLiteral("Apri"), panel);
    btnApriPreventivi->setObjectName(QStringLiteral("btnApriPreventivi"));
    btnApriPreventivi->setFont(makeFont(QStringLiteral("Verdana"), 11, true));
    btnApriPreventivi->setFixedSize(110, 38);
    yearRow->addWidget(titAnnoPreventivi);
    yearRow->addWidget(txtAnnoPreventivi);
    yearRow->addWidget(btnApriPreventivi);
    yearRow->addStretch();
    entry->addLayout(yearRow);
    top->addLayout(entry, 1);
    layout->addLayout(top);

    lblInfo =
        new QLabel(QStringLiteral("In questo ambiente è possibile emettere e archiviare i rapporti di prova "
                                  "richiesti dai propri clienti."),
                   panel);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblInfo->setFont(makeFont(QStringLiteral("Verdana"), 11, false));
    layout->addWidget(lblInfo);
    layout->addStretch();

    imgGuida = new PictureButton(QStringLiteral("icon_guida"), panel);
    imgGuida->setObjectName(QStringLiteral("imgGuida"));
    imgGuida->setPictureSize(QSize(40, 40));
    imgGuida->setFixedSize(40, 40);
    CommandKeys::setUp(imgGuida, QStringLiteral("Guida"), QStringLiteral("Visualizza la guida in linea."));
    imgEsci = new PictureButton(QStringLiteral("icon_esci"), panel);
    imgEsci->setObjectName(QStringLiteral("imgEsci"));
    imgEsci->setPictureSize(QSize(40, 40));
    imgEsci->setFixedSize(40, 40);
    CommandKeys::setUp(imgEsci, QStringLiteral("Esci"), QStringLiteral("Torna al menu principale."));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(imgGuida);
    bottom->addStretch();
    bottom->addWidget(imgEsci);
    layout->addLayout(bottom);

    lblMemory = new QLabel(QStringLiteral("avvio"), this);
    lblMemory->setObjectName(QStringLiteral("lblMemory"));
    lblMemory->hide();

    // The year box: four characters, digits and the editing keys only; Enter moves to Apri.
    txtAnnoPreventivi->setMaxLength(4);
    Aids::digitsOnly(txtAnnoPreventivi);
    Aids::enterMovesTo(txtAnnoPreventivi, btnApriPreventivi);
    // A second Enter, now on Apri, opens the archive.
    Aids::onEnter(btnApriPreventivi, [this] { btnApriPreventivi->click(); });

    connect(btnApriPreventivi, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { btnApriPreventiviClick(); }); });
    connect(imgGuida, &PictureButton::clicked, this, [this] { guarded(this, [this] { imgGuidaClick(); }); });
    // Esci closes without touching lblMemory, so FormClose sees "avvio" and returns to the main
    // menu.
    connect(imgEsci, &PictureButton::clicked, this, &QWidget::close);
}

void TfrmMenuRapporti::FormShow() {
    // Today's year with at least four digits, zero-padded: 2024 gives "2024", and a year 987 would
    // give "0987".
    txtAnnoPreventivi->setText(QStringLiteral("%1").arg(app().today().year(), 4, 10, QLatin1Char('0')));
    // Reset on every showing, so an earlier Apri does not send a later plain close to the reports.
    lblMemory->setText(QStringLiteral("avvio"));
    txtAnnoPreventivi->setFocus(Qt::OtherFocusReason);
}

void TfrmMenuRapporti::btnApriPreventiviClick() {
    // Exactly four digits: the year names a file of the program folder and nothing else.
    const QString year = txtAnnoPreventivi->text();
    if (!fourAsciiDigits(year)) {
        Messages::warning(this,
                          QStringLiteral("Attenzione: indicare l'anno solare utilizzando quattro cifre."));
        txtAnnoPreventivi->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString trimmedYear = trimmed(year);
    // With no report window set, only the marker changes, and the switch in FormClose still
    // happens.
    if (m_report) {
        // The report window keeps its archive path in lblFile and reads it back through
        // archivePath, so this is how the chosen year reaches it.
        m_report->lblFile->setText(app().path(reportArchiveName(trimmedYear)));
        m_report->setWindowTitle(QStringLiteral(" Campionix - Rapporti di prova anno ") + trimmedYear);
    }
    lblMemory->setText(QStringLiteral("rapporti"));
    // Closing runs closeEvent, and FormClose then reads the "rapporti" marker set just above.
    close();
}

void TfrmMenuRapporti::imgGuidaClick() {
    showHelp(this, QStringLiteral("Applicazione Rapporti di prova."));
}

void TfrmMenuRapporti::FormClose() {
    // Only the exact text "rapporti" leads to the report window; any other text leads back to the
    // menu.
    if (lblMemory->text() == QStringLiteral("rapporti"))
        app().switchTo(this, QStringLiteral("frmRapporti"));
    else
        app().backToMenu(this);
}

void TfrmMenuRapporti::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Spontaneous show events come from the window system, such as a restore after minimising;
    // skipping them keeps the typed year from being reset.
    if (!e->spontaneous()) guarded(this, [this] { FormShow(); });
}

void TfrmMenuRapporti::closeEvent(QCloseEvent* e) {
    // The close is always accepted, and FormClose then decides where to go.
    e->accept();
    guarded(this, [this] { FormClose(); });
}

} // namespace campionix
