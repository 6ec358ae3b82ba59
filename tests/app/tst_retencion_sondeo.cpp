// How polling holds back after a write that the line did not take, and how it
// comes back: timed retries, a write that goes through, data from the scale.
#include <QTest>

#include "RetencionSondeo.h"

// Each step of a case is one word and its arguments:
//   "falla T" / "falla T aviso"  a write fails at tick T (and the operator is told)
//   "ok T"                       a write goes through at tick T
//   "puede T si" / "puede T no"  whether a tick at T may write
//   "datos"                      the scale sent something
class TstRetencionSondeo : public QObject {
    Q_OBJECT
  private slots:
    void pasos_data() {
        QTest::addColumn<QStringList>("pasos");
        const auto fila = [](const char* n, const char* pasos) {
            QTest::newRow(n) << QString::fromLatin1(pasos).split(u';');
        };
        fila("nothing failed: every tick writes", "puede 0 si;ok 0;puede 1 si");
        fila("a failed write holds back for 5 s",
             "falla 1000 aviso;puede 1300 no;puede 5999 no;puede 6000 si");
        fila("a failed retry is not told again",
             "falla 0 aviso;puede 5000 si;falla 6000;puede 10999 no;puede 11000 si");
        fila("a write that goes through ends the hold",
             "falla 0 aviso;puede 5000 si;ok 5000;puede 5300 si;falla 5600 aviso;puede 5900 no");
        fila("data from the scale ends the hold at once",
             "falla 0 aviso;datos;puede 300 si;ok 300;puede 600 si");
        fila("data ends a hold once: the line may take nothing still",
             "falla 0 aviso;datos;puede 300 si;falla 1300;datos;puede 1600 no;puede 6299 no;"
             "puede 6300 si");
        fila("data ends holds again after a write went through",
             "falla 0 aviso;datos;falla 1300;puede 6300 si;ok 6300;falla 6600 aviso;datos;"
             "puede 6900 si");
        fila("data while nothing is held changes nothing", "datos;falla 0 aviso;puede 10 no");
        fila("the tick counter wraps during the hold",
             "falla 4294967000 aviso;puede 1000 no;puede 4703 no;puede 4704 si");
    }
    void pasos() {
        QFETCH(QStringList, pasos);
        TRetencionSondeo r;
        for (const QString& paso : pasos) {
            const QStringList p = paso.split(u' ');
            const std::uint32_t t = p.size() > 1 ? p[1].toUInt() : 0;
            if (p[0] == QLatin1String("falla"))
                QVERIFY2(r.Enviado(false, t) == (p.value(2) == QLatin1String("aviso")),
                         qPrintable(paso));
            else if (p[0] == QLatin1String("ok"))
                QVERIFY2(!r.Enviado(true, t), qPrintable(paso));
            else if (p[0] == QLatin1String("puede"))
                QVERIFY2(r.PuedeEnviar(t) == (p[2] == QLatin1String("si")), qPrintable(paso));
            else if (p[0] == QLatin1String("datos"))
                r.DatosRecibidos();
            else
                QFAIL(qPrintable(QStringLiteral("unknown step ") + paso));
        }
    }

    void unaNuevaRondaOlvidaLoAnterior() {
        TRetencionSondeo r;
        QVERIFY(r.Enviado(false, 0));
        QVERIFY(r.Retenido());
        r.Reiniciar();
        QVERIFY(!r.Retenido());
        QVERIFY(r.PuedeEnviar(1));
        QVERIFY(r.Enviado(false, 2)); // a new run tells the operator again
    }
};

QTEST_APPLESS_MAIN(TstRetencionSondeo)
#include "tst_retencion_sondeo.moc"
