// The WebSocket session against a client written from the protocol's rules on a
// plain TCP socket: frames byte by byte, so what goes over the wire is checked,
// and every rule a client can break, with the close code it earns.
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#endif

#include "SesionWs.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

Q_DECLARE_METATYPE(std::optional<TFinWs>)

namespace {

constexpr quint8 Continuacion = 0x0, Texto = 0x1, Cierre = 0x8, Ping = 0x9, Pong = 0xA;

// A frame as a client sends it: masked, FIN set unless told otherwise.
QByteArray TramaCliente(quint8 Codigo, const QByteArray& Datos, bool Fin = true,
                        qint64 LargoDeclarado = -1, quint8 Rsv = 0, bool Mascara = true) {
    const quint8 mascara[4] = {0x12, 0x34, 0x56, 0x78};
    const qint64 n = LargoDeclarado >= 0 ? LargoDeclarado : Datos.size();
    const char m = Mascara ? char(0x80) : char(0);
    QByteArray t;
    t.append(char((Fin ? 0x80 : 0) | Rsv | Codigo));
    if (n < 126) {
        t.append(char(m | n));
    } else if (n <= 0xFFFF) {
        t.append(char(m | 126));
        t.append(char(n >> 8)).append(char(n & 0xFF));
    } else {
        t.append(char(m | 127));
        for (int i = 7; i >= 0; --i)
            t.append(char((quint64(n) >> (8 * i)) & 0xFF));
    }
    if (!Mascara)
        return t + Datos;
    t.append(reinterpret_cast<const char*>(mascara), 4);
    for (qint64 i = 0; i < Datos.size(); ++i)
        t.append(char(Datos[i] ^ mascara[i % 4]));
    return t;
}

QByteArray Codigo(quint16 C) {
    QByteArray c(2, '\0');
    qToBigEndian<quint16>(C, c.data());
    return c;
}

struct TTramaLeida {
    quint8 Codigo = 0;
    QByteArray Datos;
};

const QByteArray Apertura = "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                            "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                            "Sec-WebSocket-Version: 13\r\n\r\n";

// A session on the server side of a loopback connection, its Asio loop on a
// thread of its own as in the program, and a blocking client on this one.
class TPar {
  public:
    explicit TPar(TLimitesWs Limites = TLimitesWs())
        : FAceptor(FIo, {asio::ip::address_v4::loopback(), 0}) {
        Cliente.connectToHost(QHostAddress::LocalHost, FAceptor.local_endpoint().port());
        tcp::socket lado = FAceptor.accept();
        QVERIFY(Cliente.waitForConnected(2000));
        Cliente.write(Apertura);
        QVERIFY(Cliente.waitForBytesWritten(2000));
        std::string peticion;
        asio::read_until(lado, asio::dynamic_buffer(peticion), "\r\n\r\n");
        TSesionWs::TEnlace e;
        e.Abierta = [this](TSesionWs&) { Abierta = true; };
        e.Terminada = [this](TSesionWs&, TFinWs F) {
            Motivo = int(F);
            Terminada = true;
        };
        Sesion = std::make_shared<TSesionWs>(std::move(lado), peticion, Limites, e);
        Sesion->Iniciar();
        Vigilar();
        FHilo = std::thread([this] { FIo.run(); });
        Respuesta = LeerCabecera();
    }
    ~TPar() {
        // Let go on its own thread: the loop ends once the session is gone.
        asio::post(FIo, [this] {
            FVigia.cancel();
            Sesion->Abortar();
            Sesion.reset();
        });
        FHilo.join();
    }
    // Runs Fn on the session's thread and waits for it.
    template <class F> auto EnHilo(F Fn) {
        std::packaged_task<decltype(Fn())()> t(Fn);
        auto f = t.get_future();
        asio::post(FIo, [&t] { t(); });
        return f.get();
    }
    bool Enviar(const QByteArray& Datos) {
        return EnHilo([&] {
            Sesion->Enviar(std::make_shared<const std::string>(Datos.toStdString()));
            return !Sesion->Terminada();
        });
    }
    // Reads one server frame; false when none comes.
    bool LeerTrama(TTramaLeida& t) {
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
            if (!Cliente.waitForReadyRead(20) && Cliente.state() != QAbstractSocket::ConnectedState)
                return false;
            Buffer += Cliente.readAll();
        }
        return false;
    }
    // Whether the session lets go of its queue within a few seconds.
    bool Vaciada() {
        for (int i = 0; i < 500; ++i) {
            if (EnHilo([this] { return Sesion->Pendiente(); }) == 0)
                return true;
            QTest::qWait(10);
        }
        return false;
    }
    // Whether the server closes the connection within a few seconds.
    bool Cortado() {
        for (int i = 0; i < 500 && Cliente.state() == QAbstractSocket::ConnectedState; ++i) {
            Cliente.waitForReadyRead(20);
            Buffer += Cliente.readAll();
        }
        return Cliente.state() != QAbstractSocket::ConnectedState;
    }

