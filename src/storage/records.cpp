/*
 * Each layoutDef builds its record type's layout once, on first call, as a static that outlives
 * every Record pointing at it, pairing name, size and field table.
 */
#include "storage/records.h"

namespace campionix {

const RecordLayout& TSchedaCliente::layoutDef() {
    static const RecordLayout layout{"TSchedaCliente", Size, kClienteFields};
    return layout;
}

const RecordLayout& TSchedaModello::layoutDef() {
    static const RecordLayout layout{"TSchedaModello", Size, kModelloFields};
    return layout;
}

const RecordLayout& TSchedaRapporto::layoutDef() {
    static const RecordLayout layout{"TSchedaRapporto", Size, kRapportoFields};
    return layout;
}

} // namespace campionix
