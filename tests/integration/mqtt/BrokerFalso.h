// A broker of the tests' own on a free loopback port: it accepts MQTT connections
// and then behaves as told for each one, well or badly (never acknowledging,
// no longer reading, sending a packet no broker may send). It notes when each
// connection came and went, and the captures it was sent on it.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <QTcpServer>

class TBrokerFalso {
  public:
    enum class TConducta {
        Normal,     // acknowledges every QoS 1 message
        SinAcuse,   // reads everything, acknowledges nothing
        NoLee,      // after accepting the connection reads nothing more
        Malformado, // after accepting the connection sends a packet of a reserved type
        CierraTras  // as Normal, and closes the connection after Tras
    };
    struct TConexion {
        qint64 Llega = -1, SeVa = -1; // milliseconds since the broker started
        QStringList Capturas;         // payloads received on <topic>/captura
    };

    // One behaviour per connection, in order; the last one holds for the rest.
    explicit TBrokerFalso(QList<TConducta> Conductas, int TrasMs = 3000);
    quint16 Puerto() const { return FServidor.serverPort(); }
    const QList<TConexion>& Conexiones() const { return FConexiones; }
    // Milliseconds between a connection's end and the next one's arrival, for
    // every connection that has a next one.
    QList<qint64> Esperas() const;

  private:
    void Nueva();
    QElapsedTimer FReloj;
    QList<TConducta> FConductas;
    int FTrasMs;
    QList<TConexion> FConexiones;
    QTcpServer FServidor; // last: its connections go before what they write to
};
