// The captures the broker has not acknowledged yet, kept in a file so that none is
// lost to a broker that is down or to a restart of the program.
//
// The file is an append-only log of JSON lines: a capture is one line (its MQTT
// payload, which carries its "id"), an acknowledgement is {"confirmada":"<id>"}.
// Appending is all a capture or an acknowledgement costs; the file is emptied when
// nothing is pending and rewritten when loaded (which also drops a line torn by a crash).
// A capture the file does not take (a full disk, a read-only folder) is held in
// memory, said, and written, in order, by the next write or Reintentar that goes
// through. The file is opened as every file of ours: never through a link, never
// waiting on a FIFO, only ever a regular file.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <deque>
#include <filesystem>

struct TCapturaPendiente {
    QString Id;
    QByteArray Carga;     // the JSON payload, one line
    int Mid = -1;         // message id on the current connection, -1 while not sent on it
    bool EnDisco = false; // in the file, so it outlives the program
};

class TEspoolCapturas {
  public:
    explicit TEspoolCapturas(std::filesystem::path Archivo);

    // Reads the pending captures from the file and rewrites it with only those.
    bool Cargar(QString& Error);
    // Keeps the capture in memory and appends it to the file, down to the disk,
    // after any held only in memory. True when it is on the disk.
    bool Agregar(const QString& Id, const QByteArray& Carga, QString& Error);
    // Writes the captures held only in memory; true when none is left so.
    bool Reintentar(QString& Error);
    int SoloEnMemoria() const;
    // The broker has it: forgets it and records that on file.
    bool Confirmar(QString Id, QString& Error); // by value: Id may be the entry it erases

    std::deque<TCapturaPendiente>& Pendientes() { return FPendientes; }
    const std::filesystem::path& Archivo() const { return FArchivo; }

  private:
    bool Escribir(const QByteArray& Linea, QString& Error);
    bool Reescribir(QString& Error);
    bool Abrir(QString& Error);

    std::filesystem::path FArchivo;
    QFile FFile;
    std::deque<TCapturaPendiente> FPendientes;
    int FConfirmadas = 0; // acknowledgement lines in the file since it was last rewritten
};
