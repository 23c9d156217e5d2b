#include "app/helptexts.h"

namespace campionix {

using namespace Qt::StringLiterals;

QString HelpTopic::text() const {
    return paragraphs.join(u"\r\n\r\n"_s);
}

namespace HelpTexts {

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

// The client registry. The overview adds the mandatory-name sentence to the
// paragraph on new cards and keeps the output paragraph short.
QStringList clientParagraphs(bool overview) {
    QString newCard =
        u"Per registrare un nuovo cliente si preme il pulsante Nuovo, si compilano i campi desiderati e si "
        u"preme "
        u"il pulsante Salva. Per modificare una scheda già registrata la si richiama con le frecce di "
        u"scorrimento "
        u"(prima, precedente, successiva e ultima scheda) oppure con la funzione di ricerca, si apportano le "
        u"modifiche e si preme di nuovo Salva: la scheda viene aggiornata nella sua posizione in archivio."_s;
    if (overview)
        newCard +=
            u" Si tenga presente che il campo relativo al nome del cliente è a compilazione obbligatoria."_s;
    const QString output =
        overview ? u"La scheda visualizzata può essere vista in anteprima, stampata o salvata in formato "
                   u"PDF, e l'intero "
                   u"archivio dei clienti può essere esportato in un foglio di Microsoft Excel."_s
                 : u"La scheda visualizzata può essere vista in anteprima, stampata o salvata in formato "
                   u"PDF. Il pulsante "
                   u"Esporta archivio copia i dati di tutti i clienti in un foglio di Microsoft Excel, "
                   u"leggibile da "
                   u"qualsiasi programma che gestisca i file in formato XLS, come Open Office, Libre Office "
                   u"o Microsoft "
                   u"Office."_s;
    return {
        u"L'applicazione Anagrafica clienti raccoglie in un unico archivio i dati dei clienti del "
        u"laboratorio, siano "
        u"essi persone fisiche o aziende. I dati di un cliente possono essere importati con pochi clic nei "
        u"rapporti "
        u"di prova, i suoi codici identificativi possono essere controllati con apposite funzioni e gli si "
        u"può "
        u"scrivere una e-mail direttamente dalla sua scheda."_s,
        u"Ogni scheda contiene i dati anagrafici (cognome e nome o ragione sociale, data, comune e provincia "
        u"di "
        u"nascita, sesso), l'indirizzo di residenza, i numeri di telefono, il fax, l'indirizzo e-mail e il "
        u"recapito "
        u"preferenziale, la modalità di pagamento, i dati fiscali e bancari (codice fiscale, partita IVA, "
        u"carta di "
        u"credito con la sua scadenza, IBAN), gli estremi di un documento di riconoscimento, l'occupazione, "
        u"lo stato "
        u"civile, i titoli e le qualifiche, i prodotti o servizi di interesse, la zona di appartenenza, le "
        u"questioni in sospeso e le note."_s,
        newCard,
        u"Nel campo Questioni in sospeso si annotano le pratiche ancora aperte con il cliente. Spuntando la "
        u"casella "
        u"Da ricontattare, il cliente entra nell'elenco dei clienti da ricontattare, che si apre con "
        u"l'apposito "
        u"pulsante della barra degli strumenti: in questo modo nessun richiamo viene dimenticato."_s,
        u"Il pulsante Duplica prepara una nuova scheda che riporta i dati di quella visualizzata: è comodo "
        u"per "
        u"registrare clienti simili, per esempio i familiari che abitano allo stesso indirizzo. Basta "
        u"modificare i "
        u"dati che cambiano e premere Salva; i file allegati non vengono riportati nella nuova scheda."_s,
        u"Il pulsante Trova apre la ricerca dei clienti, che permette di usare più filtri "
        u"contemporaneamente: per "
        u"esempio la zona di appartenenza, i prodotti o servizi di interesse, le questioni in sospeso o una "
        u"parola "
        u"contenuta nelle note. Un doppio clic su un cliente dell'elenco trovato ne visualizza la scheda."_s,
        u"A ogni scheda si possono allegare fino a tre file di qualsiasi tipo, per esempio la scansione di "
        u"un "
        u"documento di identità, ciascuno con una sua descrizione. Il pulsante Allega file apre la finestra "
        u"degli "
        u"allegati: con Sfoglia si sceglie il file, che viene copiato nella cartella Documenti_Allegati del "
        u"programma, e con Apri lo si visualizza con il programma associato al suo tipo. Gli allegati "
        u"vengono "
        u"registrati insieme alla scheda quando si preme Salva."_s,
        u"I pulsanti accanto ai campi del codice fiscale, della partita IVA, della carta di credito e "
        u"dell'IBAN ne "
        u"controllano la correttezza; per una partita IVA valida viene indicato anche l'ufficio provinciale "
        u"che "
        u"l'ha rilasciata. Il pulsante accanto al campo E-mail apre il programma di posta elettronica con "
        u"l'indirizzo del cliente già inserito."_s,
        output,
    };
}

QStringList modelParagraphs() {
    return {
        u"L'applicazione Modelli di analisi conserva i modelli delle analisi che il laboratorio esegue "
        u"abitualmente: per ogni analisi e tipo di campione si registrano i parametri da determinare, "
        u"ciascuno con "
        u"il suo metodo di prova, la sua unità di misura e il suo valore limite. Quando si compila un "
        u"rapporto di "
        u"prova, il modello si importa con un doppio clic e le righe dei risultati si compilano da sole: "
        u"restano da "
        u"scrivere soltanto i valori misurati."_s,
        u"Per creare un modello si preme Nuovo, si indicano il nome dell'analisi e il tipo di campione, si "
        u"compilano le righe dei parametri nelle due pagine della scheda e si preme Salva. Si tenga presente "
        u"che in "
        u"ogni modello di analisi è possibile indicare fino a un massimo di trenta parametri. Per modificare "
        u"un "
        u"modello lo si richiama con le frecce di scorrimento o con la ricerca, si apportano le modifiche e "
        u"si "
        u"preme di nuovo Salva."_s,
        u"Il pulsante Duplica prepara un nuovo modello a partire da quello visualizzato: è il modo più "
        u"rapido per "
        u"registrare analisi simili, che differiscono per pochi parametri o per il tipo di campione."_s,
        u"A ogni modello si possono allegare fino a tre file, per esempio il metodo di prova o la norma di "
        u"riferimento, ciascuno con una sua descrizione: il pulsante Allega file apre la finestra degli "
        u"allegati, "
        u"da cui ogni file si apre con il pulsante Apri."_s,
        u"Il pulsante Trova elenca tutti i modelli in archivio e permette di filtrarli scrivendo una "
        u"qualsiasi "
        u"parola del nome dell'analisi o del tipo di campione; un doppio clic su una riga dell'elenco riapre "
        u"il "
        u"modello nella scheda."_s,
        u"Ogni modello può essere visto in anteprima e stampato, e l'intero archivio dei modelli può essere "
        u"esportato in un foglio di Microsoft Excel."_s,
    };
}

QStringList reportParagraphs() {
    return {
        u"L'applicazione Rapporti di prova conserva i rapporti emessi in un archivio distinto per ogni anno. "
        u"Per "
        u"aprire l'archivio di un anno si scrive l'anno nella schermata iniziale, che propone l'anno in "
        u"corso, e si "
        u"preme il pulsante Apri."_s,
        u"Per emettere un nuovo rapporto si preme Nuovo, si compilano i campi e si preme Salva; un rapporto "
        u"già "
        u"registrato si richiama con le frecce di scorrimento o con la ricerca, si modifica e si salva di "
        u"nuovo. Si "
        u"tenga presente che i campi riguardanti la denominazione del laboratorio di analisi, il nome del "
        u"committente, il numero progressivo e la data di emissione del documento, la tipologia di analisi "
        u"eseguita "
        u"e il campione analizzato sono a compilazione obbligatoria."_s,
        u"Quando si preme il pulsante Nuovo, il software attribuisce al documento un numero che tiene conto "
        u"di quanti "
        u"rapporti di prova sono già presenti in archivio, partendo da 1 se l'archivio è vuoto. Con il "
        u"pulsante N si "
        u"può far partire la numerazione da un numero più alto, per esempio quando si comincia a usare il "
        u"programma "
        u"a metà anno, e si può scegliere di far seguire al numero l'anno solare. Il numero proposto si può "
        u"comunque modificare prima di salvare."_s,
        u"Il pulsante con la freccia obliqua apre l'elenco dei modelli di analisi: con un doppio clic sul "
        u"modello "
        u"desiderato, i suoi parametri, metodi, unità di misura e limiti vengono copiati nelle righe del "
        u"rapporto. "
        u"Allo stesso modo, il pulsante accanto al campo del committente apre la ricerca nell'anagrafica dei "
        u"clienti "
        u"e ne copia i dati nel rapporto."_s,
        u"Il pulsante Logo permette di scegliere il logo del laboratorio che compare sui rapporti stampati. "
        u"E' "
        u"possibile utilizzare come logo una qualsiasi immagine in formato Jpeg o Bitmap. L'immagine viene "
        u"adattata "
        u"allo spazio disponibile. Il logo e i dati del laboratorio vengono salvati automaticamente alla "
        u"chiusura della "
        u"finestra e riproposti nei rapporti successivi."_s,
        u"La casella Consegnato al committente indica che il rapporto è stato consegnato al cliente. Il "
        u"pulsante con "
        u"il segno di spunta elenca i rapporti dell'anno non ancora consegnati, così da tenere sotto "
        u"controllo quelli "
        u"in attesa."_s,
        u"A ogni rapporto si possono allegare fino a tre file, per esempio il verbale di campionamento o le "
        u"registrazioni degli strumenti, ciascuno con una sua descrizione, tramite il pulsante Allega file."_s,
        u"Il pulsante Trova apre la ricerca dei rapporti, che permette di usare più filtri "
        u"contemporaneamente, per "
        u"esempio il committente, il campione o la tipologia di analisi; un doppio clic su un rapporto "
        u"dell'elenco "
        u"lo visualizza nella finestra."_s,
        u"Il rapporto visualizzato può essere visto in anteprima e stampato. La stampa su carta del rapporto "
        u"di "
        u"prova occupa un solo foglio di formato A4. Il foglio riporta il logo e i dati del laboratorio, il "
        u"committente, i dati del campione, le righe dei risultati con metodi, unità di misura e limiti, e "
        u"le "
        u"osservazioni."_s,
        u"Il pulsante Esporta archivio copia tutti i rapporti dell'anno aperto in un foglio di Microsoft Excel."_s,
    };
}

QStringList exportParagraphs(const QString& what, const QString& file) {
    return {
        u"Il pulsante di esportazione scrive "_s + what +
            u" in un foglio di lavoro di Microsoft Excel, leggibile da qualsiasi programma che gestisca i "
            u"file in "
            u"formato XLS (per esempio Open Office, Libre Office o Microsoft Office)."_s,
        u"Per esportare l'archivio si fa clic sull'icona di Excel: al termine il programma chiede se si "
        u"vuole aprire "
        u"subito il file e, rispondendo sì, il foglio si apre con il programma associato ai file XLS."_s,
        u"Il file "_s + file +
            u" si trova nella cartella del programma e viene sostituito a ogni nuova esportazione: per "
            u"conservarlo, "
            u"lo si salvi con un nome qualsiasi dal programma con cui è stato aperto."_s,
    };
}

QList<HelpTopic> buildTopics() {
    QStringList overview = {
        u"Campionix è un programma pensato per i laboratori che eseguono prove chimiche, microbiologiche e "
        u"fisiche "
        u"su campioni di alimenti, acque, rifiuti, terreni o ambienti di lavoro, e che rilasciano ai propri "
        u"clienti "
        u"i relativi rapporti di prova."_s,
        u"Il programma è composto da tre applicazioni collegate tra loro, che si aprono dal menu principale: "
        u"l'Anagrafica clienti, i Modelli di analisi e i Rapporti di prova. I dati dei clienti e i modelli "
        u"di "
        u"analisi si importano nei rapporti di prova, così che ogni informazione venga scritta una sola volta."_s,
    };
    overview << clientParagraphs(true) << modelParagraphs() << reportParagraphs();
    overview
        << u"Gli archivi sono semplici file contenuti nella cartella del programma: installando il programma "
           u"in "
           u"una cartella condivisa, più postazioni di lavoro collegate in rete locale possono consultare e "
           u"aggiornare gli stessi archivi."_s
        << u"Il programma funziona anche da una chiavetta USB, senza bisogno di installazione. Copiare "
           u"l'intera "
           u"cartella del programma su un altro disco è il modo più rapido per fare una copia di sicurezza "
           u"di "
           u"tutti gli archivi, dei file allegati e delle impostazioni."_s
        << u"L'accesso al programma è protetto da una password, che si può cambiare in qualsiasi momento con "
           u"il "
           u"pulsante Cambia password della finestra di accesso. La password per il primo accesso è "
           u"girasolefresco."_s
        << u"Campionix è uno strumento pratico che si impara a usare quasi subito: passando con il mouse sui "
           u"pulsanti, la riga di stato ne spiega la funzione, e ogni finestra ha la sua pagina di guida."_s;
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

} // namespace

const QList<HelpTopic>& topics() {
    static const QList<HelpTopic> all = buildTopics();
    return all;
}

HelpTopic topic(const QString& title) {
    for (const HelpTopic& t : topics())
        if (t.title == title) return t;
    return {};
}

} // namespace HelpTexts

} // namespace campionix
