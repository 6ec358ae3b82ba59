// The request parser on bytes as clients send them, whole, in pieces, several
// at once, too big or broken.
#include "PeticionHttp.h"

#include <QTest>

// Feeds byte strings to AnalizarPeticionHttp and checks its verdict: a complete request with the
// bytes it used, an incomplete one that needs more, or an error with the HTTP status to answer.
// Most cases are rows of a table; the rest cut requests at each byte, chain several in one buffer,
// and question the parsed request about headers, parameters, WebSocket upgrade and keeping the
// connection open. The declaration here lets QTest carry the verdict as a table column.
Q_DECLARE_METATYPE(TAnalisisHttp::TEstado)

namespace {

const QByteArray Get = "GET /api/peso HTTP/1.1\r\nHost: 127.0.0.1:8787\r\n\r\n";
// The body "hola!" is exactly the 5 bytes announced. The cases for unfinished and chained requests
// depend on the two agreeing.
const QByteArray Post = "POST /api/tara HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhola!";

// Host is already there, so passing "Host: y" makes a duplicate. Linea may hold several headers if
// it brings its own CR LF between them.
QByteArray ConCabecera(const QByteArray& Linea) {
    return "GET / HTTP/1.1\r\nHost: x\r\n" + Linea + "\r\n\r\n";
}

} // namespace

