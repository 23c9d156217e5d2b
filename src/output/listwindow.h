#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QVBoxLayout;

namespace campionix {

class Picture;

namespace ArchiveIndex {
class IndexScan;
}

// The lines of a list window: plain text, all rows of one height and a fixed
// width, so a view shows 100,000 of them at once. The lines are kept as the code
// page's bytes, back to back; a line becomes text only when it is shown.
class LineListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    explicit LineListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // `lines` already in list order.
    void setLines(const QStringList& lines);
    // The lines `bytes` holds from each of `starts` to the next (the last to its end), shown in
    // the order `order` gives (row r is line order[r]).
    void setLines(QByteArray bytes, std::vector<qsizetype> starts, std::vector<qint32> order);
    void setItemSize(const QSize& size) { m_itemSize = size; }
    int count() const { return static_cast<int>(m_order.size()); }
    QByteArrayView lineBytes(int row) const;
    QString line(int row) const;
    // Every line as text, in list order.
    QStringList lines() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    QByteArray m_bytes;
    std::vector<qsizetype> m_starts;
    std::vector<qint32> m_order;
    QSize m_itemSize;
};

// The control of `window` with that name, never one of a secondary window it owns.
QWidget* controlOf(QWidget* window, const QString& name);

// A list line built from a raw record, in the code page's bytes.
using LineBuilder = QByteArray (*)(const char* record);

// The list window every search and summary shares: the sorted list of one line
// per record, the quick find inside it, the pick that finds the record of a line
// again, and the printout of the list. A secondary window: created fresh by its
// caller (the owner), shown with runModal, destroyed after.
class ListWindow : public QDialog {
    Q_OBJECT
  public:
    ~ListWindow() override;

    // The list panel, in the order of the window.
    QWidget* panContainer;
    Picture* imgLogo;
    QLabel* lblRigo01;
    QLabel* lblRigo02;
    Picture* imgLente;
    QLineEdit* txtTrova;
    QPushButton* btnTrova;
    QListView* lstRecords = nullptr;
    QLabel* lblRigo03;
    QLabel* lblTrovate = nullptr; // only in the search windows
    QPushButton* btnStampa;
    QPushButton* btnChiudi;

    // The lines on show, in list order (made as text on each call).
    QStringList lines() const { return m_model->lines(); }
    int lineCount() const { return m_model->count(); }
    // The selected line, or a null text.
    QString selectedLine() const;
    int selectedRow() const;
    void selectRow(int row);
    QString listTitle() const { return m_listTitle; }

    void btnTrovaClick();
    void lstRecordsDblClick();
    void btnStampaClick();
    void btnChiudiClick();

    static QString emptyListMessage();

    // A picked record and its 1-based position.
    struct Found {
        QByteArray record;
        qint64 position;
    };

  protected:
    // `file`, `recordSize` and `line` describe the archive and its line; the
    // subclass sets `m_path` before the list is filled or a line picked.
    ListWindow(QWidget* owner, const QString& name, const QString& caption, const QString& listTitle,
               int recordSize, LineBuilder line);

    // Builds the list panel into `parent`: it fills the window unless the
    // window adds its own panels (search windows).
    QWidget* buildListPanel(QWidget* parent, bool withCount);
    // Places the window's content (the list panel or the stack of panels) on
    // its background and fixes its size.
    void setContent(QWidget* content);
    // The tab order of the list panel, by member.
    void setListTabOrder(std::initializer_list<QWidget*> order);

    // Fills the list with the line of every record the scan passes, sorted. Throws ArchiveError.
    void fill(const ArchiveIndex::IndexScan& scan);
    // Empties the last searched text and the quick-find box.
    void resetQuickFind();
    // Items at least as wide as the longest line, so a list whose lines run
    // past the usual width can still be scrolled to their end.
    void widenToLongestLine();

    // The record of a picked line: the last record in file order whose line,
    // trimmed, equals it. Throws ArchiveError.
    std::optional<Found> findRecord(const QString& line) const;
    // Writes a found record into the owner.
    virtual void take(const Found& found) = 0;

    void done(int result) override;
    // A double click anywhere on the list: on a line it picks that line, on
    // empty space the selected line (none: the window closes).
    bool eventFilter(QObject* watched, QEvent* event) override;

    QWidget* owner() const { return m_owner; }
    // The owner's control of that name, never one of this window's own.
    template <typename T> T* ownerControl(const QString& name) const {
        return qobject_cast<T*>(controlOf(m_owner, name));
    }

    QString m_path;

  private:
    QWidget* m_owner;
    QString m_listTitle;
    int m_recordSize;
    LineBuilder m_line;
    LineListModel* m_model;
    QString m_lastSearch;
};

} // namespace campionix
