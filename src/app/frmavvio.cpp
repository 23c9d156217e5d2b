/*
 * Builds the start-up menu: a maximized window whose gradient background centres a fixed-size
 * white panel. The panel holds a top row of icons around a heading, three columns of clickable
 * pictures, and a bottom row. Each column's tile, button and description open the same area window
 * through switchWindow. The remaining pictures open the info, help, credits and backup windows,
 * the web site, or quit. Closing this window or pressing the exit picture ends the application.
 */
#include "app/frmavvio.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/frmbackup.h"
#include "app/helptexts.h"
#include "app/helpwindows.h"
#include "app/windows.h"
#include "clients/frmclienti.h"
#include "models/frmparametri.h"
#include "reports/frmmenurapporti.h"
#include "ui/appcontext.h"
#include "ui/commandkeys.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace campionix {

namespace {

// Creates a picture button owned by parent and gives it an object name. It fixes both the drawn
// picture and the widget to the same size, so layouts can only place it, never stretch it.
PictureButton* picture(QWidget* parent, const QString& name, const QString& art, const QSize& size) {
    auto* p = new PictureButton(art, parent);
    p->setObjectName(name);
    p->setPictureSize(size);
    p->setFixedSize(size);
    return p;
}

} // namespace

// Returns a constant string, opened by the site banner's click handler at the end of the
// constructor.
QString TfrmAvvio::webSite() {
    return QStringLiteral("https://www.campionix.it");
}

