#include "core/archiveindex.h"

#include "core/cardhistory.h"
#include "core/programfolder.h"
#include "storage/archivio.h"
#include "storage/records.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <stdexcept>

namespace campionix::ArchiveIndex {

namespace {

std::vector<FieldDef> named(const RecordLayout& layout, std::initializer_list<const char16_t*> names) {
    std::vector<FieldDef> out;
    for (const char16_t* n : names) {
        const FieldDef* f = layout.find(QStringView(n));
        if (!f) throw std::logic_error("index field missing from the record");
        out.push_back(*f);
    }
    return out;
}

CardIndex::Fields clientFields() {
    // The client search's ten filters, the lines of the search and of the clients to recontact,
    // the recontact flag, and the e-mail the report card looks up by the client's name.
    return CardIndex::Fields::of(
        TSchedaCliente::Size,
        named(TSchedaCliente::layoutDef(),
              {u"Cliente", u"Recapito", u"ComuneRes", u"PartitaIva", u"CodFisc", u"Documento", u"Occupazione",
               u"Prodotti", u"Zona", u"Questioni", u"Note", u"Ricontatta", u"Email"}));
}

CardIndex::Fields modelFields() {
    return CardIndex::Fields::of(TSchedaModello::Size,
                                 named(TSchedaModello::layoutDef(), {u"Analisi", u"Campione"}));
}

CardIndex::Fields reportFields() {
    // The report search's ten filters and its line, the delivered flag, the sampling date of the
    // trend, and the thirty result lines the out-of-limit list and the trend read.
    std::vector<FieldDef> fields =
        named(TSchedaRapporto::layoutDef(),
              {u"NumRap", u"Cliente", u"Data", u"Analisi", u"Campione", u"CodFisc", u"LuogoPrel", u"Cura",
               u"Contenitore", u"Osservazioni", u"Consegnato", u"DataPrel"});
    for (const char* prefix : {"Parametro", "UM", "Risultato", "Limite"})
        for (int n = 1; n <= 30; ++n) {
            const FieldDef* f = TSchedaRapporto::layoutDef().find(QString::fromLatin1(prefix) +
                                                                  QString::number(n).rightJustified(2, u'0'));
            if (!f) throw std::logic_error("index field missing from the record");
            fields.push_back(*f);
        }
    // The report number (the first field) is kept in memory for every card: a save asks whether
    // another card holds it.
    return CardIndex::Fields::of(TSchedaRapporto::Size, std::move(fields), {0});
}

} // namespace

const CardIndex::Fields& fieldsOf(int recordSize) {
    static const CardIndex::Fields clients = clientFields();
    static const CardIndex::Fields models = modelFields();
    static const CardIndex::Fields reports = reportFields();
    switch (recordSize) {
    case TSchedaCliente::Size:
        return clients;
    case TSchedaModello::Size:
        return models;
    case TSchedaRapporto::Size:
        return reports;
    default:
        throw std::logic_error("no index for cards of this size");
    }
}

CardIndex::Catalog& catalogOf(const QString& archivePath, int recordSize) {
    const QFileInfo info(archivePath);
    const QDir folder(info.absolutePath());
    CardIndex::Paths paths;
    paths.archive = info.absoluteFilePath();
    paths.history = CardHistory::historyPath(archivePath);
    paths.lookup = CardHistory::lookupPath(archivePath);
    paths.index = folder.filePath(cardIndexName(info.fileName()));
    return CardIndex::Catalog::of(paths, fieldsOf(recordSize));
}

std::vector<qint64> reportsNumbered(const CardIndex::View& view, QByteArrayView number) {
    return view.cardsWith(0, number);
}

// ---- Scans ----

IndexScan::IndexScan(QString path, int recordSize) : m_path(std::move(path)), m_recordSize(recordSize) {}

void IndexScan::add(FieldFilter filter) {
    if (!fieldsOf(m_recordSize).holds(filter.offset(), filter.capacity())) m_indexed = false;
    m_filters.push_back(std::move(filter));
}

void IndexScan::addSearch(const FieldDef& field, QStringView text) {
    if (FieldFilter::isGiven(text)) add(FieldFilter::contains(field, text));
}

qint64 IndexScan::run(const std::function<void(const char*, qint64)>& hit,
                      const std::function<void()>& restart,
                      const std::function<void(qint64)>& starting) const {
    auto passes = [&](const char* record) {
        for (const FieldFilter& f : m_filters)
            if (!f.matches(record)) return false;
        for (const auto& test : m_tests)
            if (!test(record)) return false;
        return true;
    };
    if (!m_indexed) {
        RecordScan scan(m_path, m_recordSize);
        for (const FieldFilter& f : m_filters)
            scan.add(f);
        for (const auto& test : m_tests)
            scan.require(test);
        return scan.run(hit);
    }
    TArchivioSchede archive(m_path, m_recordSize);
    qint64 seen = 0;
    {
        CardIndex::View view(catalogOf(m_path, m_recordSize), archive, CardIndex::View::Purpose::Read);
        if (starting) starting(view.count());
        seen = view.forEach(restart, [&](const char* record, qint64 index) {
            if (passes(record)) hit(record, index);
        });
    }
    archive.close();
    return seen;
}

// ---- Storing a card ----

Stored store(const QString& path, const RecordLayout& layout, qint64 index, const History::Author& author,
             const StoreSteps& steps) {
    CardIndex::Catalog& catalog = catalogOf(path, layout.size);
    const CardHistory::Target history = CardHistory::targetOf(path);
    QString answered; // the question the user said yes to
    int unconfirmed = 0;
    for (;;) {
        TArchivioSchede archive(path, layout.size);
        std::optional<CardIndex::View> view;
        view.emplace(catalog, archive, CardIndex::View::Purpose::Write);
        auto question = [&] { return steps.check ? steps.check(*view, index) : QString(); };
        // Asked with no lock held: the user may take their time.
        const QString before = question();
        if (!before.isEmpty() && before != answered) {
            view.reset();
            archive.close();
            if (!steps.ask(before)) return {};
            answered = before;
            continue;
        }
        // The lock for the write only: what changed since the look above is read from the history.
        TArchivioSchede::AppendLock lock(archive);
        if (view->known() && !view->confirm() && ++unconfirmed <= 3) {
            // Not explained by the history: looked at again without the lock.
            lock.release();
            view.reset();
            archive.close();
            continue;
        }
        const QString now = question();
        if (!now.isEmpty() && now != answered) {
            lock.release();
            view.reset();
            archive.close();
            if (!steps.ask(now)) return {};
            answered = now;
            continue;
        }
        Record record(layout);
        steps.collect(record);
        History::Journal journal(history.history, history.lookup, author);
        if (steps.changeKind) journal.changeKind = steps.changeKind(record);
        if (index >= 0)
            archive.seek(index);
        else
            archive.seekEnd();
        view->prepare(journal, index >= 0 ? index : archive.count());
        archive.writeNext(record, &journal);
        const qint64 written = archive.position() - 1;
        view->written(journal, written, record.data());
        lock.release();
        view.reset();
        archive.close();
        return {true, written + 1};
    }
}

} // namespace campionix::ArchiveIndex
