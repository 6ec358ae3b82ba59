// The body of /api/peso, made once per reading: byte for byte what the reading's
// JSON says at the moment of each request, and never the previous reading's.
#include <QJsonDocument>
#include <QTest>

#include "PesoJson.h"

namespace {

// Builds the expected body from scratch through LecturaJson, with the instant taken as UTC and in
// compact form, since the comparison with TPesoJson::Cuerpo is byte for byte and any added space
// would fail it.
QByteArray Entero(const TLectura& L, qint64 AhoraMs) {
    return QJsonDocument(LecturaJson(L, QDateTime::fromMSecsSinceEpoch(AhoraMs, Qt::UTC)))
        .toJson(QJsonDocument::Compact);
}

// A connected, stable reading with net equal to gross, at a fixed UTC time with a 250 ms part.
// Only the frame varies, so each case changes just the field it is about.
TLectura Leida(const QString& Trama) {
    TLectura l;
    l.HayPeso = true;
    l.Neto = l.Bruto = 12.45;
    l.Unidad = QStringLiteral("kg");
    l.Estable = true;
    l.Trama = Trama;
    l.Hora = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 5, 250), Qt::UTC);
    l.Conectado = true;
    l.Puerto = QStringLiteral("COM3");
    l.Enlace = TEnlace::Conectado;
    return l;
}

} // namespace

// Lets QTest carry a TLectura in a data column and QFETCH take it out again.
Q_DECLARE_METATYPE(TLectura)

class TestPesoJson : public QObject {
    Q_OBJECT
  private slots:
    void como_el_json_entero_data() {
        QTest::addColumn<TLectura>("lectura");
        QTest::addColumn<qint64>("despues"); // ms after the reading's own time
        QTest::newRow("antes de la primera lectura") << TLectura{} << qint64(1234);
        QTest::newRow("recien leida") << Leida("ST,GS,+  12.450kg") << qint64(0);
        QTest::newRow("hace 180 ms") << Leida("ST,GS,+  12.450kg") << qint64(180);
        QTest::newRow("hace un dia") << Leida("ST,GS") << qint64(86400000);
        // Here the request's instant falls 5000 ms before the reading's own time, so the age has
        // to come out as LecturaJson gives it for a negative difference.
        QTest::newRow("reloj atrasado") << Leida("ST,GS") << qint64(-5000);
        // The key's own text inside the frame must not be taken for the key.
        QTest::newRow("la clave dentro de la trama")
            << Leida(QStringLiteral("\"edad_ms\":0,\"x")) << qint64(77);
        TLectura estado = Leida("OL");
        estado.Estado = TEstadoLectura::Sobrecarga;
        QTest::newRow("sobrecarga") << estado << qint64(5);
        // An invalid time gives no instant to count from, so the test method falls back to a fixed
        // one, here plus 42 ms.
        TLectura sinHora = Leida("ST,GS");
        sinHora.Hora = QDateTime();
        QTest::newRow("sin hora") << sinHora << qint64(42);
        TLectura local = Leida("ST,GS");
        local.Hora = QDateTime(QDate(2026, 7, 1), QTime(8, 0), Qt::LocalTime);
        QTest::newRow("hora local") << local << qint64(999);
    }
    void como_el_json_entero() {
        QFETCH(TLectura, lectura);
        QFETCH(qint64, despues);
        TPesoJson p;
        p.Poner(lectura);
        const qint64 ahora = lectura.Hora.isValid() ? lectura.Hora.toMSecsSinceEpoch() + despues
                                                    : 1765794605250 + despues;
        QCOMPARE(p.Cuerpo(ahora), Entero(lectura, ahora));
        // Asked again later: the same reading, older.
        QCOMPARE(p.Cuerpo(ahora + 1000), Entero(lectura, ahora + 1000));
    }

    // All three bodies are asked for at the same instant, so only Poner can change them. The
    // second reading is 5 ms newer than the first: its age at that instant is 5 ms where the first
    // one's was 10.
    void una_lectura_nueva_reemplaza_a_la_anterior() {
        TPesoJson p;
        TLectura a = Leida("ST,GS,+  1.000kg");
        a.Neto = a.Bruto = 1;
        p.Poner(a);
        const qint64 ahora = a.Hora.toMSecsSinceEpoch() + 10;
        QCOMPARE(p.Cuerpo(ahora), Entero(a, ahora));
        TLectura b = a;
        b.Neto = b.Bruto = 2;
        b.Trama = QStringLiteral("ST,GS,+  2.000kg");
        b.Hora = a.Hora.addMSecs(5);
        p.Poner(b);
        QCOMPARE(p.Cuerpo(ahora), Entero(b, ahora));
        // Keeps the time, weight and frame of the reading before it and changes only the
        // connection, so a body remade only on a new time or frame would fail here.
        TLectura c = b;
        c.Conectado = false;
        c.Enlace = TEnlace::Desconectado;
        p.Poner(c);
        QCOMPARE(p.Cuerpo(ahora), Entero(c, ahora));
        QCOMPARE(p.Lectura().Conectado, false);
    }
};

QTEST_GUILESS_MAIN(TestPesoJson)
#include "tst_peso_json.moc"