    QTcpSocket Cliente;
    QByteArray Buffer, Respuesta;
    std::shared_ptr<TSesionWs> Sesion;
    std::atomic<bool> Abierta{false}, Terminada{false};
    std::atomic<int> Motivo{-1};

  private:
    QByteArray LeerCabecera() {
        while (!Buffer.contains("\r\n\r\n") && Cliente.waitForReadyRead(2000))
            Buffer += Cliente.readAll();
        const qsizetype fin = Buffer.indexOf("\r\n\r\n");
        if (fin < 0)
            return {};
        const QByteArray r = Buffer.left(fin + 4);
        Buffer.remove(0, fin + 4);
        return r;
    }
    // As the program does: a few times a second, deadlines are looked at.
    void Vigilar() {
        Sesion->Vigilar(std::chrono::steady_clock::now(), std::chrono::milliseconds(100));
        FVigia.expires_after(std::chrono::milliseconds(100));
        FVigia.async_wait([this](boost::system::error_code Ec) {
            if (!Ec)
                Vigilar();
        });
    }
    asio::io_context FIo;
    tcp::acceptor FAceptor;
    asio::steady_timer FVigia{FIo};
    std::thread FHilo;
};

bool BajoWine() {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

bool Esperar(const std::atomic<bool>& Condicion) {
    for (int i = 0; i < 500 && !Condicion; ++i)
        QTest::qWait(10);
    return Condicion;
}

} // namespace

class TestWebSocket : public QObject {
    Q_OBJECT
  private slots:
    void apertura() {
        TPar p;
        // The worked example of the protocol's definition.
        QVERIFY(p.Respuesta.startsWith("HTTP/1.1 101 "));
        QVERIFY(p.Respuesta.contains("\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"));
        QVERIFY(p.Respuesta.contains("\r\nServer: Pesalink\r\n"));
        QVERIFY(Esperar(p.Abierta));
    }

    void largo_de_la_trama_data() {
        QTest::addColumn<int>("largo");
        QTest::newRow("corta") << 125;
        QTest::newRow("16 bits desde 126") << 126;
        QTest::newRow("16 bits al tope") << 65535;
        QTest::newRow("64 bits") << 65536;
    }
    void largo_de_la_trama() {
        QFETCH(int, largo);
        TPar p;
        QVERIFY(Esperar(p.Abierta));
        const QByteArray datos(largo, 'x');
        QVERIFY(p.Enviar(datos));
        TTramaLeida t;
        QVERIFY(p.LeerTrama(t));
        QCOMPARE(t.Codigo, Texto);
        QCOMPARE(t.Datos, datos);
    }

    void mensajes_en_orden() {
        TPar p;
        QVERIFY(Esperar(p.Abierta));
        for (int i = 0; i < 100; ++i)
            QVERIFY(p.Enviar(QByteArray::number(i)));
        for (int i = 0; i < 100; ++i) {
            TTramaLeida t;
            QVERIFY(p.LeerTrama(t));
            QCOMPARE(t.Datos, QByteArray::number(i));
        }
    }

