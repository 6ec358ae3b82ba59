// The captures the broker has not acknowledged yet, kept in a file so that none is
// lost to a broker that is down or to a restart of the program.
//
// The file is an append-only log of JSON lines: a capture is one line (its MQTT
// payload, which carries its "id"), an acknowledgement is {"confirmada":"<id>"}.
// Appending is all a capture or an acknowledgement costs; the file is emptied when
// nothing is pending and rewritten when loaded (which also drops a line torn by a crash).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <deque>
#include <filesystem>

struct TCapturaPendiente {
    QString Id;
    QByteArray Carga; // the JSON payload, one line
    int Mid = -1;     // message id on the current connection, -1 while not sent on it
};

class TEspoolCapturas {
  public:
    explicit TEspoolCapturas(std::filesystem::path Archivo);

    // Reads the pending captures from the file and rewrites it with only those.
    bool Cargar(QString& Error);
    // Keeps the capture in memory and appends it to the file (flushed).
    bool Agregar(const QString& Id, const QByteArray& Carga, QString& Error);
    // The broker has it: forgets it and records that on file.
    bool Confirmar(QString Id, QString& Error); // by value: Id may be the entry it erases

    std::deque<TCapturaPendiente>& Pendientes() { return FPendientes; }
    const std::filesystem::path& Archivo() const { return FArchivo; }

  private:
    bool Escribir(const QByteArray& Linea, QString& Error);
    bool SincronizarDisco();
    bool Reescribir(QString& Error);
    bool Abrir(QString& Error);

    std::filesystem::path FArchivo;
    QFile FFile;
    std::deque<TCapturaPendiente> FPendientes;
    int FConfirmadas = 0; // acknowledgement lines in the file since it was last rewritten
};
