// A real Mosquitto broker on a free loopback port, with its persistence in a
// folder of the test, and a mosquitto_sub reading from it with a session that
// outlives the broker's restarts.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

class TBrokerPrueba {
  public:
    // Dir holds the configuration, the persistence and the log. Extra lines go to
    // the configuration (a password file, a listener of another kind).
    explicit TBrokerPrueba(QString Dir, QStringList Extra = {});
    ~TBrokerPrueba();

    bool Arrancar(); // starts it and waits until it accepts connections
    void Parar();    // SIGTERM: it saves its persistence, as on a clean shutdown
    quint16 Puerto() const { return FPuerto; }
    QString Log() const;
    // PUBLISH packets the broker received on Tema, over all its runs (from its log).
    int PublicacionesRecibidas(const QString& Tema) const;

  private:
    QString FDir;
    QStringList FExtra;
    quint16 FPuerto = 0;
    QProcess FProceso;
};

class TSuscriptor {
  public:
    // Subscribes to Tema/# at QoS 1 under a fixed client id and a kept session.
    TSuscriptor(quint16 Puerto, QString Tema, QString Id = QStringLiteral("prueba-sub"),
                QStringList Extra = {});
    ~TSuscriptor();

    // Starts mosquitto_sub and waits until a probe published on Tema/sonda comes back.
    bool Arrancar();
    void Parar();
    // Waits (running the event loop) until Cond holds on the messages; false at the limit.
    bool Esperar(const std::function<bool()>& Cond, int Ms = 5000);
    // Payloads received on Tema/Subtema, in arrival order.
    QStringList Cargas(const QString& Subtema) const;

  private:
    void Leer();

    quint16 FPuerto;
    QString FTema;
    QString FId;
    QStringList FExtra;
    QProcess FProceso;
    QByteArray FResto;
    QStringList FLineas; // "topic payload", as -v prints them
};

// Runs the event loop until Cond holds or Ms pass.
bool EsperarQue(const std::function<bool()>& Cond, int Ms);
