// The JSON other programs read: names, rounding, nulls before the first reading,
// and the time with its offset.
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include "Lectura.h"

// Fills TLectura and TCaptura by hand, turns them into JSON with LecturaJson and CapturaJson, and
// compares single keys of the result with literals. Qt Test runs the private slots in order and
// pairs each test with the slot of the same name ending in _data, running it once per row. The
// slots share no members, but the time zone test changes the process environment and has to put it
// back. The expected key names and texts are what reading programs depend on, so changing one here
// changes that contract.
class TestLectura : public QObject {
    Q_OBJECT
  private slots:
    void antes_de_la_primera_lectura_pesos_nulos() {
        TLectura l;
        l.Conectado = true;
        l.Puerto = "COM3";
        const QJsonObject o = LecturaJson(l);
        // A key that is absent gives Undefined, for which isNull() is false, so this also requires
        // the four keys to be present with an explicit null.
        for (const char* k : {"neto", "bruto", "tara", "hora"})
            QVERIFY2(o.value(QLatin1String(k)).isNull(), k);
        QCOMPARE(o.value("conectado").toBool(), true);
        QCOMPARE(o.value("puerto").toString(), QStringLiteral("COM3"));
        // The text follows Enlace, left at its default here, and not Conectado, which is true in
        // this same reading.
        QCOMPARE(o.value("conexion").toString(), QStringLiteral("desconectado"));
        QVERIFY(o.value("edad_ms").isNull());
        // Pins the whole set of keys: adding or dropping one fails here even when no other check
        // names it.
        QCOMPARE(o.keys().size(), 12);
    }

    void conexion_segun_el_enlace_data() {
        QTest::addColumn<TEnlace>("enlace");
        QTest::addColumn<QString>("texto");
        QTest::newRow("conectado") << TEnlace::Conectado << "conectado";
        QTest::newRow("desconectado") << TEnlace::Desconectado << "desconectado";
        QTest::newRow("sin datos") << TEnlace::SinDatos << "sin_datos";
        QTest::newRow("perdida") << TEnlace::Perdida << "perdida";
    }
    void conexion_segun_el_enlace() {
        QFETCH(TEnlace, enlace);
        QFETCH(QString, texto);
        TLectura l;
        l.Enlace = enlace;
        QCOMPARE(LecturaJson(l).value("conexion").toString(), texto);
    }

    void edad_de_la_lectura_data() {
        QTest::addColumn<qint64>("despues");
        QTest::addColumn<qint64>("edad");
        QTest::newRow("recien leida") << qint64(0) << qint64(0);
        QTest::newRow("hace 2,5 s") << qint64(2500) << qint64(2500);
        QTest::newRow("hace una hora") << qint64(3600000) << qint64(3600000);
        // A clock set back never makes it younger than new.
        QTest::newRow("reloj atrasado") << qint64(-5000) << qint64(0);
    }
    void edad_de_la_lectura() {
        QFETCH(qint64, despues);
        QFETCH(qint64, edad);
        TLectura l;
        l.HayPeso = true;
        l.Hora = QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
        // The second argument acts as the current time, which keeps the age independent of the
        // real clock. With 2500 it is 10:00:02.500 and the age is 2500; with -5000 it is 09:59:55
        // and the age is held at 0.
        QCOMPARE(LecturaJson(l, l.Hora.addMSecs(despues)).value("edad_ms").toInteger(), edad);
    }

    // A state the scale shows instead of a weight: named, with no weight beside it.
    void estado_sin_peso_data() {
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("nombre");
        QTest::newRow("normal") << int(TEstadoLectura::Normal) << "normal";
        QTest::newRow("overload") << int(TEstadoLectura::Sobrecarga) << "sobrecarga";
        QTest::newRow("under zero") << int(TEstadoLectura::BajoCero) << "bajo_cero";
        QTest::newRow("error") << int(TEstadoLectura::Error) << "error";
        QTest::newRow("no weight") << int(TEstadoLectura::NoEsPeso) << "no_es_peso";
        QTest::newRow("unknown format")
            << int(TEstadoLectura::FormatoNoReconocido) << "formato_no_reconocido";
    }
    void estado_sin_peso() {
        QFETCH(int, estado);
        QFETCH(QString, nombre);
        TLectura l;
        // Each row starts from a stable reading of 12.5, so a null weight or a false "estable" can
        // come only from the state.
        l.HayPeso = true;
        l.Neto = 12.5;
        l.Estable = true;
        l.Estado = TEstadoLectura(estado);
        const QJsonObject o = LecturaJson(l);
        QCOMPARE(o.value("estado").toString(), nombre);
        const bool normal = l.Estado == TEstadoLectura::Normal;
        QCOMPARE(o.value("neto").isNull(), !normal);
        QCOMPARE(o.value("estable").toBool(), normal);
        // A reason for not capturing is given exactly when the state is not Normal.
        QCOMPARE(MotivoSinCaptura(l).isEmpty(), normal);
    }