class TstPeticionHttp : public QObject {
    Q_OBJECT
  private slots:
    void analizar_data() {
        QTest::addColumn<QByteArray>("datos");
        QTest::addColumn<TAnalisisHttp::TEstado>("estado");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<int>("consumidos");
        QTest::addColumn<QByteArray>("ruta");
        const auto C = TAnalisisHttp::Completa;
        const auto I = TAnalisisHttp::Incompleta;
        const auto E = TAnalisisHttp::Error;
        // The value alone fills the whole allowance, so with any request line and header name
        // around it the head is over the bound.
        const QByteArray grande(MaxCabeceraHttp, 'a');

        QTest::newRow("GET whole") << Get << C << 0 << int(Get.size()) << QByteArray("/api/peso");
        QTest::newRow("POST with body")
            << Post << C << 0 << int(Post.size()) << QByteArray("/api/tara");
        // The 41 bytes are 30 of request line, 9 of Host and 2 of blank line, each with its CR LF.
        QTest::newRow("query kept apart")
            << QByteArray("GET /ws?token=a%20b HTTP/1.1\r\nHost: x\r\n\r\n") << C << 0 << 41
            << QByteArray("/ws");
        // Lines end in CR LF: a bare LF is one more way for two parsers to disagree.
        QTest::newRow("bare LF lines")
            << QByteArray("GET / HTTP/1.1\nHost: x\n\n") << E << 400 << 0 << QByteArray();
        // The skipped CR LF counts as consumed, hence the 2 more; a caller that advanced less
        // would stop short of the next request.
        QTest::newRow("CRLF before the request")
            << "\r\n" + Get << C << 0 << int(Get.size() + 2) << QByteArray("/api/peso");
        QTest::newRow("HTTP/1.0 without Host")
            << QByteArray("GET / HTTP/1.0\r\n\r\n") << C << 0 << 18 << QByteArray("/");
        QTest::newRow("pipelined: first only")
            << Get + Post << C << 0 << int(Get.size()) << QByteArray("/api/peso");
        QTest::newRow("empty") << QByteArray() << I << 0 << 0 << QByteArray();
        QTest::newRow("head unfinished") << Get.left(Get.size() - 2) << I << 0 << 0 << QByteArray();
        QTest::newRow("body unfinished") << Post.chopped(1) << I << 0 << 0 << QByteArray();
        // ConCabecera and "X: " add 32 bytes to the MaxCabeceraHttp - 50 of the value, so the
        // request is 18 bytes under the bound.
        const QByteArray justo = ConCabecera("X: " + QByteArray(MaxCabeceraHttp - 50, 'a'));
        QTest::newRow("head just under the bound")
            << justo << C << 0 << int(justo.size()) << QByteArray("/");
        QTest::newRow("head over the bound, finished")
            << ConCabecera("X: " + grande) << E << 431 << 0 << QByteArray();
        // With no end in sight this must be an error and not incomplete, or the caller would go on
        // storing bytes for a head that never closes.
        QTest::newRow("head over the bound, never ends")
            << "GET / HTTP/1.1\r\nX: " + grande << E << 431 << 0 << QByteArray();
        // The refusal rests on the announced length, before any of the body arrives: 1025 is
        // refused, while the 1024 of the next row waits for its bytes.
        QTest::newRow("body over the bound")
            << QByteArray("POST /api/tara HTTP/1.1\r\nHost: x\r\nContent-Length: 1025\r\n\r\n") << E
            << 413 << 0 << QByteArray();
        QTest::newRow("body at the bound is fine, still coming")
            << QByteArray("POST /api/tara HTTP/1.1\r\nHost: x\r\nContent-Length: 1024\r\n\r\n") << I
            << 0 << 0 << QByteArray();
        QTest::newRow("Content-Length not a number")
            << ConCabecera("Content-Length: 12a") << E << 400 << 0 << QByteArray();
        QTest::newRow("Content-Length negative")
            << ConCabecera("Content-Length: -1") << E << 400 << 0 << QByteArray();
        // The number does not fit in 64 bits. It is answered as malformed, 400, and not as a body
        // too large, 413.
        QTest::newRow("Content-Length huge")
            << ConCabecera("Content-Length: 99999999999999999999999") << E << 400 << 0
            << QByteArray();
        // With two lengths the end of the body is ambiguous: the next request would begin at "b"
        // or after it.
        QTest::newRow("two different Content-Length")
            << QByteArray(
                   "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab")
            << E << 400 << 0 << QByteArray();
        QTest::newRow("chunked body")
            << ConCabecera("Transfer-Encoding: chunked") << E << 501 << 0 << QByteArray();
        // Chunked alone is merely unsupported, 501; together with a length the framing contradicts
        // itself, and that 400 takes precedence.
        QTest::newRow("chunked and a length")
            << QByteArray("GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: "
                          "chunked\r\nContent-Length: 1\r\n\r\n")
            << E << 400 << 0 << QByteArray();
        QTest::newRow("no Host in 1.1")
            << QByteArray("GET / HTTP/1.1\r\n\r\n") << E << 400 << 0 << QByteArray();
        QTest::newRow("two Host") << ConCabecera("Host: y") << E << 400 << 0 << QByteArray();
        QTest::newRow("two Origin")
            << ConCabecera("Origin: https://a.example\r\nOrigin: https://b.example") << E << 400
            << 0 << QByteArray();
        QTest::newRow("blank before colon")
            << ConCabecera("Origin : x") << E << 400 << 0 << QByteArray();
        QTest::newRow("folded header")
            << ConCabecera("X: a\r\n  b") << E << 400 << 0 << QByteArray();
        // The size is given because the text holds a zero byte, at which the plain constructor
        // would stop, leaving a valid "X: a".
        QTest::newRow("control character in value")
            << ConCabecera(QByteArray("X: a\0b", 6)) << E << 400 << 0 << QByteArray();
        QTest::newRow("line without colon")
            << ConCabecera("garbage") << E << 400 << 0 << QByteArray();
        // These 6 bytes hold no line end, so the parser must judge the bytes themselves: waiting
        // for a full line would leave a client that speaks TLS to this port without an answer.
        QTest::newRow("TLS hello, refused before it ends")
            << QByteArray("\x16\x03\x01\x02\x00\x01", 6) << E << 400 << 0 << QByteArray();
        QTest::newRow("binary after a method")
            << QByteArray("GET \x01\x02\r\nHost: x\r\n\r\n") << E << 400 << 0 << QByteArray();
        QTest::newRow("absolute target") << QByteArray("GET http://x/ HTTP/1.1\r\nHost: x\r\n\r\n")
                                         << E << 400 << 0 << QByteArray();
        QTest::newRow("two blanks in request line")
            << QByteArray("GET  / HTTP/1.1\r\nHost: x\r\n\r\n") << E << 400 << 0 << QByteArray();
        // A well-formed version that is not served gets 505; one that is not a number, as in the
        // next row, is a malformed request, 400.
        QTest::newRow("HTTP/2") << QByteArray("GET / HTTP/2.0\r\nHost: x\r\n\r\n") << E << 505 << 0
                                << QByteArray();
        QTest::newRow("version garbage")
            << QByteArray("GET / HTTP/1.x\r\nHost: x\r\n\r\n") << E << 400 << 0 << QByteArray();
    }
    void analizar() {
        QFETCH(QByteArray, datos);
        QFETCH(TAnalisisHttp::TEstado, estado);
        QFETCH(int, codigo);
        QFETCH(int, consumidos);
        QFETCH(QByteArray, ruta);
        const TAnalisisHttp a = AnalizarPeticionHttp(datos);
        QCOMPARE(a.Estado, estado);
        // The code counts just for errors, and the consumed bytes and path just for complete
        // requests; in the other rows those columns are fillers that nothing compares.
        if (estado == TAnalisisHttp::Error)
            QCOMPARE(a.Codigo, codigo);
        if (estado == TAnalisisHttp::Completa) {
            QCOMPARE(a.Consumidos, consumidos);
            QCOMPARE(a.Peticion.Ruta, ruta);
        }
    }

    // A request that arrives a byte at a time is incomplete until its last byte.
    void porPartes() {
        for (const QByteArray& r : {Get, Post}) {
            // Starts at n = 0, the empty buffer, and stops one byte short. In the POST the last
            // five cuts fall after the head, where Content-Length alone tells that more is due.
            for (qsizetype n = 0; n < r.size(); ++n)
                QCOMPARE(AnalizarPeticionHttp(r.left(n)).Estado, TAnalisisHttp::Incompleta);
            QCOMPARE(AnalizarPeticionHttp(r).Estado, TAnalisisHttp::Completa);
        }
    }

