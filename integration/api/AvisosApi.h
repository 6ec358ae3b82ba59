// Lines for the operator's terminal without flooding it: a client that sends
// garbage a thousand times a second makes one line a second per kind, and the
// next line says how many were left out.
#pragma once

#include <QHash>
#include <QString>
#include <functional>

class TAvisosApi {
  public:
    explicit TAvisosApi(std::function<void(const QString&)> Linea) : FLinea(std::move(Linea)) {}
    // Clase groups lines of one kind; AhoraMs is a monotonic clock in milliseconds.
    void Aviso(const QString& Clase, const QString& Texto, qint64 AhoraMs);
    // A line that always goes out (start, stop, port in use).
    void Siempre(const QString& Texto);

  private:
    struct TEstado {
        qint64 Ultimo = 0;
        int Omitidos = 0;
    };
    std::function<void(const QString&)> FLinea;
    QHash<QString, TEstado> FClases;
};

// The interval between two lines of one kind.
constexpr qint64 IntervaloAvisosMs = 1000;
