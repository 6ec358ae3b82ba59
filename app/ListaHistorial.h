// The capture history: a model over compact rows, and the report list that shows
// it. A row holds its capture's values and its eight cells as one UTF-8 text, about
// two hundred bytes, where a table of items kept eight items with their own data.
// Cells are made once, when the row is captured, and shown exactly as made.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>
#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "Captura.h"

class TModeloHistorial : public QAbstractTableModel {
  public:
    static constexpr int Columnas = 8;

    explicit TModeloHistorial(QObject* Padre = nullptr);

    int rowCount(const QModelIndex& Padre = {}) const override;
    int columnCount(const QModelIndex& Padre = {}) const override;
    QVariant data(const QModelIndex& Indice, int Rol = Qt::DisplayRole) const override;
    QVariant headerData(int Seccion, Qt::Orientation Orientacion,
                        int Rol = Qt::DisplayRole) const override;

    // The number the next capture takes: one after the newest row's, 1 when empty.
    // Rows that left past the bound keep the count going.
    int SiguienteNumero() const;
    // Appends C (its Celdas are the row's cells, C.Numero its number).
    void Agregar(const TCaptura& C);
    // Drops the oldest rows beyond Max; says how many went.
    int Recortar(int Max);
    void Vaciar();

    QString Texto(int Fila, int Columna) const;
    QStringList Celdas(int Fila) const;
    // The row as it was captured, cells included.
    TCaptura Captura(int Fila) const;

  private:
    struct TFila {
        TCaptura Datos;  // without its cells
        std::string Texto; // the cells, in UTF-8, one after another
        std::array<std::uint16_t, Columnas> Fin{}; // where each cell ends in Texto
    };
    std::deque<TFila> FFilas;
    int FUltimoNumero = 0;
    QString FUnidad; // shared by rows of the same unit
};

// The report list: grid lines, whole-row selection, not editable.
class TListaHistorial : public QTableView {
  public:
    explicit TListaHistorial(QWidget* Padre = nullptr);
    TModeloHistorial* Modelo() const { return FModelo; }
    int rowCount() const { return FModelo->rowCount(); }
    int columnCount() const { return FModelo->columnCount(); }
    QString Texto(int Fila, int Columna) const { return FModelo->Texto(Fila, Columna); }

  private:
    TModeloHistorial* FModelo;
};
