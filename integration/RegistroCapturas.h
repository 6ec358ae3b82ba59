// The capture log: every capture appended at once to the day's CSV file in a
// folder, so a crash or a power cut loses no weighing. A row the folder does not
// take (a full disk, a read-only folder, a file planted in its place) waits in
// memory, in order, and goes to the file as soon as the folder takes it again.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <deque>

class TRegistroCapturas {
  public:
    // Rows kept waiting at most; past it a capture does not reach the log.
    static constexpr int MaxEnEspera = 10000;

    // Empty: no log, and nothing waits any more.
    void SetCarpeta(const QString& Carpeta);
    const QString& Carpeta() const { return FCarpeta; }

    // "pesadas_yyyymmdd.csv" for the day.
    static QString NombreArchivo(const QDate& Dia);

    // Appends one row (the eight cells of the list) to the day's file, after the
    // rows of that file still waiting, with the byte-order mark and the header when
    // the file is new, and flushes it to the disk. The row's number is the file's:
    // one more than its last row, whatever the list's own number. A link in the
    // file's place is refused, not followed; so is anything but a regular file.
    // True when the row is on the disk; otherwise it waits (unless MaxEnEspera are
    // already waiting) and Error says why.
    bool Agregar(const QDate& Dia, const QStringList& Celdas, QString& Error);
    // Writes what waits, in order; true when nothing waits any more, else Error
    // holds the first reason.
    bool Reintentar(QString& Error);
    int EnEspera() const { return static_cast<int>(FEnEspera.size()); }
    // The last row given to Agregar was neither written nor kept: MaxEnEspera
    // were already waiting.
    bool UltimaDescartada() const { return FDescartada; }

  private:
    struct TFila {
        QDate Dia;
        QStringList Celdas;
    };
    // Writes the rows of [Desde, Hasta), all of one day, in one go: all or none.
    bool Escribir(std::size_t Desde, std::size_t Hasta, QString& Error);

    QString FCarpeta;
    std::deque<TFila> FEnEspera;
    bool FDescartada = false;
};
