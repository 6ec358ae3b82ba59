/*
 * Fills a combo box from one table, then finds entries by the protocol number stored with each
 * item, not by row. Reordering the table therefore leaves saved numbers valid. Headings carry no
 * number, so the selector reads one as no protocol. Selecting and naming share the lookup in Fila,
 * and so agree on which numbers have an entry.
 */
#include "SelectorProtocolo.h"

#include <QComboBox>
#include <QFont>
#include <QStandardItemModel>

#include "Familia.h"
#include "uBasculaParser.h"

namespace {

using Pr = TProtocoloBascula;

// A heading needs its own text, because a null Texto is looked up by protocol number.
struct TEntrada {
    int Protocolo; // -1: a group's heading
    const char* Texto; // nullptr: the family's own label (Familia.h)
};

constexpr int N(Pr p) {
    return static_cast<int>(p);
}

// In the order shown. Headings go between groups only: the first entry is the
// automatic reading.
constexpr TEntrada kEntradas[] = {
    {N(Pr::pbAuto), "Auto-detectar (Generico con estabilidad)"},
    {N(Pr::pbContinuoCRLF), "Continuo estándar CR/LF (Gram, Baxtran, Marques, Dibal)"},
    {-1, "— Zelmora —"},
    {N(Pr::pbZelmoraModo0), "Zelmora Modo 0 (Continuo = xx.xx)"},
    {N(Pr::pbZelmoraModo1), "Zelmora Modo 1 (Filtro prefijo =)"},
    {N(Pr::pbZelmoraModo2), "Zelmora Modo 2 (STX #2 + 5 dígitos)"},
    {N(Pr::pbZelmoraModo3), "Zelmora Modo 3 (Extracción dígitos)"},
    {N(Pr::pbZelmoraModo4), "Zelmora Modo 4 (Trama 10 caracteres)"},
    {-1, "— Formatos estándar —"},
    {N(Pr::pbToledoContinuo), nullptr},
    {N(Pr::pbCabecerasComas), nullptr},
    {N(Pr::pbMtSics), nullptr},
    {N(Pr::pbSartoriusSbi), nullptr},
    {N(Pr::pbNci), nullptr},
    {N(Pr::pbSma), nullptr},
    {N(Pr::pbStxCodigos), nullptr},
    {-1, "— XK3190 y compatibles —"},
    {N(Pr::pbXk3190Continuo), nullptr},
    {N(Pr::pbXk3190Comandos), nullptr},
    {-1, "— Otros fabricantes —"},
    {N(Pr::pbFlintecDireccion), nullptr},
    {N(Pr::pbCondec), nullptr},
    {N(Pr::pbFlintecContinuo), nullptr},
    {N(Pr::pbBilanciai), nullptr},
    {N(Pr::pbPavone), nullptr},
    {N(Pr::pbLaumas), nullptr},
    {N(Pr::pbDigiStar), nullptr},
    {N(Pr::pbShinkoShimadzu), nullptr},
    {-1, "— España y Latinoamérica —"},
    {N(Pr::pbMobba), nullptr},
    {N(Pr::pbPrix), nullptr},
};

// Negative numbers stop here and are never searched for, so -1 finds no row.
int Fila(const QComboBox* C, int P) {
    return P < 0 ? -1 : C->findData(P);
}

} // namespace

void LlenarSelectorProtocolo(QComboBox* C) {
    // Null when the box uses another kind of model; the headings are then added with their
    // ordinary flags and font.
    auto* modelo = qobject_cast<QStandardItemModel*>(C->model());
    for (const TEntrada& e : kEntradas) {
        const TFamilia* familia = e.Texto ? nullptr : FamiliaDe(static_cast<Pr>(e.Protocolo));
        const QString texto = familia ? QString::fromStdU16String(familia->Nombre)
                                      : QString::fromUtf8(e.Texto);
        if (e.Protocolo >= 0) {
            // The number goes in as user data, the role that findData and currentData read by
            // default.
            C->addItem(texto, e.Protocolo);
            continue;
        }
        C->addItem(texto);
        // The heading was just appended, so its row is count() - 1.
        if (QStandardItem* item = modelo ? modelo->item(C->count() - 1) : nullptr) {
            item->setFlags(Qt::NoItemFlags); // neither chosen by click nor by keys
            QFont f = C->font();
            f.setBold(true);
            item->setFont(f);
        }
    }
    // Rows are appended without clearing the box, so it must come in empty for row 0 to be the
    // automatic reading.
    C->setCurrentIndex(0);
}

int ProtocoloElegido(const QComboBox* C) {
    // Checked first because toInt() on an invalid value gives 0, which could pass for a protocol's
    // number.
    const QVariant d = C->currentData();
    return d.isValid() ? d.toInt() : -1;
}

void ElegirProtocolo(QComboBox* C, int P) {
    // An index of -1 clears the selection, after which ProtocoloElegido returns -1.
    C->setCurrentIndex(Fila(C, P));
}

QString NombreProtocolo(const QComboBox* C, int P) {
    const int i = Fila(C, P);
    return i < 0 ? QString() : C->itemText(i);
}

bool UsaDecimalesDeTrama(int P) {
    switch (static_cast<Pr>(P)) {
    case Pr::pbBilanciai:
    case Pr::pbLaumas:
    case Pr::pbMobba:
    case Pr::pbPrix:
        return true;
    default:
        return false;
    }
}
