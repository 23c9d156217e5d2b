/*
 * Gives command buttons a fixed key by object name from one table, and puts that key, a tooltip
 * and accessible texts on the button. setUp() creates a window-wide QShortcut owned by the button,
 * which clicks it only while the button can be used. shareKey() lets a picture borrow its
 * command's key for its tooltip, and keyReaching() follows that link back to the shortcut that
 * answers.
 */
#include "ui/commandkeys.h"

#include "ui/widgets.h"

#include <QAbstractButton>
#include <QShortcut>
#include <QVariant>

#include <array>

namespace campionix::CommandKeys {

namespace {

// The name is the object name of the button the key belongs to.
struct CommandKey {
    const char16_t* name;
    QKeyCombination key;
};

// Card commands, then the main menu. Navigation uses Alt with the paging keys,
// which no box of the program takes (a text box keeps Home and End, Ctrl+Home
// and Ctrl+End; a list keeps PgUp and PgDown).
const CommandKey kKeys[] = {
    {u"cmdNuovo", Qt::CTRL | Qt::Key_N},
    {u"cmdDuplica", Qt::CTRL | Qt::SHIFT | Qt::Key_D},
    {u"cmdFile", Qt::CTRL | Qt::SHIFT | Qt::Key_F},
    {u"cmdSalva", Qt::CTRL | Qt::Key_S},
    {u"cmdTrova", Qt::CTRL | Qt::Key_F},
    {u"cmdStorico", Qt::CTRL | Qt::SHIFT | Qt::Key_H},
    {u"cmdAnteprima", Qt::CTRL | Qt::SHIFT | Qt::Key_P},
    {u"cmdStampa", Qt::CTRL | Qt::Key_P},
    {u"cmdPDF", Qt::CTRL | Qt::SHIFT | Qt::Key_E},
    {u"cmdEmail", Qt::CTRL | Qt::SHIFT | Qt::Key_G},
    {u"cmdPDFAnno", Qt::CTRL | Qt::SHIFT | Qt::Key_Y},
    {u"cmdFirma", Qt::CTRL | Qt::SHIFT | Qt::Key_K},
    {u"cmdVerificaPDF", Qt::CTRL | Qt::SHIFT | Qt::Key_V},
    {u"btnCartella", Qt::CTRL | Qt::SHIFT | Qt::Key_C},
    {u"cmdRicontatta", Qt::CTRL | Qt::Key_R},
    {u"cmdImporta", Qt::CTRL | Qt::Key_I},
    {u"cmdNonConsegnati", Qt::CTRL | Qt::SHIFT | Qt::Key_N},
    {u"cmdFuoriLimite", Qt::CTRL | Qt::SHIFT | Qt::Key_L},
    {u"cmdAndamento", Qt::CTRL | Qt::SHIFT | Qt::Key_T},
    {u"cmdImportaRisultati", Qt::CTRL | Qt::SHIFT | Qt::Key_I},
    {u"cmdNumerazione", Qt::CTRL | Qt::SHIFT | Qt::Key_M},
    {u"cmdEsporta", Qt::CTRL | Qt::SHIFT | Qt::Key_X},
    {u"btnLogo", Qt::CTRL | Qt::SHIFT | Qt::Key_O},
    {u"cmdGuida", QKeyCombination(Qt::Key_F1)},
    {u"cmdEsci", Qt::CTRL | Qt::Key_W},
    {u"cmdPrimo", Qt::ALT | Qt::Key_Home},
    {u"cmdIndietro", Qt::ALT | Qt::Key_PageUp},
    {u"cmdAvanti", Qt::ALT | Qt::Key_PageDown},
    {u"cmdUltimo", Qt::ALT | Qt::Key_End},
    {u"btnClienti", Qt::ALT | Qt::Key_C},
    {u"btnAnalisi", Qt::ALT | Qt::Key_A},
    {u"btnRapporti", Qt::ALT | Qt::Key_R},
    {u"imgGuida", QKeyCombination(Qt::Key_F1)},
    {u"imgInfo", Qt::ALT | Qt::Key_I},
    {u"imgCopyright", Qt::ALT | Qt::Key_K},
    {u"imgSito", Qt::ALT | Qt::Key_W},
    {u"imgEsci", Qt::CTRL | Qt::Key_Q},
    {u"imgBackup", Qt::ALT | Qt::Key_B},
    {u"btnCrea", Qt::CTRL | Qt::SHIFT | Qt::Key_B},
    {u"btnRipristina", Qt::CTRL | Qt::SHIFT | Qt::Key_R},
    // The pictures beside the fields and in the small windows: Alt with a letter of the command.
    {u"btnCodFisc", Qt::ALT | Qt::Key_F},
    {u"btnCodFiscLab", Qt::ALT | Qt::SHIFT | Qt::Key_F},
    {u"btnPartitaIva", Qt::ALT | Qt::Key_V},
    {u"btnPartitaIvaLab", Qt::ALT | Qt::SHIFT | Qt::Key_V},
    {u"btnCarta", Qt::ALT | Qt::Key_T},
    {u"btnIban", Qt::ALT | Qt::Key_I},
    {u"btnEmail", Qt::ALT | Qt::Key_E},
    {u"impCliente", Qt::ALT | Qt::Key_C},
    {u"btnOraRic", Qt::ALT | Qt::Key_O},
    {u"btnRisultati_A", Qt::ALT | Qt::Key_R},
    {u"btnDatiGen_B", Qt::ALT | Qt::Key_G},
    {u"imgCancella01", Qt::ALT | Qt::Key_1},
    {u"imgCancella02", Qt::ALT | Qt::Key_2},
    {u"imgCancella03", Qt::ALT | Qt::Key_3},
    {u"imgEuro", Qt::ALT | Qt::Key_P},
    {u"btnCancLogo", Qt::ALT | Qt::Key_Delete},
    {u"imgEmail", Qt::ALT | Qt::Key_E},
    {u"imgWeb", Qt::ALT | Qt::Key_W},
    {u"imgPDF", Qt::ALT | Qt::Key_P},
    // The card history window, and the verification of every history in the backup window.
    {u"btnVerifica", Qt::CTRL | Qt::SHIFT | Qt::Key_K},
    {u"btnMostra", Qt::CTRL | Qt::SHIFT | Qt::Key_V},
    {u"btnStampa", Qt::CTRL | Qt::Key_P},
};

// The dynamic property that shareKey sets on a picture, holding the command whose key it borrows;
// keyReaching reads it.
const char* const kSameKeyAs = "campionixSameKeyAs";

} // namespace

// A linear scan by object name. Each name occurs once in the table, so the first match is the only
// one, though one key may serve two names (F1 for cmdGuida and imgGuida). An unknown name gives an
// empty sequence, which setUp and tooltip treat as no key.
QKeySequence keyOf(QStringView commandName) {
    for (const CommandKey& k : kKeys)
        if (commandName == QStringView(k.name)) return QKeySequence(k.key);
    return {};
}

// Every entry in table order, including names that share a key.
QList<std::pair<QString, QKeySequence>> all() {
    QList<std::pair<QString, QKeySequence>> out;
    for (const CommandKey& k : kKeys)
        out.append({QString::fromUtf16(k.name), QKeySequence(k.key)});
    return out;
}

// NativeText gives the platform's spelling of the key, e.g. "Salva" with Ctrl+S reads "Salva
// (Ctrl+S)"; an empty sentence gives only the keys.
QString tooltip(const QString& sentence, const QKeySequence& key) {
    if (key.isEmpty()) return sentence;
    const QString keys = key.toString(QKeySequence::NativeText);
    return sentence.isEmpty() ? keys : sentence + QStringLiteral(" (") + keys + u')';
}

// The picture gets no shortcut of its own. Its tooltip shows the command's key after its
// accessible description, or after its name when it has none, and a PictureButton is taken out of
// the focus chain.
void shareKey(QAbstractButton* picture, QAbstractButton* command) {
    picture->setProperty(kSameKeyAs, QVariant::fromValue(static_cast<QObject*>(command)));
    const QString said = picture->accessibleDescription().isEmpty() ? picture->accessibleName()
                                                                    : picture->accessibleDescription();
    picture->setToolTip(tooltip(said, keyOf(command->objectName())));
    if (qobject_cast<PictureButton*>(picture)) picture->setFocusPolicy(Qt::NoFocus);
}

QKeySequence keyReaching(const QAbstractButton* button) {
    const QObject* keyed = button;
    // A button that borrows a key is looked up through the command it names; a stored null pointer
    // gives no key.
    if (const QVariant other = button->property(kSameKeyAs); other.isValid()) keyed = other.value<QObject*>();
    if (!keyed) return {};
    // Only shortcuts created directly on the button, as setUp does, count; the first one with a
    // key is returned.
    for (const QShortcut* s : keyed->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
        if (!s->key().isEmpty()) return s->key();
    return {};
}

void setUp(QAbstractButton* command, const QString& label, const QString& sentence) {
    const QKeySequence key = keyOf(command->objectName());
    // With a label, the label is the accessible name and the sentence its description; without
    // one, the sentence is the name. The tooltip prefers the sentence.
    command->setAccessibleName(label.isEmpty() ? sentence : label);
    if (!label.isEmpty()) command->setAccessibleDescription(sentence);
    command->setToolTip(tooltip(sentence.isEmpty() ? label : sentence, key));
    auto* picture = qobject_cast<PictureButton*>(command);
    if (picture) command->setFocusPolicy(Qt::NoFocus);
    // A command with no key in the table still gets its texts, but no shortcut.
    if (key.isEmpty()) return;
    // Owned by the command: it answers only while the command is visible and enabled in the active window.
    auto* shortcut = new QShortcut(key, command);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(false);
    QObject::connect(shortcut, &QShortcut::activated, command, [command, picture] {
        // The checks run at each press, so a hidden or disabled command, or a picture that is not
        // reactive, ignores the key; with auto-repeat off, holding the key clicks once.
        if (!command->isEnabled() || !command->isVisible()) return;
        if (picture && !picture->isReactive()) return;
        command->click();
    });
}

} // namespace campionix::CommandKeys
