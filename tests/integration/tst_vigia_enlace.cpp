// The link's watch alone: the order of its states, the silence, and the schedule
// of the tries after a loss, driven turn by turn.
#include <QTest>

#include "VigiaEnlace.h"

namespace {

// A window that answers the watch as told and records what it was asked.
struct TVentanaFalsa {
    bool Presente = true;
    int Intentos = 0;
    QList<TEnlace> Estados;

    std::unique_ptr<TVigiaEnlace> Crear() {
        TVigiaEnlace::TVentana v;
        v.Presente = [this] { return Presente; };
        v.Intentar = [this] { ++Intentos; };
        auto w = std::make_unique<TVigiaEnlace>(std::move(v));
        w->OnEstado = [this](TEnlace e) { Estados << e; };
        return w;
    }
};

} // namespace

class TestVigiaEnlace : public QObject {
    Q_OBJECT
  private slots:
    void esperaEntreIntentosQueNoAbren() {
        TVentanaFalsa v;
        auto w = v.Crear();
        w->Ajustar(0, true);
        w->Conectado("COM3");
        w->Perdido("COM3");
        QVERIFY(w->Reconectando());
        QCOMPARE(w->Puerto(), QStringLiteral("COM3"));
        // Doubling from 2 s, never beyond 30 s.
        const QList<int> esperas{2000, 4000, 8000, 16000, 30000, 30000};
        for (int i = 0; i < esperas.size(); ++i) {
            QCOMPARE(w->EsperaIntentoMs(), esperas[i]);
            w->Turno();
            QCOMPARE(v.Intentos, i + 1);
            QVERIFY(w->IntentoEnCurso());
            w->Turno(); // one try at a time
            QCOMPARE(v.Intentos, i + 1);
            w->FinIntento(false);
        }
        // Gone from the system: looked for again soon, whatever the wait had grown to.
        v.Presente = false;
        w->Turno();
        QCOMPARE(v.Intentos, esperas.size());
        QCOMPARE(w->EsperaIntentoMs(), 2000);
        // Back: opens, and the next loss starts from 2 s again.
        v.Presente = true;
        w->Turno();
        w->Conectado("COM3");
        QVERIFY(!w->Reconectando());
        w->Perdido("COM3");
        QCOMPARE(w->EsperaIntentoMs(), 2000);
        QCOMPARE(v.Estados, (QList<TEnlace>{TEnlace::Conectado, TEnlace::Perdida,
                                            TEnlace::Conectado, TEnlace::Perdida}));
    }

    void desconectarTerminaLosIntentos() {
        TVentanaFalsa v;
        auto w = v.Crear();
        w->Ajustar(0, true);
        w->Conectado("COM3");
        w->Perdido("COM3");
        w->Turno();
        w->Desconectado(); // the try under way is abandoned by the window
        w->FinIntento(false);
        w->Turno();
        QCOMPARE(v.Intentos, 1);
        QVERIFY(!w->Reconectando());
        QCOMPARE(w->Estado(), TEnlace::Desconectado);
    }

    void sinReconectarLaPerdidaSoloSeDice() {
        TVentanaFalsa v;
        auto w = v.Crear();
        w->Conectado("COM3");
        w->Perdido("COM3");
        QCOMPARE(w->Estado(), TEnlace::Perdida);
        QVERIFY(!w->Reconectando());
        w->Turno();
        QCOMPARE(v.Intentos, 0);
        // Switched on meanwhile: it counts from the next loss.
        w->Ajustar(0, true);
        w->Turno();
        QCOMPARE(v.Intentos, 0);
    }

    void silencioYVuelta() {
        TVentanaFalsa v;
        auto w = v.Crear();
        w->Ajustar(1, false);
        w->Conectado("COM3");
        // Batches keep it connected however long it runs.
        for (int i = 0; i < 8; ++i) {
            QTest::qWait(200);
            w->Datos();
        }
        QCOMPARE(w->Estado(), TEnlace::Conectado);
        QTRY_COMPARE_WITH_TIMEOUT(w->Estado(), TEnlace::SinDatos, 3000);
        w->Datos();
        QCOMPARE(w->Estado(), TEnlace::Conectado);
        QTRY_COMPARE_WITH_TIMEOUT(w->Estado(), TEnlace::SinDatos, 3000);
        // Switched off while silent: connected again, and it stays so.
        w->Ajustar(0, false);
        QCOMPARE(w->Estado(), TEnlace::Conectado);
        QTest::qWait(1300);
        QCOMPARE(w->Estado(), TEnlace::Conectado);
        // A closed port is never silent.
        w->Desconectado();
        w->Ajustar(1, false);
        QTest::qWait(1300);
        QCOMPARE(w->Estado(), TEnlace::Desconectado);
        QCOMPARE(v.Estados,
                 (QList<TEnlace>{TEnlace::Conectado, TEnlace::SinDatos, TEnlace::Conectado,
                                 TEnlace::SinDatos, TEnlace::Conectado, TEnlace::Desconectado}));
    }
};

QTEST_GUILESS_MAIN(TestVigiaEnlace)
#include "tst_vigia_enlace.moc"
