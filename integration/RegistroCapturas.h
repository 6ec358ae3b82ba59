// The capture log: every capture appended at once to the day's CSV file in a
// folder, so a crash or a power cut loses no weighing.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class TRegistroCapturas {
  public:
    // Empty: no log.
    void SetCarpeta(const QString& Carpeta);
    const QString& Carpeta() const { return FCarpeta; }

    // "pesadas_yyyymmdd.csv" for the day.
    static QString NombreArchivo(const QDate& Dia);

    // Appends one row (the eight cells of the list) to the day's file, with the
    // byte-order mark and the header when the file is new, and flushes it to the
    // disk. A link in the file's place is refused, not followed. False with the
    // system's reason in Error when it could not.
    bool Agregar(const QDate& Dia, const QStringList& Celdas, QString& Error);

  private:
    QString FCarpeta;
};
