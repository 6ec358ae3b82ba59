// The WebSocket server side against a client written from the protocol's rules on
// a plain TCP socket: frames byte by byte, so what goes over the wire is checked.
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>
#include <memory>

#include "ConexionWebSocket.h"

namespace {

// A frame as a client sends it: masked, FIN set unless told otherwise.
QByteArray TramaCliente(quint8 Codigo, const QByteArray& Datos, bool Fin = true,
                        qint64 LargoDeclarado = -1) {
    const quint8 mascara[4] = {0x12, 0x34, 0x56, 0x78};
    const qint64 n = LargoDeclarado >= 0 ? LargoDeclarado : Datos.size();
    QByteArray t;
    t.append(char((Fin ? 0x80 : 0) | Codigo));
    if (n < 126) {
        t.append(char(0x80 | n));
    } else if (n <= 0xFFFF) {
        t.append(char(0x80 | 126));
        t.append(char(n >> 8)).append(char(n & 0xFF));
    } else {
        t.append(char(0x80 | 127));
        for (int i = 7; i >= 0; --i)
            t.append(char((quint64(n) >> (8 * i)) & 0xFF));
    }
    t.append(reinterpret_cast<const char*>(mascara), 4);
    for (qint64 i = 0; i < Datos.size(); ++i)
        t.append(char(Datos[i] ^ mascara[i % 4]));
    return t;
}

struct TTramaLeida {
    quint8 Codigo = 0;
    QByteArray Datos;
};

// Reads one server frame, waiting for its bytes (the event loop runs meanwhile, as
// the server side lives on it); false on timeout.
bool LeerTrama(QTcpSocket& s, QByteArray& Buffer, TTramaLeida& t) {
    for (int intentos = 0; intentos < 300; ++intentos) {
        if (Buffer.size() >= 2) {
            const auto* b = reinterpret_cast<const uchar*>(Buffer.constData());
            qint64 largo = b[1] & 0x7F, cab = 2;
            if (largo == 126 && Buffer.size() >= 4) {
                largo = qFromBigEndian<quint16>(b + 2);
                cab = 4;
            } else if (largo == 127 && Buffer.size() >= 10) {
                largo = qint64(qFromBigEndian<quint64>(b + 2));
                cab = 10;
            }
            if ((largo < 126 || cab > 2) && Buffer.size() >= cab + largo) {
                if (b[1] & 0x80)
                    return false; // a server never masks
                t.Codigo = b[0] & 0x0F;
                t.Datos = Buffer.mid(cab, largo);
                Buffer.remove(0, cab + largo);
                return true;
            }
        }
        Buffer += s.readAll();
        if (s.bytesAvailable() == 0)
            QTest::qWait(10);
    }
    return false;
}

// A server socket and a client socket joined on loopback, the server side wrapped.
class TPar {
  public:
    TPar() {
        QVERIFY(FServidor.listen(QHostAddress::LocalHost));
        Cliente.connectToHost(QHostAddress::LocalHost, FServidor.serverPort());
        QVERIFY(Cliente.waitForConnected(2000));
        QVERIFY(FServidor.waitForNewConnection(2000));
        QTcpSocket* lado = FServidor.nextPendingConnection();
        Conexion = new TConexionWebSocket(lado, QByteArray());
        Terminada = std::make_unique<QSignalSpy>(Conexion, &TConexionWebSocket::Terminada);
    }
    QTcpSocket Cliente;
    QByteArray Buffer;
    TConexionWebSocket* Conexion = nullptr;
    std::unique_ptr<QSignalSpy> Terminada;

  private:
    QTcpServer FServidor;
};

} // namespace

