/*
 * Builds the help pages once from fixed paragraph lists and returns them by title. The title
 * functions give each page its heading, and the anonymous helpers return each page's paragraphs.
 * clientParagraphs switches its wording with a flag, and exportParagraphs fills one template that
 * the three export pages share. buildTopics assembles seven topics, and the overview page reuses
 * the client, model and report paragraphs between its own. topics() builds the list on its first
 * call and keeps it, and topic() looks up a page by exact title, so the titles act as the keys
 * between the help window and the text.
 */
#include "app/helptexts.h"

namespace campionix {

using namespace Qt::StringLiterals;

// Two CRLF pairs end one line and leave one empty line, so paragraphs show one blank line apart.
// One paragraph comes back unchanged, and an empty list gives an empty string.
QString HelpTopic::text() const {
    return paragraphs.join(u"\r\n\r\n"_s);
}

namespace HelpTexts {

// Each title string is also the lookup key used by topic(), so the caller must request a page
// through the same function that built it; a retyped or altered title matches nothing and gives an
// empty page.
QString overviewTitle() {
    return u"Uno sguardo a Campionix."_s;
}
QString clientsTitle() {
    return u"Applicazione Anagrafica clienti."_s;
}
QString modelsTitle() {
    return u"Applicazione Modelli di analisi."_s;
}
QString reportsTitle() {
    return u"Applicazione Rapporti di prova."_s;
}
QString clientExportTitle() {
    return u"Esportazione archivio clienti in Microsoft Excel."_s;
}
QString modelExportTitle() {
    return u"Esportazione archivio modelli di analisi in Microsoft Excel."_s;
}
QString reportExportTitle() {
    return u"Esportazione archivio rapporti di prova in Microsoft Excel."_s;
}

namespace {

// clang-format off
// The client registry. The overview adds the mandatory-name sentence to the
// paragraph on new cards and keeps the output paragraph short.
QStringList clientParagraphs(bool overview) {
    // newCard is the text both client pages share; only the overview version gets the
    // mandatory-name sentence, appended with a leading space so it continues the same paragraph.
    QString newCard =
        u"Per registrare un nuovo cliente si preme il pulsante Nuovo, si compilano i campi desiderati e si preme il pulsante Salva. Per modificare una scheda già registrata la si richiama con le frecce di scorrimento (prima, precedente, successiva e ultima scheda) oppure con la funzione di ricerca, si apportano le modifiche e si preme di nuovo Salva: la scheda viene aggiornata nella sua posizione in archivio."_s;
    if (overview)
        newCard +=
            u" Si tenga presente che il campo relativo al nome del cliente è a compilazione obbligatoria."_s;
    // Only this paragraph differs between the two client pages: the overview mentions export in
    // one clause, while the standalone client page names the Esporta archivio button and the
    // programs that can read the file.
    const QString output =
        overview ? u"La scheda visualizzata può essere vista in anteprima, stampata o salvata in formato PDF, e l'intero archivio dei clienti può essere esportato in un foglio di Microsoft Excel."_s
                 : u"La scheda visualizzata può essere vista in anteprima, stampata o salvata in formato PDF. Il pulsante Esporta archivio copia i dati di tutti i clienti in un foglio di Microsoft Excel, leggibile da qualsiasi programma che gestisca i file in formato XLS, come Open Office, Libre Office o Microsoft Office."_s;
    // The list order is the display order: newCard is the third of the nine paragraphs and output
    // is the last, so the flag changes exactly those two positions.
    return {
        u"L'applicazione Anagrafica clienti raccoglie in un unico archivio i dati dei clienti del laboratorio, siano essi persone fisiche o aziende. I dati di un cliente possono essere importati con pochi clic nei rapporti di prova, i suoi codici identificativi possono essere controllati con apposite funzioni e gli si può scrivere una e-mail direttamente dalla sua scheda."_s,
        u"Ogni scheda contiene i dati anagrafici (cognome e nome o ragione sociale, data, comune e provincia di nascita, sesso), l'indirizzo di residenza, i numeri di telefono, il fax, l'indirizzo e-mail e il recapito preferenziale, la modalità di pagamento, i dati fiscali e bancari (codice fiscale, partita IVA, carta di credito con la sua scadenza, IBAN), gli estremi di un documento di riconoscimento, l'occupazione, lo stato civile, i titoli e le qualifiche, i prodotti o servizi di interesse, la zona di appartenenza, le questioni in sospeso e le note."_s,
        newCard,
        u"Nel campo Questioni in sospeso si annotano le pratiche ancora aperte con il cliente. Spuntando la casella Da ricontattare, il cliente entra nell'elenco dei clienti da ricontattare, che si apre con l'apposito pulsante della barra degli strumenti: in questo modo nessun richiamo viene dimenticato."_s,
        u"Il pulsante Duplica prepara una nuova scheda che riporta i dati di quella visualizzata: è comodo per registrare clienti simili, per esempio i familiari che abitano allo stesso indirizzo. Basta modificare i dati che cambiano e premere Salva; i file allegati non vengono riportati nella nuova scheda."_s,
        u"Il pulsante Trova apre la ricerca dei clienti, che permette di usare più filtri contemporaneamente: per esempio la zona di appartenenza, i prodotti o servizi di interesse, le questioni in sospeso o una parola contenuta nelle note. Un doppio clic su un cliente dell'elenco trovato ne visualizza la scheda."_s,
        u"A ogni scheda si possono allegare fino a tre file di qualsiasi tipo, per esempio la scansione di un documento di identità, ciascuno con una sua descrizione. Il pulsante Allega file apre la finestra degli allegati: con Sfoglia si sceglie il file, che viene copiato nella cartella Documenti_Allegati del programma, e con Apri lo si visualizza con il programma associato al suo tipo. Gli allegati vengono registrati insieme alla scheda quando si preme Salva."_s,
        u"I pulsanti accanto ai campi del codice fiscale, della partita IVA, della carta di credito e dell'IBAN ne controllano la correttezza; per una partita IVA valida viene indicato anche l'ufficio provinciale che l'ha rilasciata. Il pulsante accanto al campo E-mail apre il programma di posta elettronica con l'indirizzo del cliente già inserito."_s,
        output,
    };
}

// Takes no flag, so the overview and the models page show the same six paragraphs, and an edit
// here changes both pages.
QStringList modelParagraphs() {
    return {
        u"L'applicazione Modelli di analisi conserva i modelli delle analisi che il laboratorio esegue abitualmente: per ogni analisi e tipo di campione si registrano i parametri da determinare, ciascuno con il suo metodo di prova, la sua unità di misura e il suo valore limite. Quando si compila un rapporto di prova, il modello si importa con un doppio clic e le righe dei risultati si compilano da sole: restano da scrivere soltanto i valori misurati."_s,
        u"Per creare un modello si preme Nuovo, si indicano il nome dell'analisi e il tipo di campione, si compilano le righe dei parametri nelle due pagine della scheda e si preme Salva. Si tenga presente che in ogni modello di analisi è possibile indicare fino a un massimo di trenta parametri. Per modificare un modello lo si richiama con le frecce di scorrimento o con la ricerca, si apportano le modifiche e si preme di nuovo Salva. Nei limiti si scriva <= e >= al posto dei simboli ≤ e ≥, che gli archivi non possono conservare: il programma sostituisce ogni carattere che non può archiviare e lo segnala nella riga di stato."_s,
        u"Il pulsante Duplica prepara un nuovo modello a partire da quello visualizzato: è il modo più rapido per registrare analisi simili, che differiscono per pochi parametri o per il tipo di campione."_s,
        u"A ogni modello si possono allegare fino a tre file, per esempio il metodo di prova o la norma di riferimento, ciascuno con una sua descrizione: il pulsante Allega file apre la finestra degli allegati, da cui ogni file si apre con il pulsante Apri."_s,
        u"Il pulsante Trova elenca tutti i modelli in archivio e permette di filtrarli scrivendo una qualsiasi parola del nome dell'analisi o del tipo di campione; un doppio clic su una riga dell'elenco riapre il modello nella scheda."_s,
        u"Ogni modello può essere visto in anteprima e stampato, e l'intero archivio dei modelli può essere esportato in un foglio di Microsoft Excel."_s,
    };
}

// Like modelParagraphs, the same ten paragraphs serve both the overview and the reports page.
QStringList reportParagraphs() {
    return {
        u"L'applicazione Rapporti di prova conserva i rapporti emessi in un archivio distinto per ogni anno. Per aprire l'archivio di un anno si scrive l'anno nella schermata iniziale, che propone l'anno in corso, e si preme il pulsante Apri."_s,
        u"Per emettere un nuovo rapporto si preme Nuovo, si compilano i campi e si preme Salva; un rapporto già registrato si richiama con le frecce di scorrimento o con la ricerca, si modifica e si salva di nuovo. Si tenga presente che i campi riguardanti la denominazione del laboratorio di analisi, il nome del committente, il numero progressivo e la data di emissione del documento, la tipologia di analisi eseguita e il campione analizzato sono a compilazione obbligatoria. Nei risultati e nei limiti i simboli ≤ e ≥, che gli archivi non possono conservare, vengono scritti come <= e >=. Mentre si scrivono i risultati, ogni risultato fuori dal limite della sua riga viene segnato in rosso e la riga di stato ne spiega il motivo; il programma capisce i limiti scritti come massimo (50, <= 50, max 50, fino a 50), minimo (>= 10, min 10, almeno 10) o intervallo (6,5 - 9,5, da 6,5 a 9,5) e non segnala mai ciò che non capisce: dopo il numero di un risultato può seguire soltanto l'unità di misura della sua riga. L'archivio e la stampa non cambiano."_s,
        u"Quando si preme il pulsante Nuovo, il software attribuisce al documento un numero che tiene conto di quanti rapporti di prova sono già presenti in archivio, partendo da 1 se l'archivio è vuoto. Con il pulsante della numerazione (il simbolo #) si può far partire la numerazione da un numero più alto, per esempio quando si comincia a usare il programma a metà anno, e si può scegliere di far seguire al numero l'anno solare. Il numero proposto si può comunque modificare prima di salvare."_s,
        u"Il pulsante di importazione dei modelli apre l'elenco dei modelli di analisi: con un doppio clic sul modello desiderato, il nome dell'analisi e il tipo di campione vengono copiati nei campi della tipologia di analisi e del campione analizzato, e i parametri, i metodi, le unità di misura e i limiti nelle righe del rapporto. Allo stesso modo, il pulsante accanto al campo del committente (Alt+C) apre la ricerca nell'anagrafica dei clienti e ne copia i dati nel rapporto. Le date si inseriscono dal calendario che si apre premendo un tasto nel loro campo: si sceglie il giorno, oppure si scrive la data (gg/mm/aaaa, anche senza barre) e si preme Invio. Nelle righe dei risultati le frecce su e giù passano alla riga sopra o sotto nella stessa colonna."_s,
        u"Il pulsante Logo permette di scegliere il logo del laboratorio che compare sui rapporti stampati. E' possibile utilizzare come logo una qualsiasi immagine in formato Jpeg o Bitmap. L'immagine viene adattata allo spazio disponibile. Il logo e i dati del laboratorio vengono salvati automaticamente alla chiusura della finestra e riproposti nei rapporti successivi."_s,
        u"La casella Consegnato al committente indica che il rapporto è stato consegnato al cliente. Il pulsante dei rapporti non consegnati elenca i rapporti dell'anno non ancora consegnati, così da tenere sotto controllo quelli in attesa. Allo stesso modo, il pulsante dei rapporti fuori limite elenca i rapporti dell'anno con almeno un risultato fuori limite, e il pulsante dell'andamento mostra i risultati di un parametro per un committente in tutti gli anni, in una tabella e in un grafico."_s,
        u"A ogni rapporto si possono allegare fino a tre file, per esempio il verbale di campionamento o le registrazioni degli strumenti, ciascuno con una sua descrizione, tramite il pulsante Allega file."_s,
        u"Il pulsante Trova apre la ricerca dei rapporti, che permette di usare più filtri contemporaneamente, per esempio il committente, il campione o la tipologia di analisi; un doppio clic su un rapporto dell'elenco lo visualizza nella finestra."_s,
        u"Il rapporto visualizzato può essere visto in anteprima e stampato. La stampa su carta del rapporto di prova occupa un solo foglio di formato A4. Il foglio riporta il logo e i dati del laboratorio, il committente, i dati del campione, le righe dei risultati con metodi, unità di misura e limiti, e le osservazioni."_s,
        u"Il pulsante Esporta archivio copia tutti i rapporti dell'anno aperto in un foglio di Microsoft Excel."_s,
    };
}

// Splices what into the first paragraph and file into the third; the middle one is fixed. For
// example, the client export passes "i dati anagrafici di tutti i clienti" and "Clienti.xls", so
// the page says the export writes those data and that Clienti.xls is replaced at each export.
QStringList exportParagraphs(const QString& what, const QString& file) {
    return {
        u"Il pulsante di esportazione scrive "_s + what +
            u" in un foglio di lavoro di Microsoft Excel, leggibile da qualsiasi programma che gestisca i file in formato XLS (per esempio Open Office, Libre Office o Microsoft Office)."_s,
        u"Per esportare l'archivio si fa clic sull'icona di Excel: al termine il programma chiede se si vuole aprire subito il file e, rispondendo sì, il foglio si apre con il programma associato ai file XLS."_s,
        u"Il file "_s + file +
            u" si trova nella cartella del programma e viene sostituito a ogni nuova esportazione: per conservarlo, lo si salvi con un nome qualsiasi dal programma con cui è stato aperto."_s,
    };
}

// The overview is assembled in order: two opening paragraphs, then 9 client, 6 model and 10 report
// paragraphs, then 4 closing ones, for 31 paragraphs in total.
QList<HelpTopic> buildTopics() {
    QStringList overview = {
        u"Campionix è un programma pensato per i laboratori che eseguono prove chimiche, microbiologiche e fisiche su campioni di alimenti, acque, rifiuti, terreni o ambienti di lavoro, e che rilasciano ai propri clienti i relativi rapporti di prova."_s,
        u"Il programma è composto da tre applicazioni collegate tra loro, che si aprono dal menu principale: l'Anagrafica clienti, i Modelli di analisi e i Rapporti di prova. I dati dei clienti e i modelli di analisi si importano nei rapporti di prova, così che ogni informazione venga scritta una sola volta."_s,
    };
    // The streaming order fixes the reading order: the clients come first, then the models, then
    // the reports. clientParagraphs(true) selects the longer newCard and the shorter output text.
    overview << clientParagraphs(true) << modelParagraphs() << reportParagraphs();
    // The four closing paragraphs cover where the archives live, running from a removable drive,
    // the access password, and the status-bar tips. They come after every application section.
    overview
        << u"Gli archivi sono semplici file contenuti nella cartella del programma: installando il programma in una cartella condivisa, più postazioni di lavoro collegate in rete locale possono consultare e aggiornare gli stessi archivi."_s
        << u"Il programma funziona anche da una chiavetta USB, senza bisogno di installazione. Copiare l'intera cartella del programma su un altro disco è il modo più rapido per fare una copia di sicurezza di tutti gli archivi, dei file allegati e delle impostazioni."_s
        << u"L'accesso al programma è protetto da una password, che si può cambiare in qualsiasi momento con il pulsante Cambia password della finestra di accesso. La password per il primo accesso è girasolefresco."_s
        << u"Campionix è uno strumento pratico che si impara a usare quasi subito: passando con il mouse sui pulsanti, la riga di stato ne spiega la funzione, e ogni finestra ha la sua pagina di guida."_s;
    // Seven topics, with the overview first as the header states. The three export topics differ
    // only in the description and file name they pass to exportParagraphs.
    return {
        {overviewTitle(), overview},
        {clientsTitle(), clientParagraphs(false)},
        {modelsTitle(), modelParagraphs()},
        {reportsTitle(), reportParagraphs()},
        {clientExportTitle(), exportParagraphs(u"i dati anagrafici di tutti i clienti"_s, u"Clienti.xls"_s)},
        {modelExportTitle(),
         exportParagraphs(u"i dati di tutti i modelli di analisi in archivio"_s, u"Modelli_Analisi.xls"_s)},
        {reportExportTitle(), exportParagraphs(u"i dati di tutti i rapporti di prova dell'anno aperto"_s,
                                               u"Rapporti_di_Prova.xls"_s)},
    };
}

// clang-format on

} // namespace

// The function-local static is built on the first call only; under C++11 rules that first
// initialisation happens once even if several threads race to it. The reference returned stays
// valid for the rest of the program, and callers avoid copying the list.
const QList<HelpTopic>& topics() {
    static const QList<HelpTopic> all = buildTopics();
    return all;
}

// A linear scan over the cached topics, comparing titles exactly and case-sensitively, returns a
// copy of the first match. When nothing matches, the default HelpTopic has an empty title and no
// paragraphs, so its text() is empty and the help window shows an empty body.
HelpTopic topic(const QString& title) {
    for (const HelpTopic& t : topics())
        if (t.title == title) return t;
    return {};
}

} // namespace HelpTexts

} // namespace campionix
