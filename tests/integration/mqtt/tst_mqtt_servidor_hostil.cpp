// Brokers that take the connection and then fail it: captures never acknowledged,
// a broker that no longer reads, one that sends broken packets. The publisher says
// why in its state, connects again and sends the captures again, and waits longer
// before each new attempt until a connection holds.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "BrokerFalso.h"
#include "BrokerPrueba.h"
#include "Fixturas.h"
#include "PublicadorMqtt.h"

using TConducta = TBrokerFalso::TConducta;
Q_DECLARE_METATYPE(QList<TConducta>)

namespace {

const QString Tema = QStringLiteral("prueba/hostil");

QByteArray Contenido(const QString& Archivo) {
    QFile f(Archivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Ids(const QStringList& Cargas) {
    QStringList r;
    for (const QString& c : Cargas)
        r << Objeto(c).value(u"id").toString();
    return r;
}

} // namespace

class TestServidorHostil : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;
    QString Spool() const { return FDir->filePath(QStringLiteral("capturas.spool")); }

  private slots:
    void init() { FDir = std::make_unique<QTemporaryDir>(); }

    // The first connection takes the capture but never acknowledges it; the next
    // one is a broker that works. Visto: whether the first one got to read it.
    void SinAcuseReconectaYReenvia_data() {
        QTest::addColumn<QList<TConducta>>("Conductas");
        QTest::addColumn<bool>("Visto");
        QTest::newRow("nunca confirma") << QList{TConducta::SinAcuse, TConducta::Normal} << true;
        QTest::newRow("deja de leer") << QList{TConducta::NoLee, TConducta::Normal} << false;
    }
    void SinAcuseReconectaYReenvia() {
        QFETCH(QList<TConducta>, Conductas);
        QFETCH(bool, Visto);
        TBrokerFalso broker(Conductas);
        TPublicadorMqtt p(Spool().toStdString(), nullptr, TPlazosMqtt{std::chrono::seconds(1)});
        QStringList estados;
        p.OnEstado = [&](const QString& e) { estados << e; };
        p.Iniciar(AjustesLocales(broker.Puerto(), Tema));
        const QString direccion = QStringLiteral("127.0.0.1:%1").arg(broker.Puerto());
        QVERIFY(EsperarQue([&] { return p.Estado() == QStringLiteral("Conectado a ") + direccion; },
                           10000));
        p.Captura(UnaCaptura(1));
        const QString sinAcuse =
            QStringLiteral("Sin conexión con %1: el servidor MQTT no confirma las capturas; "
                           "se reintentará")
                .arg(direccion);
        QVERIFY2(EsperarQue([&] { return estados.contains(sinAcuse); }, 10000),
                 qPrintable(estados.join(u'\n')));
        // Connected again, the capture goes out again and this time is acknowledged.
        QVERIFY(EsperarQue([&] { return broker.Conexiones().size() >= 2; }, 10000));
        QVERIFY2(EsperarQue([&] { return Contenido(Spool()).isEmpty(); }, 10000),
                 qPrintable(p.Estado()));
        QCOMPARE(p.Estado(), QStringLiteral("Conectado a ") + direccion);
        const QStringList segunda = broker.Conexiones()[1].Capturas;
        QCOMPARE(segunda.size(), 1);
        QCOMPARE(Objeto(segunda[0]).value(u"numero").toInt(), 1);
        if (Visto)
            QCOMPARE(Ids(broker.Conexiones()[0].Capturas), Ids(segunda));
        QCOMPARE(broker.Conexiones().size(), 2);
    }

    // Connections the broker fails at once, or that are dropped for captures never
    // acknowledged, do not count as held: the waits between them double. One that
    // held starts them from a second again. Esperadas: the waits as multiples of
    // the first.
    void LaEsperaCrece_data() {
        QTest::addColumn<QList<TConducta>>("Conductas");
        QTest::addColumn<QList<int>>("Esperadas");
        QTest::addColumn<QString>("Motivo");
        QTest::newRow("paquetes no válidos") << QList{TConducta::Malformado} << QList{1, 2, 4}
                                             << "el servidor MQTT envía paquetes no válidos";
        QTest::newRow("nunca confirma") << QList{TConducta::SinAcuse} << QList{1, 2, 4}
                                        << "el servidor MQTT no confirma las capturas";
        QTest::newRow("una conexión que aguanta")
            << QList{TConducta::Malformado, TConducta::Malformado, TConducta::Malformado,
                     TConducta::CierraTras, TConducta::Malformado}
            << QList{1, 2, 4, 1} << "el servidor MQTT envía paquetes no válidos";
    }
    void LaEsperaCrece() {
        QFETCH(QList<TConducta>, Conductas);
        QFETCH(QList<int>, Esperadas);
        QFETCH(QString, Motivo);
        // The broker that behaves holds for 3 s, more than the 2 s that count here.
        TBrokerFalso broker(Conductas, 3000);
        TPublicadorMqtt p(Spool().toStdString(), nullptr,
                          TPlazosMqtt{std::chrono::seconds(1), std::chrono::seconds(2)});
        QStringList estados;
        p.OnEstado = [&](const QString& e) { estados << e; };
        p.Iniciar(AjustesLocales(broker.Puerto(), Tema));
        p.Captura(UnaCaptura(1)); // pending on every connection, acknowledged or not
        QVERIFY2(EsperarQue([&] { return broker.Esperas().size() >= Esperadas.size(); }, 40000),
                 qPrintable(QString::number(broker.Esperas().size())));
        const QList<qint64> esperas = broker.Esperas();
        QString detalle;
        for (qint64 e : esperas)
            detalle += QStringLiteral(" %1 ms").arg(e);
        // Only the order of the waits is checked: each doubling is seen as a wait
        // half as long again at least, each fresh start as one two thirds at most.
        for (qsizetype i = 1; i < Esperadas.size(); ++i) {
            if (Esperadas[i] > Esperadas[i - 1])
                QVERIFY2(esperas[i] * 2 > esperas[i - 1] * 3, qPrintable(detalle));
            else
                QVERIFY2(esperas[i] * 3 < esperas[i - 1] * 2, qPrintable(detalle));
        }
        const QString caida = QStringLiteral("Sin conexión con 127.0.0.1:%1: %2; se reintentará")
                                  .arg(broker.Puerto())
                                  .arg(Motivo);
        QVERIFY2(estados.contains(caida), qPrintable(estados.join(u'\n')));
        qInfo("esperas:%s", qPrintable(detalle));
    }
};

QTEST_GUILESS_MAIN(TestServidorHostil)
#include "tst_mqtt_servidor_hostil.moc"