    void ping_respondido_con_sus_datos() {
        TPar p;
        // Split across writes: the server must put the frame together.
        const QByteArray ping = TramaCliente(Ping, "hola");
        p.Cliente.write(ping.left(3));
        p.Cliente.waitForBytesWritten(1000);
        QTest::qWait(20);
        p.Cliente.write(ping.mid(3));
        TTramaLeida t;
        QVERIFY(p.LeerTrama(t));
        QCOMPARE(t.Codigo, Pong);
        QCOMPARE(t.Datos, QByteArray("hola"));
        QVERIFY(!p.Terminada);
    }

    void mensajes_del_cliente_ignorados() {
        TPar p;
        // A message in two fragments, then a ping: only the pong comes back.
        p.Cliente.write(TramaCliente(Texto, "al", false) + TramaCliente(Continuacion, "go") +
                        TramaCliente(Ping, "p"));
        TTramaLeida t;
        QVERIFY(p.LeerTrama(t));
        QCOMPARE(t.Codigo, Pong);
        QVERIFY(!p.Terminada);
    }

    void cierre_del_cliente_devuelto_y_terminado() {
        TPar p;
        p.Cliente.write(TramaCliente(Cierre, Codigo(1000)));
        TTramaLeida t;
        QVERIFY(p.LeerTrama(t));
        QCOMPARE(t.Codigo, Cierre);
        QCOMPARE(t.Datos, Codigo(1000));
        QVERIFY(Esperar(p.Terminada));
        QCOMPARE(p.Motivo.load(), int(TFinWs::Cerrada));
        QVERIFY(p.Cortado());
    }

    // Each broken rule: the close code, then the connection gone even though the
    // client never answers the close.
    void tramas_fuera_de_norma_cierran_data() {
        QTest::addColumn<QByteArray>("trama");
        QTest::addColumn<int>("codigo");
        QTest::newRow("sin máscara") << TramaCliente(Texto, "a", true, -1, 0, false) << 1002;
        QTest::newRow("ping de más de 125") << TramaCliente(Ping, QByteArray(126, 'p')) << 1002;
        QTest::newRow("control fragmentado") << TramaCliente(Ping, "p", false) << 1002;
        QTest::newRow("RSV1 sin extensión") << TramaCliente(Texto, "a", true, -1, 0x40) << 1002;
        QTest::newRow("código 3") << TramaCliente(0x3, "a") << 1002;
        QTest::newRow("código 0xB") << TramaCliente(0xB, "a") << 1002;
        QTest::newRow("continuación sin comienzo") << TramaCliente(Continuacion, "a") << 1002;
        QTest::newRow("texto que no es UTF-8") << TramaCliente(Texto, "\xc3\x28") << 1007;
        QTest::newRow("cierre de un byte") << TramaCliente(Cierre, "x") << 1002;
        QTest::newRow("cierre con código 999") << TramaCliente(Cierre, Codigo(999)) << 1002;
        QTest::newRow("cierre con código 1005") << TramaCliente(Cierre, Codigo(1005)) << 1002;
        // Only the header: the refusal must not wait for gigabytes.
        QTest::newRow("trama enorme")
            << TramaCliente(Texto, QByteArray(), true, qint64(1) << 40) << 1009;
        QTest::newRow("justo por encima del tope")
            << TramaCliente(Texto, QByteArray(), true, qint64(TLimitesWs().MaxMensaje) + 1) << 1009;
    }
    void tramas_fuera_de_norma_cierran() {
        QFETCH(QByteArray, trama);
        QFETCH(int, codigo);
        TPar p;
        QVERIFY(Esperar(p.Abierta));
        p.Cliente.write(trama);
        TTramaLeida t;
        QVERIFY(p.LeerTrama(t));
        QCOMPARE(t.Codigo, Cierre);
        QCOMPARE(int(qFromBigEndian<quint16>(t.Datos.constData())), codigo);
        QVERIFY(!p.Enviar("tarde") || !p.Sesion->Terminada());
        QVERIFY(p.Cortado());
        QVERIFY(Esperar(p.Terminada));
    }

