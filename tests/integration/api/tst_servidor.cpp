// TServidorApi as the window drives it: start, a port taken, new settings that
// drop the clients of the old ones, stop, and the connection state in /api/peso.
#include "ServidorApi.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

namespace {

// One request on a fresh connection, answered whole (Connection: close).
QByteArray Pedir(quint16 Puerto, const QByteArray& Metodo, const QByteArray& Ruta,
                 const QByteArray& Extra = {}) {
    // Connecting blocks without the event loop, which works because the system completes the
    // handshake for a listening port. A refused connection returns an empty reply.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, Puerto);
    if (!s.waitForConnected(3000))
        return {};
    // Each header in Extra has to end in its own \r\n. The last \r\n written here is the blank
    // line that closes the header block.
    s.write(Metodo + ' ' + Ruta + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(Puerto) +
            "\r\nConnection: close\r\nContent-Length: 0\r\n" + Extra + "\r\n");
    QByteArray r;
    // The server lives on this thread: let its loop run while we wait.
    QDeadlineTimer plazo(5000);
    // The reply counts as complete when the server closes the connection, as the request asks. If
    // it stays open, the loop gives up after 5 s and returns what has arrived.
    while (s.state() != QAbstractSocket::UnconnectedState && !plazo.hasExpired()) {
        QTest::qWait(5);
        r += s.readAll();
    }
    return r + s.readAll();
}

// "HTTP/1.1 " takes positions 0 to 8, so the code is the three characters from 9: "HTTP/1.1 401
// ..." gives 401. An empty reply gives 0, which matches no expected status.
int Estado(const QByteArray& Respuesta) {
    return Respuesta.mid(9, 3).toInt();
}

// The body starts 4 bytes after the start of the blank-line separator. Anything that doesn't parse
// as a JSON object comes back as an empty object.
QJsonObject Cuerpo(const QByteArray& Respuesta) {
    return QJsonDocument::fromJson(Respuesta.mid(Respuesta.indexOf("\r\n\r\n") + 4)).object();
}

} // namespace

class TstServidor : public QObject {
    Q_OBJECT
    QStringList Lineas;
    TServidorApi::TEnlace Enlace() {
        TServidorApi::TEnlace e;
        e.Capturas = [] { return QList<TCaptura>{}; };
        e.Ejecutar = [](TOrdenApi) { return QString(); };
        e.Linea = [this](const QString& l) { Lineas << l; };
        return e;
    }
    static TAjustesApi Ajustes(const QString& Token) {
        TAjustesApi a;
        // Port 0 lets the system pick a free port, so tests have to ask PuertoEscucha for the real
        // one.
        a.Puerto = 0;
        a.Token = Token;
        return a;
    }

  private slots:
    // Qt Test runs this before each test, so Lineas.value(0) is the first line logged by that
    // test's own server.
    void init() { Lineas.clear(); }

    void iniciarYDetener() {
        TServidorApi s(Enlace());
        QVERIFY(!s.Escuchando());
        QVERIFY(s.Iniciar(Ajustes("t")));
        QVERIFY(s.Escuchando());
        const quint16 puerto = s.PuertoEscucha();
        QVERIFY(puerto != 0);
        QCOMPARE(Lineas.value(0),
                 QStringLiteral("[API] Escuchando en http://127.0.0.1:%1/").arg(puerto));
        QCOMPARE(Estado(Pedir(puerto, "GET", "/api/peso")), 200);
        s.Detener();
        QVERIFY(!s.Escuchando());
        QCOMPARE(s.PuertoEscucha(), quint16(0));
        // Nothing listens on the old port now, so Pedir returns at its failed connect.
        QVERIFY(Pedir(puerto, "GET", "/api/peso").isEmpty());
    }

