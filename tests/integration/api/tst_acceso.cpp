// Who may call the API: Host names, origins, the token; and the terminal lines
// that refusals make without flooding it.
#include "Acceso.h"
#include "AvisosApi.h"

#include <QTest>

class TstAcceso : public QObject {
    Q_OBJECT
  private slots:
    void host_data() {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<bool>("local");
        QTest::newRow("ip and port") << QByteArray("127.0.0.1:8787") << true;
        QTest::newRow("localhost, any case") << QByteArray("LocalHost:8787") << true;
        QTest::newRow("ipv6 loopback") << QByteArray("[::1]:8787") << true;
        QTest::newRow("without port") << QByteArray("localhost") << true;
        QTest::newRow("ipv6 without port") << QByteArray("[::1]") << true;
        QTest::newRow("another port") << QByteArray("127.0.0.1:8788") << false;
        QTest::newRow("rebound name") << QByteArray("evil.example:8787") << false;
        QTest::newRow("localhost as a prefix")
            << QByteArray("localhost.evil.example:8787") << false;
        QTest::newRow("other loopback address") << QByteArray("127.0.0.2:8787") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("port glued to a name") << QByteArray("localhost:8787:8787") << false;
    }
    void host() {
        QFETCH(QByteArray, host);
        QFETCH(bool, local);
        QCOMPARE(HostLocal(host, 8787), local);
    }

    void origen_data() {
        QTest::addColumn<QByteArray>("origen");
        QTest::addColumn<bool>("permitido");
        QTest::newRow("listed") << QByteArray("https://erp.example.com") << true;
        QTest::newRow("second listed") << QByteArray("http://localhost:3000") << true;
        QTest::newRow("own page") << QByteArray("http://127.0.0.1:8787") << true;
        // Browsers send an origin without a final slash, and the comparison is exact: a slash or a
        // capital letter more is enough to refuse it.
        QTest::newRow("listed with a slash") << QByteArray("https://erp.example.com/") << false;
        QTest::newRow("other scheme") << QByteArray("http://erp.example.com") << false;
        QTest::newRow("suffix of a listed one")
            << QByteArray("https://erp.example.com.evil.io") << false;
        QTest::newRow("case differs") << QByteArray("https://ERP.example.com") << false;
        QTest::newRow("null origin") << QByteArray("null") << false;
        QTest::newRow("none") << QByteArray() << false;
    }
    void origen() {
        QFETCH(QByteArray, origen);
        QFETCH(bool, permitido);
        const QStringList lista{"https://erp.example.com", "http://localhost:3000"};
        QCOMPARE(OrigenPermitido(origen, lista, "127.0.0.1:8787"), permitido);
    }

    void token_data() {
        QTest::addColumn<QByteArray>("presentado");
        QTest::addColumn<QByteArray>("esperado");
        QTest::addColumn<bool>("valido");
        QTest::newRow("same") << QByteArray("s3cret-token") << QByteArray("s3cret-token") << true;
        QTest::newRow("last byte")
            << QByteArray("s3cret-tokeN") << QByteArray("s3cret-token") << false;
        QTest::newRow("prefix") << QByteArray("s3cret") << QByteArray("s3cret-token") << false;
        QTest::newRow("longer") << QByteArray("s3cret-token!") << QByteArray("s3cret-token")
                                << false;
        // Guards the length check: a comparison that wrapped around the expected token would find
        // "abab" equal to "ab" twice over.
        QTest::newRow("repeated whole") << QByteArray("abab") << QByteArray("ab") << false;
        QTest::newRow("empty presented") << QByteArray() << QByteArray("s3cret-token") << false;
        // Two empty values are equal byte for byte, but must not match: otherwise an unset token
        // would let in a caller that presents none.
        QTest::newRow("no token configured") << QByteArray() << QByteArray() << false;
    }
    void token() {
        QFETCH(QByteArray, presentado);
        QFETCH(QByteArray, esperado);
        QFETCH(bool, valido);
        QCOMPARE(TokenValido(presentado, esperado), valido);
    }

    void bearer_data() {
        QTest::addColumn<QByteArray>("cabecera");
        QTest::addColumn<QByteArray>("token");
        QTest::newRow("bearer") << QByteArray("Bearer abc") << QByteArray("abc");
        QTest::newRow("any case") << QByteArray("bEARER abc") << QByteArray("abc");
        QTest::newRow("basic is not bearer") << QByteArray("Basic abc") << QByteArray();
        // An empty result stands for every header without a usable token, and TokenValido refuses
        // an empty token in turn.
        QTest::newRow("nothing after") << QByteArray("Bearer ") << QByteArray();
        QTest::newRow("absent") << QByteArray() << QByteArray();
    }
    void bearer() {
        QFETCH(QByteArray, cabecera);
        QFETCH(QByteArray, token);
        QCOMPARE(TokenBearer(cabecera), token);
    }

    // One line per kind and second; the next one says how many were left out.
    void avisosSinInundar() {
        QStringList lineas;
        TAvisosApi avisos([&](const QString& l) { lineas << l; });
        // The time is an argument, so no waiting is needed. The call at 0 prints and the 49 up to
        // 490 ms are counted; at 1000 a full second has passed and the line carries that 49; by
        // 2500 the count has started again, so nothing is added. The host line at 100 has its own
        // kind and is not held back.
        for (int i = 0; i < 50; ++i)
            avisos.Aviso("token", "sin token", 10 * i); // 0 .. 490 ms
        avisos.Aviso("host", "host ajeno", 100);
        avisos.Aviso("token", "sin token", 1000);
        avisos.Aviso("token", "sin token", 2500);
        QCOMPARE(lineas, (QStringList{"[API] sin token", "[API] host ajeno",
                                      "[API] sin token (y 49 más omitidas)", "[API] sin token"}));
    }
};

QTEST_APPLESS_MAIN(TstAcceso)
#include "tst_acceso.moc"
