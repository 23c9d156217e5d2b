/*
 * Builds a QInputDialog from a TextQuestion and shows it through runModal, so a test hook can
 * answer it like any other modal window.
 */
#include "ui/textquestion.h"

#include "ui/services.h"

#include <QInputDialog>
#include <QLineEdit>

namespace campionix {

std::optional<QString> askText(QWidget* parent, const TextQuestion& question) {
    QInputDialog box(parent);
    box.setObjectName(question.name);
    box.setWindowTitle(question.title);
    box.setLabelText(question.label);
    box.setInputMode(QInputDialog::TextInput);
    box.setTextEchoMode(question.password ? QLineEdit::Password : QLineEdit::Normal);
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Annulla"));
    box.resize(520, box.sizeHint().height());
    // The inner line edit gets a fixed object name so it can be found by name; without one, the
    // naming and the length limit are skipped.
    if (auto* edit = box.findChild<QLineEdit*>()) {
        edit->setObjectName(question.password ? QStringLiteral("txtPassword") : QStringLiteral("txtTesto"));
        edit->setAccessibleName(question.label);
        if (question.maxLength > 0) edit->setMaxLength(question.maxLength);
    }
    // Any result other than Accepted, including one from the hook, counts as a cancel.
    if (runModal(&box) != QDialog::Accepted) return std::nullopt;
    return box.textValue();
}

} // namespace campionix
