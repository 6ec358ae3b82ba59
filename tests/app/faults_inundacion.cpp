// A line that pours out far more than any scale: the window keeps every byte,
// keeps its terminal small, keeps its memory bounded and keeps serving events.
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <random>

#include "AppTest.h"
#include "faults_Linea.h"
#include "uSerialComm.h"

namespace {

constexpr qint64 kInundacion = 10 * 1024 * 1024;

// Lines a text adds to the terminal beyond its first: CR LF, CR and LF each break one.
int SaltosDeLinea(const String& t) {
    int n = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == u'\r') {
            ++n;
            if (i + 1 < t.size() && t[i + 1] == u'\n')
                ++i;
        } else if (t[i] == u'\n') {
            ++n;
        }
    }
    return n;
}

QByteArray Aleatorios(std::size_t n, unsigned semilla) {
    QByteArray b(static_cast<qsizetype>(n), '\0');
    std::mt19937 gen(semilla);
    for (char& c : b)
        c = static_cast<char>(gen() & 0xFF);
    return b;
}

// 10 MB of one kind, written from a thread as fast as the line takes it.
QByteArray Contenido(const QString& tipo) {
    if (tipo == QStringLiteral("aleatorio"))
        return Aleatorios(kInundacion, 20260314);
    if (tipo == QStringLiteral("sin fin de linea"))
        return QByteArray(kInundacion, 'W');
    QByteArray tramas;
    const QByteArray t("ST,GS,+  12.345kg\r\n");
    while (tramas.size() + t.size() <= kInundacion)
        tramas += t;
    tramas += QByteArray(kInundacion - tramas.size(), '\n');
    return tramas;
}

} // namespace

class FaultsInundacion : public QObject {
    Q_OBJECT

  private slots:
    void inundacion_data() {
        QTest::addColumn<QString>("tipo");
        QTest::newRow("bytes aleatorios") << "aleatorio";
        QTest::newRow("sin fin de linea") << "sin fin de linea";
        QTest::newRow("tramas validas") << "tramas";
    }
    void inundacion() {
        QFETCH(QString, tipo);
        const QByteArray datos = Contenido(tipo);
        QCOMPARE(datos.size(), kInundacion);
        TExtremo extremo;
        TEntorno e;
        e.Puertos = {extremo.SlavePath().toStdU16String()};
        auto f = e.Crear();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->btnConectarClick();
        QVERIFY(f->FSerial->Connected());

        // After every batch: the terminal holds no more than its thousand lines plus
        // what this one batch brought.
        int lotes = 0;
        int maxLineas = 0;
        int excesos = 0;
        auto previo = f->FSerial->OnRxString;
        qint64 maxLote = 0;
        bool marcaPendiente = false;
        int maxRetraso = 0;
        f->FSerial->OnRxString = [&](TSerialPort* s, const String& t) {
            QElapsedTimer enLote;
            enLote.start();
            previo(s, t);
            maxLote = std::max(maxLote, enLote.elapsed());
            ++lotes;
            // An event posted now must run before many more batches are handled.
            if (!marcaPendiente) {
                marcaPendiente = true;
                const int puesto = lotes;
                QMetaObject::invokeMethod(
                    f.get(),
                    [&, puesto] {
                        maxRetraso = std::max(maxRetraso, lotes - puesto);
                        marcaPendiente = false;
                    },
                    Qt::QueuedConnection);
            }
            const int lineas = TfrmMainBascula::LineasMemo(f->memTerminal);
            maxLineas = std::max(maxLineas, lineas);
            if (lineas > 1001 + SaltosDeLinea(t))
                ++excesos;
        };
        // A timer of the window's thread: its longest gap shows whether the window
        // kept serving its events.
        QElapsedTimer entreTics;
        qint64 maxHueco = 0;
        int tics = 0;
        QTimer latido;
        latido.setInterval(20);
        QObject::connect(&latido, &QTimer::timeout, [&] {
            if (tics++ > 0)
                maxHueco = std::max(maxHueco, entreTics.elapsed());
            entreTics.restart();
        });

        const double rssAntes = PicoRssMb();
        QElapsedTimer reloj;
        reloj.start();
        latido.start();
        entreTics.start();
        std::thread escritor([&] { extremo.Escribir(datos.constData(), datos.size()); });
        const bool completo =
            EsperarQue([&] { return f->FSerial->TotalBytesReceived() == kInundacion; }, 240000);
        const qint64 ms = reloj.elapsed();
        latido.stop();
        escritor.join();
        const double rssDespues = PicoRssMb();

        qInfo("flood %s: %lld bytes in %d batches, drained in %lld ms (%.1f MB/s); "
              "peak RSS %.1f MB before, %.1f MB after; longest gap between 20 ms ticks %lld ms; "
              "most terminal lines %d; slowest batch %lld ms; most batches before a posted event "
              "ran %d",
              qPrintable(tipo), static_cast<long long>(f->FSerial->TotalBytesReceived()), lotes,
              static_cast<long long>(ms), kInundacion / 1048576.0 / (ms / 1000.0), rssAntes,
              rssDespues, static_cast<long long>(maxHueco), maxLineas,
              static_cast<long long>(maxLote), maxRetraso);

        QVERIFY2(completo, qPrintable(QString::number(f->FSerial->TotalBytesReceived())));
        // The counter is set with the repaint that shows it, within a paint period.
        QVERIFY(EsperarQue([&] {
            return f->lblBytesRx->text() == QStringLiteral("Bytes RX: %1").arg(kInundacion);
        }));
        QCOMPARE(excesos, 0);
        QVERIFY(lotes >= kInundacion / 4096);
        // The window went on ticking while the flood drained.
        QVERIFY(tics > 10);
        QVERIFY2(maxHueco < 3000, qPrintable(QString::number(maxHueco)));
        // Every event posted during a batch ran before the next one or two: the
        // window went back to its event loop between batches, not after the flood.
        QVERIFY2(maxRetraso <= 2, qPrintable(QString::number(maxRetraso)));
        // Nothing of the flood is kept beyond the terminal's thousand lines (8 MB
        // of text at most); a window that kept it all would hold 20 MB of text alone.
        QVERIFY2(rssDespues - rssAntes < 40, qPrintable(QString::number(rssDespues - rssAntes)));

        // And the window still reads a scale afterwards.
        const QByteArray trama("\r\nST,GS,+   3.210kg\r\n");
        QVERIFY(extremo.Escribir(trama.constData(), trama.size()));
        QVERIFY(EsperarQue([&] { return f->lblPesoDigital->text() == QStringLiteral("3.210"); }));
        f->FSerial->OnRxString = previo;
        QVERIFY(f->close());
    }
};

PESALINK_APP_TEST_MAIN(FaultsInundacion)
#include "faults_inundacion.moc"