    void mensaje_en_el_tope_aceptado() {
        TPar p;
        p.Cliente.write(TramaCliente(Texto, QByteArray(qsizetype(TLimitesWs().MaxMensaje), 'a')) +
                        TramaCliente(Ping, "ok"));
        TTramaLeida t;
        QVERIFY(p.LeerTrama(t));
        QCOMPARE(t.Codigo, Pong);
        QCOMPARE(t.Datos, QByteArray("ok"));
    }

    void cliente_que_no_lee_descartado() {
        TPar p;
        QVERIFY(Esperar(p.Abierta));
        // The client reads nothing; the kernel's buffers fill, then the queue.
        const QByteArray mensaje(16 * 1024, 'w');
        int enviados = 0;
        while (p.Enviar(mensaje) && enviados < 10000)
            ++enviados;
        QVERIFY(enviados < 10000);
        QVERIFY(Esperar(p.Terminada));
        // The write in flight keeps its message until the socket gives it back:
        // at once with a reactor, once the completion port says so on Windows.
        QVERIFY(p.Vaciada());
        QCOMPARE(p.Motivo.load(), int(TFinWs::Lenta));
    }

    // Pings answered into a connection nobody reads: the pongs are not queued
    // (reading waits for each to go), and the silent reader is dropped.
    void pings_sin_leer() {
        // Under Wine 8 the pongs keep flowing for seconds after the client stops
        // reading, and this flood at times makes its socket layer abort on a
        // corrupted heap; Windows and Linux are what this checks.
        if (BajoWine())
            QSKIP("Wine no aguanta este caso");
        TLimitesWs l;
        l.Ocioso = std::chrono::milliseconds(1000);
        l.MaxEntradaPorSegundo = 1 << 30;
        TPar p(l);
        QVERIFY(Esperar(p.Abierta));
        p.Cliente.setReadBufferSize(1);
        const QByteArray pings = TramaCliente(Ping, QByteArray(125, 'p')).repeated(1000);
        for (int i = 0;
             i < 200 && p.Cliente.state() == QAbstractSocket::ConnectedState && !p.Terminada; ++i) {
            p.Cliente.write(pings);
            p.Cliente.waitForBytesWritten(50);
        }
        QVERIFY(Esperar(p.Terminada));
        QCOMPARE(p.EnHilo([&] { return p.Sesion->Pendiente(); }), std::size_t(0));
    }

    void cliente_que_envia_demasiado() {
        TPar p;
        QVERIFY(Esperar(p.Abierta));
        const QByteArray mensaje = TramaCliente(Texto, QByteArray(16 * 1024, 'a'));
        for (int i = 0; i < 64 && !p.Terminada; ++i) {
            p.Cliente.write(mensaje);
            p.Cliente.waitForBytesWritten(1000);
        }
        QVERIFY(Esperar(p.Terminada));
        QCOMPARE(p.Motivo.load(), int(TFinWs::Inundacion));
        QVERIFY(p.Cortado());
    }

    // What a client may send is charged frame by frame, empty ones too, and a
    // message comes in a bounded number of frames.
    void tramas_que_cuestan_data() {
        QTest::addColumn<QByteArray>("datos");
        QTest::addColumn<bool>("descartado");
        const int tope = int(TLimitesWs().MaxFragmentos);
        QTest::newRow("mensajes vacíos") << TramaCliente(Texto, {}).repeated(20000) << true;
        QTest::newRow("continuaciones vacías sin fin")
            << TramaCliente(Texto, {}, false) +
                   TramaCliente(Continuacion, {}, false).repeated(20000)
            << true;
        // Few bytes, well within the rate: only the count of frames tells.
        QTest::newRow("un fragmento de más")
            << TramaCliente(Texto, "a", false) +
                   TramaCliente(Continuacion, "a", false).repeated(tope)
            << true;
        QTest::newRow("justo en el tope de fragmentos")
            << TramaCliente(Texto, "a", false) +
                   TramaCliente(Continuacion, "a", false).repeated(tope - 2) +
                   TramaCliente(Continuacion, "a")
            << false;
        // Headers with a 16-bit length, the count kept across them.
        const QByteArray mil(1000, 'm');
        QTest::newRow("fragmentos de mil bytes en el tope")
            << TramaCliente(Texto, mil, false) +
                   TramaCliente(Continuacion, mil, false).repeated(tope - 2) +
                   TramaCliente(Continuacion, mil)
            << false;
    }
    void tramas_que_cuestan() {
        QFETCH(QByteArray, datos);
        QFETCH(bool, descartado);
        TPar p;
        QVERIFY(Esperar(p.Abierta));
        p.Cliente.write(datos + TramaCliente(Ping, "sigue"));
        p.Cliente.waitForBytesWritten(2000);
        if (descartado) {
            QVERIFY(Esperar(p.Terminada));
            QCOMPARE(p.Motivo.load(), int(TFinWs::Inundacion));
            QVERIFY(p.Cortado());
            return;
        }
        TTramaLeida t;
        do
            QVERIFY(p.LeerTrama(t));
        while (t.Codigo != Pong);
        QCOMPARE(t.Datos, QByteArray("sigue"));
        QVERIFY(!p.Terminada);
    }