    void pesos_redondeados_como_en_pantalla() {
        TLectura l;
        l.HayPeso = true;
        l.Neto = 12.450000000001;
        // Tells rounding from truncation: at two decimals this becomes 13.45, where cutting digits
        // would give 13.44.
        l.Bruto = 13.4499999999;
        l.Tara = 1.0;
        l.Decimales = 2;
        l.Hora = QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
        const QJsonObject o = LecturaJson(l);
        QCOMPARE(o.value("neto").toDouble(), 12.45);
        QCOMPARE(o.value("bruto").toDouble(), 13.45);
        QCOMPARE(o.value("tara").toDouble(), 1.0);
    }

    void hora_con_su_desfase_data() {
        QTest::addColumn<int>("segundos");
        QTest::addColumn<QString>("esperada");
        // A zero offset has to be written as digits, not as the ISO shorthand Z.
        QTest::newRow("cero se escribe +00:00") << 0 << "2026-12-15T10:30:05.250+00:00";
        QTest::newRow("Madrid en invierno") << 3600 << "2026-12-15T10:30:05.250+01:00";
        QTest::newRow("Bogotá") << -5 * 3600 << "2026-12-15T10:30:05.250-05:00";
        // Three and a half hours west is -12600 seconds, which covers an offset with minutes and a
        // negative sign.
        QTest::newRow("media hora") << -(3 * 3600 + 1800) << "2026-12-15T10:30:05.250-03:30";
    }
    void hora_con_su_desfase() {
        QFETCH(int, segundos);
        QFETCH(QString, esperada);
        TLectura l;
        l.HayPeso = true;
        l.Hora = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 5, 250), Qt::OffsetFromUTC, segundos);
        QCOMPARE(LecturaJson(l).value("hora").toString(), esperada);
    }

    void hora_utc_escrita_en_hora_local() {
#ifdef Q_OS_WIN
        QSKIP("Windows takes the zone from its settings, not from TZ");
#endif
        // Five hours behind UTC, with no summer time.
        const QByteArray antes = qgetenv("TZ");
        // POSIX counts hours west of Greenwich as positive, so COT5 means UTC-5 and 15:30:05.250
        // UTC becomes 10:30:05.250.
        qputenv("TZ", "COT5");
        TLectura l;
        l.HayPeso = true;
        l.Hora = QDateTime(QDate(2026, 12, 15), QTime(15, 30, 5, 250), Qt::UTC);
        const QString hora = LecturaJson(l).value("hora").toString();
        // TZ is restored before the comparison because a failing QCOMPARE returns at once and
        // would leave later tests in this zone. A null value means TZ was unset, which differs
        // from being set to empty.
        if (antes.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", antes);
        QCOMPARE(hora, QStringLiteral("2026-12-15T10:30:05.250-05:00"));
    }

    void captura_numerada_y_con_estado() {
        TCaptura c;
        c.Numero = 7;
        c.Momento = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        c.Neto = 5.5;
        c.Tara = 0.5;
        c.Bruto = 6.0;
        c.Unidad = "kg";
        // This object is a snapshot: setting Estable further down does not alter it, so that check
        // needs a second CapturaJson call.
        const QJsonObject o = CapturaJson(c);
        QCOMPARE(o.value("numero").toInt(), 7);
        QCOMPARE(o.value("fecha").toString(), QStringLiteral("2026-01-02"));
        QCOMPARE(o.value("hora").toString(), QStringLiteral("03:04:05"));
        QCOMPARE(o.value("estabilidad").toString(), QStringLiteral("Inestable"));
        // Its old name stays for a release, for the programs that read it.
        QCOMPARE(o.value("estado").toString(), QStringLiteral("Inestable"));
        QCOMPARE(o.value("estable").toBool(), false);
        c.Estable = true;
        QCOMPARE(CapturaJson(c).value("estabilidad").toString(), QStringLiteral("Estable"));
        QCOMPARE(o.value("bruto").toDouble(), 6.0);
    }
};

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestLectura)
#include "tst_lectura.moc"