class TestWebSocket : public QObject {
    Q_OBJECT
  private slots:
    void aceptacion_de_la_clave() {
        // The worked example of the protocol's definition.
        QCOMPARE(WebSocket::Aceptacion("dGhlIHNhbXBsZSBub25jZQ=="),
                 QByteArray("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
        const QByteArray r = WebSocket::RespuestaApertura("dGhlIHNhbXBsZSBub25jZQ==");
        QVERIFY(r.startsWith("HTTP/1.1 101 "));
        QVERIFY(r.contains("\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"));
        QVERIFY(r.endsWith("\r\n\r\n"));
    }

    void largo_de_la_trama_data() {
        QTest::addColumn<int>("largo");
        QTest::addColumn<int>("cabecera");
        QTest::newRow("corta") << 125 << 2;
        QTest::newRow("16 bits desde 126") << 126 << 4;
        QTest::newRow("16 bits al tope") << 65535 << 4;
        QTest::newRow("64 bits") << 65536 << 10;
    }
    void largo_de_la_trama() {
        QFETCH(int, largo);
        QFETCH(int, cabecera);
        TPar p;
        const QByteArray datos(largo, 'x');
        QVERIFY(p.Conexion->EnviarTexto(datos));
        TTramaLeida t;
        QVERIFY(LeerTrama(p.Cliente, p.Buffer, t));
        QCOMPARE(t.Codigo, WebSocket::Texto);
        QCOMPARE(t.Datos, datos);
        QCOMPARE(WebSocket::Trama(WebSocket::Texto, datos).size(), largo + cabecera);
    }

    void mensajes_en_orden() {
        TPar p;
        for (int i = 0; i < 100; ++i)
            QVERIFY(p.Conexion->EnviarTexto(QByteArray::number(i)));
        for (int i = 0; i < 100; ++i) {
            TTramaLeida t;
            QVERIFY(LeerTrama(p.Cliente, p.Buffer, t));
            QCOMPARE(t.Datos, QByteArray::number(i));
        }
    }

    void ping_respondido_con_sus_datos() {
        TPar p;
        // Split across writes: the server must put the frame together.
        const QByteArray ping = TramaCliente(WebSocket::Ping, "hola");
        p.Cliente.write(ping.left(3));
        p.Cliente.flush();
        QTest::qWait(20);
        p.Cliente.write(ping.mid(3));
        TTramaLeida t;
        QVERIFY(LeerTrama(p.Cliente, p.Buffer, t));
        QCOMPARE(t.Codigo, WebSocket::Pong);
        QCOMPARE(t.Datos, QByteArray("hola"));
        QVERIFY(p.Conexion->Abierta());
    }

    void mensajes_del_cliente_ignorados() {
        TPar p;
        p.Cliente.write(TramaCliente(WebSocket::Texto, "algo") +
                        TramaCliente(WebSocket::Ping, "p"));
        TTramaLeida t;
        QVERIFY(LeerTrama(p.Cliente, p.Buffer, t));
        QCOMPARE(t.Codigo, WebSocket::Pong);
        QVERIFY(p.Conexion->Abierta());
    }

    void cierre_del_cliente_devuelto_y_terminado() {
        TPar p;
        QByteArray codigo(2, '\0');
        qToBigEndian<quint16>(1000, codigo.data());
        p.Cliente.write(TramaCliente(WebSocket::Cierre, codigo));
        TTramaLeida t;
        QVERIFY(LeerTrama(p.Cliente, p.Buffer, t));
        QCOMPARE(t.Codigo, WebSocket::Cierre);
        QCOMPARE(t.Datos, codigo);
        QTRY_COMPARE(p.Terminada->count(), 1);
    }

    void tramas_fuera_de_norma_cierran_data() {
        QTest::addColumn<QByteArray>("trama");
        QTest::addColumn<int>("codigo");
        QByteArray sinMascara = TramaCliente(WebSocket::Texto, "");
        sinMascara[1] = char(sinMascara[1] & 0x7F);
        sinMascara.chop(4);
        QTest::newRow("sin máscara") << sinMascara << 1002;
        QTest::newRow("ping de más de 125")
            << TramaCliente(WebSocket::Ping, QByteArray(126, 'p')) << 1002;
        QTest::newRow("control fragmentado") << TramaCliente(WebSocket::Ping, "p", false) << 1002;
        // Only the header: the refusal must not wait for gigabytes.
        QTest::newRow("trama enorme")
            << TramaCliente(WebSocket::Texto, QByteArray(), true, qint64(1) << 40) << 1009;
        QTest::newRow("justo por encima del tope")
            << TramaCliente(WebSocket::Texto, QByteArray(), true,
                            TConexionWebSocket::MaxTramaEntrante + 1)
            << 1009;
    }
    void tramas_fuera_de_norma_cierran() {
        QFETCH(QByteArray, trama);
        QFETCH(int, codigo);
        TPar p;
        p.Cliente.write(trama);
        TTramaLeida t;
        QVERIFY(LeerTrama(p.Cliente, p.Buffer, t));
        QCOMPARE(t.Codigo, WebSocket::Cierre);
        QCOMPARE(int(qFromBigEndian<quint16>(t.Datos.constData())), codigo);
        QVERIFY(!p.Conexion->Abierta());
        QVERIFY(!p.Conexion->EnviarTexto("tarde"));
        // A client that never answers the close is cut off.
        QTRY_COMPARE_WITH_TIMEOUT(p.Terminada->count(), 1, 5000);
    }

    void trama_en_el_tope_aceptada() {
        TPar p;
        p.Cliente.write(
            TramaCliente(WebSocket::Texto, QByteArray(TConexionWebSocket::MaxTramaEntrante, 'a')) +
            TramaCliente(WebSocket::Ping, "ok"));
        TTramaLeida t;
        QVERIFY(LeerTrama(p.Cliente, p.Buffer, t));
        QCOMPARE(t.Codigo, WebSocket::Pong);
        QCOMPARE(t.Datos, QByteArray("ok"));
    }

    void cliente_que_no_lee_descartado() {
        TPar p;
        // The client reads nothing; the kernel's buffers fill, then the queue.
        const QByteArray mensaje(16 * 1024, 'w');
        int enviados = 0;
        while (p.Conexion->EnviarTexto(mensaje) && enviados < 10000)
            ++enviados;
        QVERIFY(enviados < 10000);
        QVERIFY(!p.Conexion->Abierta());
        QTRY_COMPARE(p.Terminada->count(), 1);
    }

    void cliente_que_se_va() {
        TPar p;
        p.Cliente.abort();
        QTRY_COMPARE(p.Terminada->count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestWebSocket)
#include "tst_websocket.moc"
