/*
 * Packs each capture's cells into one UTF-8 string with end offsets, and cuts that string again
 * whenever a cell is asked for. Agregar writes the packed form; the view's data requests and
 * Captura both read it back through Texto. Rows change only between the model's begin and end
 * calls, which keeps an attached view in step with the deque. The last number is kept apart from
 * the rows: trimming leaves it alone, emptying resets it.
 */
#include "ListaHistorial.h"

#include <algorithm>
#include <limits>

namespace {

struct TColumna {
    const char* Titulo;
    Qt::Alignment Alineacion;
};
// Indexed by column number, so this order must match the order of the cells in TCaptura::Celdas.
constexpr TColumna kColumnas[TModeloHistorial::Columnas] = {
    {"#", Qt::AlignLeft},          {"Fecha", Qt::AlignLeft},
    {"Hora", Qt::AlignLeft},       {"Peso Neto", Qt::AlignRight},
    {"Tara", Qt::AlignRight},      {"Peso Bruto", Qt::AlignRight},
    {"Unidad", Qt::AlignLeft},     {"Estado", Qt::AlignLeft},
};

} // namespace

TModeloHistorial::TModeloHistorial(QObject* Padre) : QAbstractTableModel(Padre) {}

int TModeloHistorial::rowCount(const QModelIndex& Padre) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return Padre.isValid() ? 0 : static_cast<int>(FFilas.size());
}

int TModeloHistorial::columnCount(const QModelIndex& Padre) const {
    return Padre.isValid() ? 0 : Columnas;
}

QVariant TModeloHistorial::data(const QModelIndex& Indice, int Rol) const {
    if (!Indice.isValid() || Indice.row() >= rowCount() || Indice.column() >= Columnas)
        return {};
    if (Rol == Qt::DisplayRole)
        return Texto(Indice.row(), Indice.column());
    if (Rol == Qt::TextAlignmentRole)
        return QVariant::fromValue(kColumnas[Indice.column()].Alineacion | Qt::AlignVCenter);
    return {};
}

QVariant TModeloHistorial::headerData(int Seccion, Qt::Orientation Orientacion, int Rol) const {
    if (Orientacion != Qt::Horizontal || Seccion < 0 || Seccion >= Columnas)
        return {};
    if (Rol == Qt::DisplayRole)
        return QString::fromUtf8(kColumnas[Seccion].Titulo);
    if (Rol == Qt::TextAlignmentRole)
        return QVariant::fromValue(kColumnas[Seccion].Alineacion | Qt::AlignVCenter);
    return {};
}

int TModeloHistorial::SiguienteNumero() const {
    return FUltimoNumero + 1;
}

void TModeloHistorial::Agregar(const TCaptura& C) {
    TFila f;
    f.Datos = C;
    // Not clear(): a shared list cleared keeps a buffer of its old capacity.
    f.Datos.Celdas = QStringList();
    // A row's unit is almost always the one before: one text for all of them.
    if (f.Datos.Unidad == FUnidad)
        f.Datos.Unidad = FUnidad;
    else
        FUnidad = f.Datos.Unidad;
    // Cells "7" and "ab" give ends 1 and 3, and each cell starts where the one before ends. A cell
    // missing from C.Celdas repeats the previous end and so reads back empty.
    for (int c = 0; c < Columnas; ++c) {
        if (c < C.Celdas.size())
            f.Texto += C.Celdas[c].toStdString();
        // Cells are short; one that is not is cut rather than misplacing the others.
        if (f.Texto.size() > std::numeric_limits<std::uint16_t>::max())
            f.Texto.resize(std::numeric_limits<std::uint16_t>::max());
        f.Fin[c] = static_cast<std::uint16_t>(f.Texto.size());
    }
    f.Texto.shrink_to_fit();
    // Read before the push: beginInsertRows needs the index the new row is about to take.
    const int fila = rowCount();
    beginInsertRows({}, fila, fila);
    FFilas.push_back(std::move(f));
    FUltimoNumero = C.Numero;
    endInsertRows();
}

int TModeloHistorial::Recortar(int Max) {
    // With 12 rows and Max 10, sobran is 2 and rows 0 and 1 go. A negative Max counts as 0 and
    // drops every row.
    const int sobran = rowCount() - std::max(0, Max);
    if (sobran <= 0)
        return 0;
    beginRemoveRows({}, 0, sobran - 1);
    FFilas.erase(FFilas.begin(), FFilas.begin() + sobran);
    endRemoveRows();
    return sobran;
}

void TModeloHistorial::Vaciar() {
    beginResetModel();
    FFilas.clear();
    FFilas.shrink_to_fit();
    // The next capture is number 1 again, unlike after Recortar.
    FUltimoNumero = 0;
    endResetModel();
}

QString TModeloHistorial::Texto(int Fila, int Columna) const {
    if (Fila < 0 || Fila >= rowCount() || Columna < 0 || Columna >= Columnas)
        return {};
    const TFila& f = FFilas[static_cast<std::size_t>(Fila)];
    const std::size_t inicio = Columna == 0 ? 0 : f.Fin[Columna - 1];
    return QString::fromUtf8(f.Texto.data() + inicio,
                             static_cast<qsizetype>(f.Fin[Columna] - inicio));
}

QStringList TModeloHistorial::Celdas(int Fila) const {
    QStringList r;
    r.reserve(Columnas);
    for (int c = 0; c < Columnas; ++c)
        r << Texto(Fila, c);
    return r;
}

TCaptura TModeloHistorial::Captura(int Fila) const {
    if (Fila < 0 || Fila >= rowCount())
        return {};
    // The stored copy has an empty Celdas, so the list is rebuilt from the packed text before it
    // is handed out.
    TCaptura c = FFilas[static_cast<std::size_t>(Fila)].Datos;
    c.Celdas = Celdas(Fila);
    return c;
}

// The view is the model's parent and deletes it; setModel alone would not take ownership.
TListaHistorial::TListaHistorial(QWidget* Padre)
    : QTableView(Padre), FModelo(new TModeloHistorial(this)) {
    setModel(FModelo);
}