TfrmAvvio::TfrmAvvio(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmAvvio"));
    setWindowTitle(QStringLiteral(" Campionix"));
    setWindowIcon(Art::icon(QStringLiteral("app_icon")));
    setWindowState(Qt::WindowMaximized);

    // The background fills the whole window with zero margins. The panel below sits in a one-cell
    // grid with AlignCenter, so it keeps its 960×650 size and stays centred however large the
    // maximized window is.
    auto* background = new GradientBackground(QColor(0x5D, 0x85, 0xA6), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);

    auto* panel = new Panel(Qt::white, background, 14);
    panel->setObjectName(QStringLiteral("panMenu"));
    panel->setFixedSize(960, 650);
    auto* centre = new QGridLayout(background);
    centre->addWidget(panel, 0, 0, Qt::AlignCenter);

    imgInfo = picture(panel, QStringLiteral("imgInfo"), QStringLiteral("icon_info"), QSize(40, 40));
    imgBackup = picture(panel, QStringLiteral("imgBackup"), QStringLiteral("icon_backup"), QSize(40, 40));
    imgIcona = new Picture(QStringLiteral("app_icon"), QSize(64, 64), panel);
    imgIcona->setObjectName(QStringLiteral("imgIcona"));
    imgTitolo = new Picture(QStringLiteral("menu_title"), QSize(520, 80), panel);
    imgTitolo->setObjectName(QStringLiteral("imgTitolo"));
    imgSottotitolo = new Picture(QStringLiteral("menu_subtitle"), QSize(520, 30), panel);
    imgSottotitolo->setObjectName(QStringLiteral("imgSottotitolo"));
    imgGuida = picture(panel, QStringLiteral("imgGuida"), QStringLiteral("icon_guida"), QSize(40, 40));

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->addWidget(imgInfo, 0, Qt::AlignTop);
    top->addSpacing(10);
    top->addWidget(imgBackup, 0, Qt::AlignTop);
    top->addStretch();
    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    heading->addWidget(imgIcona, 0, Qt::AlignHCenter);
    heading->addWidget(imgTitolo, 0, Qt::AlignHCenter);
    heading->addWidget(imgSottotitolo, 0, Qt::AlignHCenter);
    top->addLayout(heading);
    top->addStretch();
    // The heading stays centred: the right side balances the two icons on the left.
    top->addSpacing(50);
    top->addWidget(imgGuida, 0, Qt::AlignTop);
    layout->addLayout(top);
    layout->addSpacing(26);

    // Each entry holds the addresses of three member pointers, so the loop can fill imgClienti,
    // btnClienti and so on through *c.tile. These members must be assigned here, before the
    // connect loops further down read them.
    struct Column {
        PictureButton** tile;
        PictureButton** button;
        PictureButton** info;
        const char* area;
        const char* name;
        const char16_t* title; // what the three pictures open, for screen readers and tooltips
    };
    const Column columns[] = {
        {&imgClienti, &btnClienti, &infClienti, "clienti", "Clienti", u"Anagrafica clienti"},
        {&imgAnalisi, &btnAnalisi, &infAnalisi, "analisi", "Analisi", u"Modelli di analisi"},
        {&imgRapporti, &btnRapporti, &infRapporti, "rapporti", "Rapporti", u"Rapporti di prova"}};
    auto* areas = new QHBoxLayout;
    areas->setSpacing(48);
    areas->addStretch();
    // Object and art names come from the entry's two strings. For "clienti"/"Clienti" this gives
    // imgClienti, btnClienti and infClienti, with the art tile_clienti, btn_clienti and
    // inf_clienti, at 220×160, 220×44 and 220×70.
    for (const Column& c : columns) {
        const QString area = QLatin1StringView(c.area);
        const QString name = QLatin1StringView(c.name);
        auto* col = new QVBoxLayout;
        col->setSpacing(10);
        *c.tile =
            picture(panel, QStringLiteral("img") + name, QStringLiteral("tile_") + area, QSize(220, 160));
        *c.button =
            picture(panel, QStringLiteral("btn") + name, QStringLiteral("btn_") + area, QSize(220, 44));
        *c.info = picture(panel, QStringLiteral("inf") + name, QStringLiteral("inf_") + area, QSize(220, 70));
        // All three pictures of a column get the same title and an empty description.
        for (PictureButton* p : {*c.tile, *c.button, *c.info})
            CommandKeys::setUp(p, QString::fromUtf16(c.title), {});
        // The tile and the description answer the key of the column's button.
        CommandKeys::shareKey(*c.tile, *c.button);
        CommandKeys::shareKey(*c.info, *c.button);
        col->addWidget(*c.tile);
        col->addWidget(*c.button);
        col->addWidget(*c.info);
        areas->addLayout(col);
    }
    areas->addStretch();
    layout->addLayout(areas);
    layout->addStretch();

    imgCopyright =
        picture(panel, QStringLiteral("imgCopyright"), QStringLiteral("icon_copyright"), QSize(40, 40));
    imgSito = picture(panel, QStringLiteral("imgSito"), QStringLiteral("banner_sito"), QSize(468, 60));
    imgEsci = picture(panel, QStringLiteral("imgEsci"), QStringLiteral("icon_esci"), QSize(40, 40));
    // These five pictures get a title only; the backup picture is set up separately because it
    // also gets a description.
    const std::pair<PictureButton*, QString> names[] = {
        {imgInfo, QStringLiteral("Informazioni su Campionix")},
        {imgGuida, QStringLiteral("Guida")},
        {imgCopyright, QStringLiteral("Riconoscimenti")},
        {imgSito, QStringLiteral("Sito web di Campionix")},
        {imgEsci, QStringLiteral("Esci")},
    };
    for (const auto& [p, name] : names)
        CommandKeys::setUp(p, name, {});
    CommandKeys::setUp(imgBackup, QStringLiteral("Copia di sicurezza"),
                       QStringLiteral("Crea o ripristina una copia di sicurezza dei dati."));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(imgCopyright, 0, Qt::AlignBottom);
    bottom->addStretch();
    bottom->addWidget(imgSito);
    bottom->addStretch();
    bottom->addWidget(imgEsci, 0, Qt::AlignBottom);
    layout->addLayout(bottom);

    // A column's three pictures all open its area.
    for (PictureButton* p : {imgClienti, btnClienti, infClienti})
        connect(p, &PictureButton::clicked, this, [this] { switchWindow(this, windows().frmClienti); });
    // Each of the nine connects uses this window as context, so the connections end when the
    // window is destroyed.
    for (PictureButton* p : {imgAnalisi, btnAnalisi, infAnalisi})
        connect(p, &PictureButton::clicked, this, [this] { switchWindow(this, windows().frmParametri); });

    for (PictureButton* p : {imgRapporti, btnRapporti, infRapporti})
        connect(p, &PictureButton::clicked, this, [this] { switchWindow(this, windows().frmMenuRapporti); });

    connect(imgInfo, &PictureButton::clicked, this, [this] { openInfo(this); });
    connect(imgGuida, &PictureButton::clicked, this, [this] { showHelp(this, HelpTexts::overviewTitle()); });
    connect(imgCopyright, &PictureButton::clicked, this, [this] { openCredits(this); });
    connect(imgBackup, &PictureButton::clicked, this, [this] { openBackup(this); });

    // These two handlers capture nothing: webSite() is static, and quitting goes through the
    // shared app() context.
    connect(imgSito, &PictureButton::clicked, this, [] { TMisc::Open(webSite()); });
    connect(imgEsci, &PictureButton::clicked, this, [] { app().quit(); });
}

// The close is accepted and then the whole application quits, the same as the exit picture, so
// closing the menu never leaves the other windows running without it.
void TfrmAvvio::closeEvent(QCloseEvent* e) {
    e->accept();
    app().quit();
}

} // namespace campionix
