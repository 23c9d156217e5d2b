/*
 * Builds a dialog that previews the logo and lets the user replace it with a chosen JPEG or
 * bitmap, the built-in picture or a small white picture. The previewed picture is written to the
 * logo file on Applica. LogoPreview holds one QImage and paints it fitted and centred in a white
 * box with a border. Every TfrmLogo command ends in setPicture on that preview, so its image is
 * the only state btnApplicaClick writes. Callers call FormShow before running the dialog, because
 * the constructor leaves the preview empty.
 */
#include "reports/frmlogo.h"

#include "core/programfolder.h"
#include "ui/appcontext.h"
#include "ui/commandkeys.h"
#include "ui/logofile.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace campionix {

LogoPreview::LogoPreview(QWidget* parent) : QWidget(parent) {
    // Fixed at 298 by 186, the same size as sizeHint and as the corner-button overlay, so the
    // overlay's buttons sit exactly on the preview's lower corners.
    setFixedSize(298, 186);
}

void LogoPreview::setPicture(const QImage& picture) {
    m_picture = picture;
    // update schedules a repaint; without it the new picture would not appear until something else
    // repainted the box.
    update();
}

void LogoPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // White goes down first, so a null picture leaves a blank box and the margins around a fitted
    // picture are white.
    p.fillRect(rect(), Qt::white);
    if (!m_picture.isNull()) {
        // Fits the picture inside the box and keeps its proportions: a 596 by 186 picture becomes
        // 298 by 93, and a 100 by 200 one becomes 93 by 186.
        const QSize fitted = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
        // Centres the fitted size: for 298 by 93 the top-left corner is (0, 46), from (186 - 93) /
        // 2 with integer division.
        const QRect box(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(box, m_picture);
    }
    p.setPen(QColor(0x86, 0xAB, 0xD0));
    // Shrunk by one pixel on the right and bottom, because a one-pixel outline of rect() would
    // fall just outside the widget on those sides.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

QImage TfrmLogo::blankPicture() {
    // A non-null 2 by 2 white image: the preview paints it as a white square, which looks empty on
    // the white box, and Applica writes it like any other picture.
    QImage white(2, 2, QImage::Format_RGB32);
    white.fill(Qt::white);
    return white;
}

TfrmLogo::TfrmLogo(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmLogo"));
    setWindowTitle(QStringLiteral(" Impostazione Logo Ditta"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    imgTitolo = new Picture(QStringLiteral("logo_titolo"), QSize(420, 70), this);
    imgTitolo->setObjectName(QStringLiteral("imgTitolo"));
    imgTitolo->setAccessibleName(
        QStringLiteral("Caricare il logo in formato JPEG o Bitmap di 298 x 186 pixel"));
    layout->addWidget(imgTitolo, 0, Qt::AlignHCenter);

    // The preview with its two small buttons on its lower corners.
    auto* previewArea = new QWidget(this);
    // The preview and the corner box share cell 0, 0; the box is added later, so it lies on top
    // and its two buttons get the clicks.
    auto* grid = new QGridLayout(previewArea);
    grid->setContentsMargins(0, 0, 0, 0);
    imgLogo = new LogoPreview(previewArea);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    grid->addWidget(imgLogo, 0, 0, Qt::AlignCenter);
    imgEuro = new PictureButton(QStringLiteral("btn_predefinito"), previewArea);
    imgEuro->setObjectName(QStringLiteral("imgEuro"));
    imgEuro->setPictureSize(QSize(28, 28));
    imgEuro->setFixedSize(28, 28);
    CommandKeys::setUp(imgEuro, QStringLiteral("Ripristina l'immagine predefinita"),
                       QStringLiteral("Ripristina l'immagine predefinita."));
    btnCancLogo = new PictureButton(QStringLiteral("btn_gomma"), previewArea);
    btnCancLogo->setObjectName(QStringLiteral("btnCancLogo"));
    btnCancLogo->setPictureSize(QSize(28, 28));
    btnCancLogo->setFixedSize(28, 28);
    CommandKeys::setUp(btnCancLogo, QStringLiteral("Cancella il logo"), QStringLiteral("Cancella il logo."));
    auto* corners = new QHBoxLayout;
    corners->setContentsMargins(4, 4, 4, 4);
    corners->addWidget(imgEuro, 0, Qt::AlignBottom);
    corners->addStretch();
    corners->addWidget(btnCancLogo, 0, Qt::AlignBottom);
    auto* cornerBox = new QWidget(previewArea);
    cornerBox->setLayout(corners);
    cornerBox->setFixedSize(298, 186);
    cornerBox->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    grid->addWidget(cornerBox, 0, 0, Qt::AlignCenter);
    layout->addWidget(previewArea, 0, Qt::AlignHCenter);

    btnApplica = new QPushButton(QStringLiteral("Applica e chiudi"), this);
    btnApplica->setObjectName(QStringLiteral("btnApplica"));
    btnAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    btnAnnulla->setObjectName(QStringLiteral("btnAnnulla"));
    btnSfoglia = new QPushButton(QStringLiteral("Sfoglia..."), this);
    btnSfoglia->setObjectName(QStringLiteral("btnSfoglia"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSfoglia);
    buttons->addStretch();
    buttons->addWidget(btnApplica);
    buttons->addWidget(btnAnnulla);
    layout->addLayout(buttons);
    // Tab goes from Applica to Annulla to Sfoglia.
    setTabOrder(btnApplica, btnAnnulla);
    setTabOrder(btnAnnulla, btnSfoglia);

    // The two pictures the buttons put back, kept hidden.
    imgTemp = new QLabel(this);
    imgTemp->setObjectName(QStringLiteral("imgTemp"));
    imgTemp->setPixmap(QPixmap::fromImage(defaultLogo()));
    imgTemp->hide();
    imgBianco = new QLabel(this);
    imgBianco->setObjectName(QStringLiteral("imgBianco"));
    imgBianco->setPixmap(QPixmap::fromImage(blankPicture()));
    imgBianco->hide();

    // Turns a handler pointer into a slot that calls the handler through guarded with this dialog,
    // so the four picture commands share that wrapping; Annulla below goes straight to reject.
    auto guard = [this](void (TfrmLogo::*handler)()) {
        return [this, handler] { guarded(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(btnSfoglia, &QPushButton::clicked, this, guard(&TfrmLogo::btnSfogliaClick));
    connect(imgEuro, &PictureButton::clicked, this, guard(&TfrmLogo::imgEuroClick));
    connect(btnCancLogo, &PictureButton::clicked, this, guard(&TfrmLogo::btnCancLogoClick));
    connect(btnApplica, &QPushButton::clicked, this, guard(&TfrmLogo::btnApplicaClick));
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    btnApplica->setFocus(Qt::OtherFocusReason);
    // Runs last, once every widget is in the layout, so the fixed size is the one the full layout
    // asks for.
    setFixedSize(sizeHint());
}

void TfrmLogo::FormShow() {
    // Loads the current logo file into the preview, replacing whatever it showed.
    imgLogo->setPicture(readLogo(app().path(kLogoFile)));
}

void TfrmLogo::btnSfogliaClick() {
    const QString path =
        FileChooser::open(this, QStringLiteral("Selezionare il logo della Ditta in formato Jpeg o Bitmap."),
                          QStringLiteral("Immagine JPEG (*.jpg *.jpeg);;Immagine Bitmap (*.bmp)"), QString(),
                          {QStringLiteral("JPG"), QStringLiteral("JPEG"), QStringLiteral("BMP")});
    // An empty path means nothing was chosen, and the preview keeps its picture.
    if (path.isEmpty()) return;
    const QImage picked(path);
    // A file QImage cannot decode gives a null image, so the built-in picture is shown instead of
    // an empty box.
    imgLogo->setPicture(picked.isNull() ? defaultLogo() : picked);
}

void TfrmLogo::imgEuroClick() {
    imgLogo->setPicture(defaultLogo());
}

void TfrmLogo::btnCancLogoClick() {
    imgLogo->setPicture(blankPicture());
}

void TfrmLogo::btnApplicaClick() {
    try {
        // Writes whatever the preview holds, whether it was chosen, is the default or is blank.
        writeLogo(app().path(kLogoFile), imgLogo->picture());
    } catch (const std::exception&) {
        // The old Logo.bmp, if any, stays; nothing is said.
        imgLogo->setPicture(defaultLogo());
    }
    // Reached both on success and after a caught write failure, so the caller sees an accepted
    // dialog in both cases.
    accept();
}

} // namespace campionix
