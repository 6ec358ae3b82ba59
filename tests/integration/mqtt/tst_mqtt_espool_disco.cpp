// The MQTT spool on a disk that stops taking it (a full tmpfs, a read-only one),
// with the broker away: the publisher says which captures are on the disk, and
// after SIGKILL the file holds every one it said so, in order; once the disk takes
// the file again, the captures held in memory reach it and outlive a SIGKILL too.
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>

#include "BrokerPrueba.h"
#include "Fixturas.h"
#include "faults_Montajes.h"

namespace {

// The numbers of the captures the spool file holds, in its order.
QList<int> EnElArchivo(const QString& Ruta) {
    QList<int> r;
    QFile f(Ruta);
    if (!f.open(QIODevice::ReadOnly))
        return r;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (const QJsonObject o = QJsonDocument::fromJson(l).object(); o.contains(u"id"))
            r << o.value(u"numero").toInt();
    return r;
}

QList<int> Secuencia(int Desde, int Hasta) {
    QList<int> r;
    for (int i = Desde; i <= Hasta; ++i)
        r << i;
    return r;
}

// The program around the publisher, taking orders on its input.
class TAnfitrion {
  public:
    explicit TAnfitrion(const QString& Spool) {
        // Port 1: nobody listens, so every capture stays pending.
        FP.start(QStringLiteral(ANFITRION_MQTT),
                 {Spool, QStringLiteral("1"), QStringLiteral("prueba/disco"), QStringLiteral("-")});
    }
    ~TAnfitrion() { Matar(); }
    bool Arrancado() { return FP.waitForStarted(); }
    // The answer to one order, or "" when none came.
    QByteArray Pedir(const QByteArray& Orden) {
        FP.write(Orden + '\n');
        QByteArray r;
        EsperarQue(
            [&] {
                if (!FP.canReadLine())
                    FP.waitForReadyRead(50);
                if (!FP.canReadLine())
                    return false;
                r = FP.readLine().trimmed();
                return true;
            },
            10000);
        return r;
    }
    void Matar() {
        if (FP.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(FP.processId()), SIGKILL);
        FP.waitForFinished();
    }

  private:
    QProcess FP;
};

} // namespace

class TestEspoolDisco : public QObject {
    Q_OBJECT
  private slots:
    void loDichoEnDiscoSobreviveASigkill_data() {
        QTest::addColumn<bool>("soloLectura");
        QTest::addColumn<bool>("liberar"); // the disk takes the file again before the kill
        QTest::newRow("disco lleno, matado sin sitio") << false << false;
        QTest::newRow("disco lleno, matado tras liberar") << false << true;
        QTest::newRow("solo lectura, matado así") << true << false;
        QTest::newRow("solo lectura, matado tras volver a escritura") << true << true;
    }
    void loDichoEnDiscoSobreviveASigkill() {
        QFETCH(bool, soloLectura);
        QFETCH(bool, liberar);
        if (!MotivoSinMontajes().isEmpty())
            QSKIP(qPrintable(MotivoSinMontajes()));
        TMontaje disco("256k");
        QVERIFY(disco.Montado());
        const QString spool = disco.Ruta(QStringLiteral("pendientes.jsonl"));
        // A read-only folder is so from the start (a file open for writing keeps a
        // remount from happening); a disk fills up while the program runs.
        if (soloLectura)
            QVERIFY(disco.SoloLectura());
        TAnfitrion a(spool);
        QVERIFY(a.Arrancado());

        QList<int> enDisco, enMemoria, todas;
        const auto captura = [&](int N) {
            const QByteArray r = a.Pedir("captura " + QByteArray::number(N));
            todas << N;
            if (r == "disco " + QByteArray::number(N))
                enDisco << N;
            else if (r == "memoria " + QByteArray::number(N))
                enMemoria << N;
            return !r.isEmpty();
        };
        int n = 0;
        if (!soloLectura) {
            while (n < 5)
                QVERIFY(captura(++n));
            QCOMPARE(enDisco, Secuencia(1, 5));
            QVERIFY(disco.Llenar());
        }
        // The file's last page may still take a few lines: on until it takes none.
        while (enMemoria.size() < 5 && n < 200)
            QVERIFY(captura(++n));
        QCOMPARE(enMemoria.size(), 5);
        // Once one is held, every later one waits behind it: the file keeps the order.
        QCOMPARE(enDisco + enMemoria, Secuencia(1, n));
        QCOMPARE(EnElArchivo(spool), enDisco);

        if (liberar) {
            QVERIFY(soloLectura ? disco.Escribible() : disco.Vaciar());
            QCOMPARE(a.Pedir("espera"), QByteArray("todo en disco"));
        }
        a.Matar();
        QCOMPARE(EnElArchivo(spool), liberar ? todas : enDisco);
        qInfo("%lld said on disk, %lld held in memory; after SIGKILL the file holds %lld",
              static_cast<long long>(enDisco.size()), static_cast<long long>(enMemoria.size()),
              static_cast<long long>(EnElArchivo(spool).size()));
    }
};

int main(int argc, char** argv) {
    // Before any thread exists: a user namespace cannot be entered later.
    PrepararMontajes();
    QCoreApplication app(argc, argv);
    TestEspoolDisco tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_mqtt_espool_disco.moc"
