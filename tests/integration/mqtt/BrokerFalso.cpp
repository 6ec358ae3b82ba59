/*
 * Listens on a free local port and plays the broker's side of MQTT, misbehaving in a chosen way on
 * each connection. Nueva accepts the sockets, gathers each one's bytes into whole packets and
 * answers them by type. Arrival and departure times and the capture payloads go into FConexiones,
 * all measured on the one clock started in the constructor, and Esperas derives the client's
 * reconnection waits from them.
 */
#include "BrokerFalso.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>

// Conductas needs at least one entry, because Nueva falls back to the last one. TrasMs is the
// delay between accepting a CONNECT and closing, used by CierraTras alone.
TBrokerFalso::TBrokerFalso(QList<TConducta> Conductas, int TrasMs)
    : FConductas(std::move(Conductas)), FTrasMs(TrasMs) {
    FReloj.start();
    FServidor.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&FServidor, &QTcpServer::newConnection, [this] { Nueva(); });
}

// Time from the end of each connection to the arrival of the next: one that ended at 200 followed
// by one at 1200 gives 1000. Stops at the first connection still open, whose SeVa is -1.
QList<qint64> TBrokerFalso::Esperas() const {
    QList<qint64> r;
    for (qsizetype i = 0; i + 1 < FConexiones.size() && FConexiones[i].SeVa >= 0; ++i)
        r << FConexiones[i + 1].Llega - FConexiones[i].SeVa;
    return r;
}

void TBrokerFalso::Nueva() {
    while (QTcpSocket* s = FServidor.nextPendingConnection()) {
        // The handlers keep this index rather than a reference, since a later append may move the
        // list's elements.
        const qsizetype n = FConexiones.size();
        FConexiones.append(TConexion{FReloj.elapsed(), -1, {}});
        // Past the end of the list the last conduct repeats: with two entries, connections 0, 1
        // and 2 get entries 0, 1 and 1.
        const TConducta conducta = FConductas[qMin(n, FConductas.size() - 1)];
        auto entrada = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::disconnected, s, [this, s, n] {
            FConexiones[n].SeVa = FReloj.elapsed();
            s->deleteLater();
        });
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, n, conducta, entrada] {
            *entrada += s->readAll();
            while (entrada->size() >= 2) {
                // The fixed header: type and flags, then the remaining length in
                // base-128 digits.
                qsizetype i = 1;
                // Low digit first, with the high bit meaning that another follows: C1 02 gives 65
                // + (2 << 7) = 321.
                quint32 largo = 0;
                for (int desplazamiento = 0; i < entrada->size(); desplazamiento += 7) {
                    const quint8 b = quint8(entrada->at(i++));
                    largo |= quint32(b & 0x7F) << desplazamiento;
                    if (!(b & 0x80))
                        break;
                }
                // A packet may arrive over several reads; its bytes stay in the buffer until the
                // rest comes.
                if (entrada->size() < i + qsizetype(largo))
                    return;
                const quint8 tipo = quint8(entrada->at(0)) >> 4;
                const quint8 banderas = quint8(entrada->at(0)) & 0x0F;
                const QByteArray cuerpo = entrada->mid(i, largo);
                entrada->remove(0, i + largo);
                if (tipo == 1) { // CONNECT: accepted
                    s->write(QByteArray::fromHex("20020000"));
                    if (conducta == TConducta::Malformado)
                        s->write(QByteArray::fromHex("0000"));
                    if (conducta == TConducta::NoLee) {
                        // Nothing more is taken from the socket.
                        s->setReadBufferSize(1);
                        QObject::disconnect(s, &QTcpSocket::readyRead, nullptr, nullptr);
                        return;
                    }
                    // With the socket as context, the timer does nothing if the client has already
                    // gone and the socket was deleted.
                    if (conducta == TConducta::CierraTras)
                        QTimer::singleShot(FTrasMs, s, [s] { s->disconnectFromHost(); });
                } else if (tipo == 3 && cuerpo.size() >= 2) { // PUBLISH
                    const int qos = (banderas >> 1) & 3;
                    const int largoTema = (quint8(cuerpo[0]) << 8) | quint8(cuerpo[1]);
                    const QByteArray tema = cuerpo.mid(2, largoTema);
                    // The payload starts after the length, the topic and, above QoS 0, a two-byte
                    // packet id: a 9-byte topic puts it at 11, or at 13 with the id.
                    qsizetype resto = 2 + largoTema;
                    const QByteArray id = qos > 0 ? cuerpo.mid(resto, 2) : QByteArray();
                    resto += id.size();
                    if (tema.endsWith("/captura"))
                        FConexiones[n].Capturas << QString::fromUtf8(cuerpo.mid(resto));
                    // Under the other conducts the capture is still recorded but gets no PUBACK.
                    if (qos == 1 &&
                        (conducta == TConducta::Normal || conducta == TConducta::CierraTras))
                        s->write(QByteArray::fromHex("4002") + id);
                } else if (tipo == 12) { // PINGREQ
                    s->write(QByteArray::fromHex("d000"));
                } else if (tipo == 14) { // DISCONNECT
                    s->disconnectFromHost();
                    return;
                }
            }
        });
    }
}
