/*
 * Builds the small dialog that prints a card or shows its preview, and two helpers that templates
 * use for pictures and the print-date line. The constructor lays out a gradient background holding
 * a white panel with an explanatory picture, then the two buttons, and sizes and centres the
 * window. Pressing the main button runs btnStampaClick inside guarded: the subclass fills the
 * owned report, the report is prepared for today's date, then printed or previewed. The window is
 * accepted only when all those steps return without throwing.
 */
#include "output/printwindow.h"

#include "output/printing.h"
#include "ui/appcontext.h"
#include "ui/formats.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace campionix {

QImage artImage(const QString& art, const QSize& size) {
    // RGB32 has no alpha channel, so the white fill gives the artwork an opaque white ground.
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    Art::render(p, art, QRectF(QPointF(0, 0), QSizeF(size)));
    return img;
}

QString printDateLine(const QDateTime& when) {
    // Date and time both come from the one `when`, so they cannot straddle a change of minute or
    // day.
    return QStringLiteral("Stampa eseguita in data ") + Formats::shortDate(when.date()) +
           QStringLiteral(" alle ore ") + Formats::longTime(when.time());
}

PrintWindow::PrintWindow(Mode mode, const QString& objectName, const QString& caption,
                         const QColor& gradientTop, std::unique_ptr<PageReport> report, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      repDocumento(std::move(report)), m_mode(mode) {
    Formats::apply();
    setObjectName(objectName);
    setWindowTitle(caption);
    setAccessibleName(caption.trimmed());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // SetFixedSize makes the dialog take its layout's size hint and keeps the user from resizing
    // it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* background = new GradientBackground(gradientTop, this);
    outer->addWidget(background);
    auto* column = new QVBoxLayout(background);
    column->setContentsMargins(18, 18, 18, 16);
    column->setSpacing(14);

    auto* panel = new Panel(Qt::white, background, 8);
    panel->setBorder(QColor(0, 0, 0, 70));
    auto* inside = new QVBoxLayout(panel);
    inside->setContentsMargins(12, 10, 12, 10);
    const QString note =
        mode == Mode::Print ? QStringLiteral("nota_stampa") : QStringLiteral("nota_anteprima");
    imgLogo01 = new Picture(note, QSize(420, 150), panel);
    imgLogo01->setObjectName(QStringLiteral("imgLogo01"));
    // The accessible name states in words the message the mode's picture shows, so screen readers
    // can read it.
    imgLogo01->setAccessibleName(
        mode == Mode::Print
            ? QStringLiteral(
                  "La scheda corrente verrà stampata su carta con i dati inseriti. Premere Stampa per "
                  "avviare la stampa oppure Annulla per rinunciare.")
            : QStringLiteral(
                  "I dati vengono mostrati a video così come verranno stampati. Premere Mostra anteprima "
                  "per vedere il documento prima di stamparlo su carta."));
    inside->addWidget(imgLogo01);
    column->addWidget(panel);

    btnAnnulla = new QPushButton(QStringLiteral("Annulla"), background);
    btnAnnulla->setObjectName(QStringLiteral("btnAnnulla"));
    btnStampa = new QPushButton(
        mode == Mode::Print ? QStringLiteral("Stampa") : QStringLiteral("Mostra anteprima"), background);
    btnStampa->setObjectName(QStringLiteral("btnStampa"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    // Stampa is added first, so it sits left of Annulla after the stretch; each accessible name
    // repeats the button text.
    for (QPushButton* b : {btnStampa, btnAnnulla}) {
        b->setMinimumSize(130, 32);
        b->setAccessibleName(b->text());
        buttons->addWidget(b);
    }
    column->addLayout(buttons);
    // As the default button, Stampa is pressed by Enter.
    btnStampa->setDefault(true);

    // Only the main action runs inside guarded; Annulla just closes the window.
    connect(btnStampa, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnStampaClick(); }); });
    connect(btnAnnulla, &QPushButton::clicked, this, [this] { btnAnnullaClick(); });

    // Fixed size, centred on the window that opened it.
    adjustSize();
    if (owner) {
        // adjustSize ran first, so rect() already has its final size: a window 400 pixels wide has
        // rect().center().x() of 199, so centred on an owner whose centre is at x = 600 its left
        // edge is at 401.
        move(owner->mapToGlobal(owner->rect().center()) - rect().center());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void PrintWindow::btnStampaClick() {
    PageReport& report = *repDocumento;
    // The orientation is reset to portrait on every press, before the subclass fills the template.
    report.setPortrait();
    fill(report);
    report.prepare(app().today());
    // print's result is ignored: cancelling the print dialog still closes this window.
    if (m_mode == Mode::Print)
        Printing::print(this, report);
    else
        Printing::preview(this, report, false);
    // Reached only when nothing above threw; an exception skips it and the window stays open.
    accept();
}

void PrintWindow::btnAnnullaClick() {
    reject();
}

} // namespace campionix
