/*
 * Builds a fixed-size dialog for the first number of automatic report numbering and for whether
 * the year follows that number. When the hidden lblMemory holds "rapporti", its default, FormShow
 * reads both values from the numbering section of the settings file and btnApplicaClick writes
 * them back. With any other text the dialog only shows and accepts. Callers set lblMemory and the
 * title, then call FormShow before running it. Leaving the start box triggers a small event filter
 * that replaces the box's text with the result of Numbering::normaliseStart.
 */
#include "reports/frmnumerazione.h"

#include "core/numbering.h"
#include "core/programfolder.h"
#include "storage/codepage.h"
#include "storage/inifile.h"
#include "storage/record.h"
#include "ui/aids.h"
#include "ui/appcontext.h"
#include "ui/formats.h"
#include "ui/messages.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace campionix {

namespace {

// Leaving the box runs `action`.
class LeaveFilter : public QObject {
  public:
    // Parented to the watched box, so it is destroyed with the box and needs no other owner.
    LeaveFilter(QObject* watched, std::function<void()> action)
        : QObject(watched), m_action(std::move(action)) {
        watched->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Any loss of focus counts, whatever its reason, such as Tab, a click elsewhere or the
        // window losing activation.
        if (e->type() == QEvent::FocusOut) m_action();
        // Returning false lets the box still receive the focus-out event.
        return false;
    }

  private:
    std::function<void()> m_action;
};

} // namespace

TfrmNumerazione::TfrmNumerazione(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmNumerazione"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    Formats::apply();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    imgLogo = new Picture(QStringLiteral("numerazione_info"), QSize(460, 96), this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    const QString explanation = QStringLiteral("Utilizzare questa funzione per avviare la numerazione "
                                               "automatica dei documenti da un numero superiore "
                                               "a 1. La numerazione automatica funziona soltanto se si preme "
                                               "Nuovo prima di compilare il documento.");
    imgLogo->setToolTip(explanation);
    imgLogo->setAccessibleName(explanation);
    layout->addWidget(imgLogo, 0, Qt::AlignHCenter);

    grpNumerazione = new QGroupBox(QStringLiteral(" Inizia numerazione da: "), this);
    grpNumerazione->setObjectName(QStringLiteral("grpNumerazione"));
    QFont groupFont(QStringLiteral("Tahoma"), 10);
    groupFont.setBold(true);
    grpNumerazione->setFont(groupFont);
    auto* group = new QHBoxLayout(grpNumerazione);
    group->setContentsMargins(16, 14, 16, 10);
    // Starts at "1" and takes at most five characters.
    txtInizio = new QLineEdit(QStringLiteral("1"), grpNumerazione);
    txtInizio->setObjectName(QStringLiteral("txtInizio"));
    txtInizio->setMaxLength(5);
    QFont boxFont(QStringLiteral("Verdana"), 14);
    boxFont.setBold(true);
    txtInizio->setFont(boxFont);
    txtInizio->setAlignment(Qt::AlignCenter);
    txtInizio->setFixedSize(110, 32);
    txtInizio->setAccessibleName(QStringLiteral("Inizia numerazione da"));
    group->addStretch();
    group->addWidget(txtInizio);
    group->addStretch();
    layout->addWidget(grpNumerazione);
    effInizio = Aids::focusRectangle(txtInizio, QStringLiteral("effInizio"));

    chkTipo =
        new QCheckBox(QStringLiteral("Indica l'anno solare dopo il numero progressivo del documento"), this);
    chkTipo->setObjectName(QStringLiteral("chkTipo"));
    layout->addWidget(chkTipo);

    btnAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    btnAnnulla->setObjectName(QStringLiteral("btnAnnulla"));
    btnApplica = new QPushButton(QStringLiteral("Applica e chiudi"), this);
    btnApplica->setObjectName(QStringLiteral("btnApplica"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnAnnulla);
    buttons->addWidget(btnApplica);
    layout->addLayout(buttons);

    // Defaults to "rapporti", so the dialog reads and writes the settings unless its caller
    // changes this text first.
    lblMemory = new QLabel(QStringLiteral("rapporti"), this);
    lblMemory->setObjectName(QStringLiteral("lblMemory"));
    lblMemory->hide();

    Aids::digitsOnly(txtInizio);
    Aids::enterMovesTo(txtInizio, btnApplica);
    new LeaveFilter(txtInizio, [this] { txtInizioExit(); });

    connect(btnApplica, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { btnApplicaClick(); }); });
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    // Fixed to the size the finished layout asks for.
    setFixedSize(sizeHint());
}

bool TfrmNumerazione::editsReports() const {
    return lblMemory->text() == QStringLiteral("rapporti");
}

void TfrmNumerazione::FormShow() {
    if (editsReports()) {
        const QString settings = app().path(kSettingsFile);
        try {
            // Values come back in the order of the keys: rule[0] is the start and rule[1] is the
            // year flag.
            const QStringList rule =
                iniRead(settings, kNumberingSection, {kNumberingStartKey, kNumberingYearKey});
            txtInizio->setText(rule[0]);
            chkTipo->setChecked(Numbering::yearSuffixOn(rule[1]));
        } catch (const IniError&) {
            // An unreadable settings file shows the defaults.
        }
    }
    // Whether the read succeeded, failed or was skipped, a blank start box is shown as "1".
    if (trimmed(txtInizio->text()).isEmpty()) txtInizio->setText(QStringLiteral("1"));
    txtInizio->setFocus(Qt::OtherFocusReason);
}

void TfrmNumerazione::txtInizioExit() {
    // Runs on every focus loss, so the box holds the normalised text rather than what was typed.
    txtInizio->setText(Numbering::normaliseStart(txtInizio->text()));
}

void TfrmNumerazione::btnApplicaClick() {
    if (editsReports()) {
        try {
            // Stores the trimmed start text, and kSi or kNo for the checkbox.
            iniWrite(app().path(kSettingsFile), kNumberingSection,
                     {{kNumberingStartKey, trimmed(txtInizio->text())},
                      {kNumberingYearKey, chkTipo->isChecked() ? kSi : kNo}});
        } catch (const IniError&) {
            // The window stays open: the user can try again or cancel.
            Messages::warning(this,
                              QStringLiteral("Attenzione: il sistema non permette di salvare le impostazioni "
                                             "di numerazione.\n\r\n\rAccertarsi di possedere i privilegi di "
                                             "scrittura nella cartella di installazione del programma."));
            return;
        }
    }
    // Reached after a successful write, or straight away when the dialog does not edit the
    // reports.
    accept();
}

} // namespace campionix