    // The server's messages are stuck behind a client that reads nothing, when
    // that client closes, breaks a rule or pings: Beast cannot answer it, and the
    // connection is cut by the closing deadline, long before the idle one.
    void cierre_tras_lo_no_leido_data() {
        QTest::addColumn<QByteArray>("trama");
        QTest::newRow("cierre") << TramaCliente(Cierre, Codigo(1000));
        QTest::newRow("regla rota") << TramaCliente(0x3, "a");
        QTest::newRow("ping") << TramaCliente(Ping, "p");
    }
    void cierre_tras_lo_no_leido() {
        QFETCH(QByteArray, trama);
        // Wine's client goes on taking data for seconds after its buffer is full
        // (see pings_sin_leer), so the pong does get out there, late.
        if (BajoWine() && trama.startsWith(char(0x80 | Ping)))
            QSKIP("bajo Wine el pong sale, tarde");
        TLimitesWs l;
        l.MaxPendiente = std::size_t(256) << 20;
        l.Ocioso = std::chrono::milliseconds(120000);
        l.Cierre = std::chrono::milliseconds(1000);
        TPar p(l);
        QVERIFY(Esperar(p.Abierta));
        p.Cliente.setReadBufferSize(1);
        const QByteArray mensaje(16 * 1024, 'w');
        std::size_t pendiente = 0;
        for (int i = 0; i < 8000 && pendiente < (std::size_t(1) << 20); ++i) {
            QVERIFY(p.Enviar(mensaje));
            pendiente = p.EnHilo([&] { return p.Sesion->Pendiente(); });
        }
        QVERIFY2(pendiente >= (std::size_t(1) << 20), "the server's writes never stalled");
        p.Cliente.write(trama);
        QVERIFY(p.Cliente.waitForBytesWritten(2000));
        QVERIFY(Esperar(p.Terminada));
        QCOMPARE(p.Motivo.load(), int(TFinWs::Cortada));
        QVERIFY(p.Vaciada());
    }

    // After a protocol error the client keeps sending: what it sends is dropped as
    // it comes, and the connection ends anyway.
    void datos_tras_un_error() {
        TPar p;
        QVERIFY(Esperar(p.Abierta));
        p.Cliente.write(TramaCliente(0x3, "a"));
        const QByteArray bloque(1 << 20, 'z');
        for (int i = 0; i < 64 && p.Cliente.state() == QAbstractSocket::ConnectedState; ++i) {
            p.Cliente.write(bloque);
            p.Cliente.waitForBytesWritten(200);
            p.Buffer += p.Cliente.readAll();
        }
        QVERIFY(p.Cortado());
        QVERIFY(Esperar(p.Terminada));
    }

    void cliente_que_se_va() {
        TPar p;
        QVERIFY(Esperar(p.Abierta));
        p.Cliente.abort();
        QVERIFY(Esperar(p.Terminada));
    }
};

QTEST_GUILESS_MAIN(TestWebSocket)
#include "tst_websocket.moc"