    void encadenadas() {
        const QByteArray datos = Get + Post + Get;
        QList<QByteArray> metodos;
        qsizetype pos = 0;
        while (pos < datos.size()) {
            // Each pass parses what the previous one left over. If the POST did not count its body
            // as consumed, the third pass would start at "hola!" and fail.
            const TAnalisisHttp a = AnalizarPeticionHttp(QByteArrayView(datos).sliced(pos));
            QCOMPARE(a.Estado, TAnalisisHttp::Completa);
            metodos << a.Peticion.Metodo;
            if (a.Peticion.Metodo == "POST")
                QCOMPARE(a.Peticion.Cuerpo, QByteArray("hola!"));
            pos += a.Consumidos;
        }
        QCOMPARE(metodos, (QList<QByteArray>{"GET", "POST", "GET"}));
    }

    void cabecerasYParametros() {
        const TAnalisisHttp a = AnalizarPeticionHttp(
            "GET /ws?x=1&token=a%2Bb+c&vacio= HTTP/1.1\r\nHOST: h\r\nUpgrade: WebSocket\r\n"
            "Connection: keep-alive, Upgrade\r\nX-Blancos: \t v \t\r\n\r\n");
        QCOMPARE(a.Estado, TAnalisisHttp::Completa);
        QCOMPARE(a.Peticion.Cabecera("host"), QByteArray("h"));
        QCOMPARE(a.Peticion.Cabecera("x-blancos"), QByteArray("v"));
        // The upgrade is recognised without a Sec-WebSocket-Key, which this request lacks, so a
        // true result does not promise that the key is there.
        QVERIFY(a.Peticion.EsWebSocket());
        // The plus signs must become blanks before the percent codes are decoded: the other way
        // round, the "+" from %2B would turn into a blank too and give "a b c".
        QCOMPARE(a.Peticion.Parametro("token"), QByteArray("a+b c"));
        QCOMPARE(a.Peticion.Parametro("x"), QByteArray("1"));
        QVERIFY(a.Peticion.Parametro("nada").isEmpty());
        // A parameter without a value and one that is absent both come out empty, so isEmpty
        // cannot tell them apart.
        QVERIFY(a.Peticion.Parametro("vacio").isEmpty());
    }

    void esWebSocket_data() {
        QTest::addColumn<QByteArray>("datos");
        QTest::addColumn<bool>("websocket");
        const QByteArray k = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
        QTest::newRow("upgrade") << "GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\n"
                                    "Connection: Upgrade\r\n" +
                                        k + "\r\n"
                                 << true;
        QTest::newRow("without Connection: Upgrade")
            << "GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\n" + k + "\r\n"
            << false;
        // The request is complete, as 1.0 needs no Host, but the WebSocket handshake requires
        // HTTP/1.1 or later.
        QTest::newRow("over HTTP/1.0")
            << "GET /ws HTTP/1.0\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + k + "\r\n"
            << false;
        QTest::newRow("another protocol")
            << QByteArray(
                   "GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: h2c\r\nConnection: Upgrade\r\n\r\n")
            << false;
    }
    void esWebSocket() {
        QFETCH(QByteArray, datos);
        QFETCH(bool, websocket);
        const TAnalisisHttp a = AnalizarPeticionHttp(datos);
        QCOMPARE(a.Estado, TAnalisisHttp::Completa);
        QCOMPARE(a.Peticion.EsWebSocket(), websocket);
    }

    void mantenerAbierta_data() {
        QTest::addColumn<QByteArray>("datos");
        QTest::addColumn<bool>("abierta");
        QTest::newRow("1.1 by default") << Get << true;
        QTest::newRow("1.1 close") << ConCabecera("Connection: close") << false;
        // Connection is a list compared without regard to case, so a close must be found after
        // other entries as well.
        QTest::newRow("1.1 Close among others")
            << ConCabecera("Connection: Upgrade, Close") << false;
        QTest::newRow("1.0 by default") << QByteArray("GET / HTTP/1.0\r\n\r\n") << false;
        QTest::newRow("1.0 keep-alive")
            << QByteArray("GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n") << true;
    }
    void mantenerAbierta() {
        QFETCH(QByteArray, datos);
        QFETCH(bool, abierta);
        const TAnalisisHttp a = AnalizarPeticionHttp(datos);
        QCOMPARE(a.Estado, TAnalisisHttp::Completa);
        QCOMPARE(a.Peticion.MantenerAbierta(), abierta);
    }
};

// The parser works on bytes in memory, so the tests run without an application object or event
// loop.
QTEST_APPLESS_MAIN(TstPeticionHttp)
#include "tst_peticion_http.moc"
