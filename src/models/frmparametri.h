#pragma once

#include "storage/records.h"

#include <QWidget>

#include <array>
#include <memory>
#include <string_view>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace campionix {

class CardArchive;
class Picture;
class PictureButton;
class StatusHover;

// The four boxes of a parameter line, left to right. Each box is named "txt"
// + its record field ("txtParametro07" shows the field Parametro07).
struct ModelLineColumn {
    std::string_view field;  // record field prefix
    const char16_t* heading; // column heading
    int stretch;             // share of the line's width
    bool centred;
    const char16_t* spoken; // accessible name, with the line number after it
};

inline constexpr std::array<ModelLineColumn, 4> kModelLineColumns{{
    {"Parametro", u"PARAMETRO", 40, false, u"Parametro"},
    {"Metodo", u"METODO DI PROVA", 52, false, u"Metodo di prova"},
    {"UM", u"U.M.", 14, true, u"Unità di misura"},
    {"Limite", u"LIMITE", 14, true, u"Limite"},
}};

inline constexpr int kModelLines = 30;
inline constexpr int kModelLinesPerPage = 15;

// Capacity of a model field (numbered fields by line), -1 when the record has no such field.
constexpr int modelCapacity(std::string_view field, int line = 0) {
    for (const FieldDef& f : kModelloFields)
        if (f.prefix == field && f.number == line) return f.capacity;
    return -1;
}

// The same capacity on every line, or -1.
constexpr int modelColumnCapacity(std::string_view field) {
    const int first = modelCapacity(field, 1);
    for (int n = 1; n <= kModelLines; ++n)
        if (modelCapacity(field, n) != first) return -1;
    return first;
}

static_assert(modelCapacity("Analisi") == 120 && modelCapacity("Campione") == 120);
static_assert(modelColumnCapacity("Parametro") == 120 && modelColumnCapacity("Metodo") == 120);
static_assert(modelColumnCapacity("UM") == 30 && modelColumnCapacity("Limite") == 30);
static_assert(kModelLines == 2 * kModelLinesPerPage);

// The analysis model card: one TSchedaModello on screen, thirty parameter
// lines on two pages, and the archive commands of Parametri_Chimici.pro.
class TfrmParametri : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmParametri(QWidget* parent = nullptr);
    ~TfrmParametri() override;

    // Record <-> screen, field by field by control name.
    void MostraModello(const Record& record);
    void RaccogliModello(Record& record);

    // Empty new card on page 1, focus in the analysis name.
    void SvuotaScheda();

    void FormCreate();
    void FormShow();
    void FormClose();

    void btnAvantiClick();
    void btnIndietroClick();
    void cmdNuovoClick();
    void cmdSalvaClick();
    void cmdDuplicaClick();
    void cmdTrovaClick();
    void cmdStoricoClick();
    void cmdPrimoClick();
    void cmdIndietroClick();
    void cmdAvantiClick();
    void cmdUltimoClick();
    void cmdEsportaClick();
    void cmdEsciClick();
    void cmdFileClick();
    void cmdGuidaClick();
    void cmdStampaClick();
    void cmdAnteprimaClick();

    // The box of `column` (index into kModelLineColumns) on `line` (1-30).
    QLineEdit* lineBox(int line, int column) const;
    QLineEdit* txtParametro(int line) const { return lineBox(line, 0); }
    QLineEdit* txtMetodo(int line) const { return lineBox(line, 1); }
    QLineEdit* txtUM(int line) const { return lineBox(line, 2); }
    QLineEdit* txtLimite(int line) const { return lineBox(line, 3); }
    // titCampo01-titCampo10.
    QLabel* titCampo(int n) const { return m_titCampo.at(n - 1); }
    // The sentence of the status line for a control ("" for none).
    QString statusSentence(QWidget* control) const;

    PictureButton* cmdNuovo;
    PictureButton* cmdDuplica;
    PictureButton* cmdSalva;
    PictureButton* cmdTrova;
    PictureButton* cmdStorico;
    PictureButton* cmdFile;
    PictureButton* cmdAnteprima;
    PictureButton* cmdStampa;
    PictureButton* cmdPrimo;
    PictureButton* cmdIndietro;
    QLabel* lblPosizione;
    PictureButton* cmdAvanti;
    PictureButton* cmdUltimo;
    PictureButton* cmdEsporta;
    PictureButton* cmdGuida;
    PictureButton* cmdEsci;

    QLabel* titCampo01;
    QLineEdit* txtAnalisi;
    Picture* icoCodice;
    QLabel* titCampo02;
    QLineEdit* txtCampione;
    Picture* icoCampione;

    QWidget* panParametri;
    QWidget* panPag01;
    QWidget* panPag02;
    QPushButton* btnIndietro;
    QLabel* lblPag;
    QPushButton* btnAvanti;
    QLabel* panInfo;

    std::array<QLabel*, 3> lblFile;
    std::array<QLabel*, 3> lblDesc;

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void buildToolbar(QWidget* panel, QVBoxLayout* layout);
    void buildNames(QWidget* panel, QVBoxLayout* layout);
    QWidget* buildPage(QWidget* parent, int page);
    void showPage(int page);
    void clearAttachments();

    std::array<QLabel*, 10> m_titCampo{};
    std::array<std::array<QLineEdit*, 4>, kModelLines> m_lines{};
    StatusHover* m_status = nullptr;
    std::unique_ptr<CardArchive> m_archive;
};

} // namespace campionix