    void puertoOcupado() {
        TServidorApi primero(Enlace());
        QVERIFY(primero.Iniciar(Ajustes("t")));
        TServidorApi segundo(Enlace());
        TAjustesApi a = Ajustes("t");
        // The port the first server really got, not the 0 it was asked for, which would give the
        // second a free one.
        a.Puerto = primero.PuertoEscucha();
        // Drops the first server's start line, so the comparison below sees only what the second
        // one logs.
        Lineas.clear();
        QVERIFY(!segundo.Iniciar(a));
        QVERIFY(!segundo.Escuchando());
        QVERIFY(!segundo.Error().isEmpty());
        // Comparing the whole list also checks that the failure logs exactly one line.
        QCOMPARE(Lineas, QStringList(QStringLiteral("[API] No se pudo escuchar en el puerto %1: %2")
                                         .arg(a.Puerto)
                                         .arg(segundo.Error())));
        // The first one is untouched.
        QCOMPARE(Estado(Pedir(primero.PuertoEscucha(), "GET", "/api/peso")), 200);
    }

    // New settings: the old token no longer commands, and clients of the old
    // settings are dropped.
    void nuevosAjustes() {
        TServidorApi s(Enlace());
        QVERIFY(s.Iniciar(Ajustes("viejo")));
        QWebSocket ws;
        // Both spies are in place before open, so no early signal is missed.
        QSignalSpy cerrado(&ws, &QWebSocket::disconnected);
        QSignalSpy mensajes(&ws, &QWebSocket::textMessageReceived);
        ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(s.PuertoEscucha())));
        // The server greets a new client with one message. Waiting for it proves the client is
        // connected before the settings change.
        QTRY_COMPARE(mensajes.count(), 1);

        // Iniciar is called on a server that is already running, with no Detener in between.
        QVERIFY(s.Iniciar(Ajustes("nuevo")));
        QTRY_COMPARE(cerrado.count(), 1);
        // Read again, since starting anew on port 0 may give a different port.
        const quint16 puerto = s.PuertoEscucha();
        QCOMPARE(Estado(Pedir(puerto, "POST", "/api/tara", "Authorization: Bearer viejo\r\n")),
                 401);
        QCOMPARE(Estado(Pedir(puerto, "POST", "/api/tara", "Authorization: Bearer nuevo\r\n")),
                 200);
    }

    void conexionEnLaLectura() {
        TServidorApi s(Enlace());
        QVERIFY(s.Iniciar(Ajustes("t")));
        TLectura l;
        l.HayPeso = true;
        l.Neto = 2;
        l.Conectado = true;
        l.Puerto = QStringLiteral("COM3");
        l.Hora = QDateTime::currentDateTime();
        s.Lectura(l);
        QCOMPARE(Cuerpo(Pedir(s.PuertoEscucha(), "GET", "/api/peso"))[u"conectado"].toBool(), true);

        QWebSocket ws;
        QSignalSpy mensajes(&ws, &QWebSocket::textMessageReceived);
        ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(s.PuertoEscucha())));
        QTRY_COMPARE(mensajes.count(), 1);
        // Only the connection changes here. The client must be told with a message of its own, its
        // second.
        s.Conexion(false, QStringLiteral("COM3"));
        QTRY_COMPARE(mensajes.count(), 2);
        const QJsonObject m = QJsonDocument::fromJson(mensajes[1][0].toString().toUtf8()).object();
        // Comparing whole objects makes an extra or missing field fail too.
        QCOMPARE(m, (QJsonObject{{"tipo", "conexion"}, {"conectado", false}, {"puerto", "COM3"}}));

        // The reading still shows its weight, now disconnected.
        const QJsonObject p = Cuerpo(Pedir(s.PuertoEscucha(), "GET", "/api/peso"));
        // Lectura was not called again, so the weight of 2 comes from the reading the server kept.
        QCOMPARE(p[u"conectado"].toBool(), false);
        QCOMPARE(p[u"neto"].toDouble(), 2.0);
        // ... and so does what a new client is sent first.
        QWebSocket otro;
        QSignalSpy primeros(&otro, &QWebSocket::textMessageReceived);
        otro.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(s.PuertoEscucha())));
        QTRY_COMPARE(primeros.count(), 1);
        const QJsonObject q = QJsonDocument::fromJson(primeros[0][0].toString().toUtf8()).object();
        QCOMPARE(q[u"tipo"].toString(), QStringLiteral("peso"));
        QCOMPARE(q[u"conectado"].toBool(), false);
    }
};

QTEST_GUILESS_MAIN(TstServidor)
#include "tst_servidor.moc"
