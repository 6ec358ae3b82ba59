// How a window's repaints are paced: the first at once, a change within the period
// waits and is painted by the next beat after it, or by the timer when no beat
// comes; whatever changed meanwhile is painted by that one repaint.
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include "RitmoPintado.h"

namespace {

// A window that passes its update requests through the pacer and counts its paints.
class TVentana : public QWidget {
  public:
    TVentana(int PeriodoMs, int DemoraMs) : Ritmo(this, PeriodoMs, DemoraMs) {
        resize(120, 60);
    }
    TRitmoPintado Ritmo;
    int Pintados = 0;
    QColor Color = Qt::white; // what the next paint shows
    QColor Pintado;           // what the last paint showed

  protected:
    bool event(QEvent* e) override { return Ritmo.Aplazar(e) || QWidget::event(e); }
    void paintEvent(QPaintEvent*) override {
        ++Pintados;
        Pintado = Color;
        QPainter(this).fillRect(rect(), Color);
    }
};

// Shows the window, lets any paint still waiting go, and leaves it quiet for a period.
void Mostrar(TVentana& v) {
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    QTest::qWait(v.Ritmo.PeriodoMs() + 20);
    v.Ritmo.Latido();
    QCoreApplication::sendPostedEvents();
    QTest::qWait(v.Ritmo.PeriodoMs() + 20);
}

// Changes the window's look; the paint that follows shows it.
void Cambiar(TVentana& v, QColor c) {
    v.Color = c;
    v.update();
    QCoreApplication::sendPostedEvents();
}

// What ends the wait of a text given within the period.
enum class TFin { Latido, Temporizador, Entrada, OtroRepintado, PuestoDirectamente };

} // namespace

class TstRitmoPintado : public QObject {
    Q_OBJECT
  private slots:
    // A change after a quiet spell is painted at once; the next, within the
    // period, waits however many beats come before the period ends.
    void primeroAlMomentoLuegoEspera() {
        TVentana v(500, 60000);
        Mostrar(v);
        const int antes = v.Pintados;
        Cambiar(v, Qt::red);
        QCOMPARE(v.Pintados, antes + 1);
        QCOMPARE(v.Pintado, QColor(Qt::red));
        QElapsedTimer t;
        t.start();
        Cambiar(v, Qt::green);
        Cambiar(v, Qt::blue);
        v.Ritmo.Latido();
        QCoreApplication::sendPostedEvents();
        if (t.elapsed() < 500) // a machine this slow proves nothing here
            QCOMPARE(v.Pintados, antes + 1);
    }

    // After the user's input, a waiting repaint goes at once, and so does the next
    // change; any other event leaves the pacing as it is.
    void laEntradaNoEspera() {
        TVentana v(500, 60000);
        Mostrar(v);
        Cambiar(v, Qt::red);
        QElapsedTimer t;
        t.start();
        const int antes = v.Pintados;
        const QEvent otro(QEvent::Timer);
        v.Ritmo.Entrada(&otro);
        Cambiar(v, Qt::green);
        const bool aTiempo = t.elapsed() < 500; // a machine this slow proves nothing here
        if (aTiempo)
            QCOMPARE(v.Pintados, antes);
        const QKeyEvent tecla(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        v.Ritmo.Entrada(&tecla);
        QCoreApplication::sendPostedEvents();
        if (aTiempo) {
            QCOMPARE(v.Pintados, antes + 1);
            QCOMPARE(v.Pintado, QColor(Qt::green));
        }
        const QPointF p(5, 5);
        const QMouseEvent clic(QEvent::MouseButtonPress, p, p, Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier);
        v.Ritmo.Entrada(&clic);
        Cambiar(v, Qt::blue);
        QCOMPARE(v.Pintado, QColor(Qt::blue));
        // Once, not from then on.
        Cambiar(v, Qt::yellow);
        if (t.elapsed() < 500)
            QCOMPARE(v.Pintado, QColor(Qt::blue));
    }

    // A change painted at once that came alone (a LED going off) leaves the pace as
    // it was: a change right after it, the period being over, is painted at once too
    // rather than waiting for a timer. One that came with data starts a period.
    void aDestiempoSinPeriodo_data() {
        QTest::addColumn<bool>("empiezaPeriodo");
        QTest::addColumn<bool>("siguienteAlMomento");
        QTest::newRow("con datos: empieza un periodo") << true << false;
        QTest::newRow("solo: no lo empieza") << false << true;
    }
    void aDestiempoSinPeriodo() {
        QFETCH(bool, empiezaPeriodo);
        QFETCH(bool, siguienteAlMomento);
        TVentana v(500, 60000);
        Mostrar(v);
        Cambiar(v, Qt::red); // paced: a period starts
        QTest::qWait(520);
        const int antes = v.Pintados;
        v.Ritmo.PintarYa(empiezaPeriodo);
        Cambiar(v, Qt::green);
        QCOMPARE(v.Pintados, antes + 1);
        QElapsedTimer t;
        t.start();
        Cambiar(v, Qt::blue);
        if (siguienteAlMomento) {
            QCOMPARE(v.Pintados, antes + 2);
            QCOMPARE(v.Pintado, QColor(Qt::blue));
        } else if (t.elapsed() < 500) { // a machine this slow proves nothing here
            QCOMPARE(v.Pintados, antes + 1);
        }
    }

    // Data that comes about a period apart (a slow scale) is painted as it comes,
    // even a little before the period is over; data that comes faster waits its turn.
    void llegadaLenta_data() {
        QTest::addColumn<int>("separacionMs");
        QTest::addColumn<bool>("alMomento");
        QTest::newRow("un periodo, algo antes") << 420 << true;
        QTest::newRow("en un flujo") << 20 << false;
    }
    void llegadaLenta() {
        QFETCH(int, separacionMs);
        QFETCH(bool, alMomento);
        TVentana v(500, 100);
        Mostrar(v);
        v.Ritmo.Llegada();
        Cambiar(v, Qt::red);
        QElapsedTimer t;
        t.start();
        const int antes = v.Pintados;
        QTest::qWait(separacionMs);
        v.Ritmo.Llegada();
        Cambiar(v, Qt::green);
        if (alMomento) {
            QCOMPARE(v.Pintados, antes + 1);
            QCOMPARE(v.Pintado, QColor(Qt::green));
        } else if (t.elapsed() < 400) { // a machine this slow proves nothing here
            QCOMPARE(v.Pintados, antes);
        }
    }

    // The first beat after the period paints what changed meanwhile, long before
    // the timer would.
    void elLatidoPintaLoPendiente() {
        TVentana v(100, 60000);
        Mostrar(v);
        Cambiar(v, Qt::red);
        const int antes = v.Pintados;
        Cambiar(v, Qt::green);
        Cambiar(v, Qt::blue);
        QTest::qWait(150);
        QCOMPARE(v.Pintados, antes); // nothing paints it without a beat
        v.Ritmo.Latido();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(v.Pintados, antes + 1);
        QCOMPARE(v.Pintado, QColor(Qt::blue));
        v.Ritmo.Latido(); // nothing waits: no paint
        QCoreApplication::sendPostedEvents();
        QCOMPARE(v.Pintados, antes + 1);
    }

    // With no beat, the timer paints it, not before the period has run out.
    void sinLatidoPintaElTemporizador() {
        TVentana v(300, 50);
        Mostrar(v);
        Cambiar(v, Qt::red);
        QElapsedTimer t;
        t.start();
        const int antes = v.Pintados;
        Cambiar(v, Qt::green);
        QTRY_COMPARE_WITH_TIMEOUT(v.Pintados, antes + 1, 5000);
        QVERIFY2(t.elapsed() >= 300, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(v.Pintado, QColor(Qt::green));
    }

    // A label text given within the period waits, the latest for its label
    // winning, and is set by whatever repaints next: the first beat after the
    // period, the timer when no beat comes, the user's input at once, or the
    // repaint of any other change. One set directly meanwhile is not overwritten.
    void textoEsperaAlPintado_data() {
        QTest::addColumn<TFin>("fin");
        QTest::addColumn<int>("demora");
        QTest::newRow("latido") << TFin::Latido << 60000;
        QTest::newRow("temporizador") << TFin::Temporizador << 50;
        QTest::newRow("entrada") << TFin::Entrada << 60000;
        QTest::newRow("another change repainted") << TFin::OtroRepintado << 60000;
        QTest::newRow("puesto directamente") << TFin::PuestoDirectamente << 50;
    }
    void textoEsperaAlPintado() {
        QFETCH(TFin, fin);
        QFETCH(int, demora);
        const int periodo = 300;
        TVentana v(periodo, demora);
        auto* etiqueta = new QLabel(QStringLiteral("inicial"), &v);
        Mostrar(v);
        // After a quiet spell a text is set at once, and its repaint starts a period.
        v.Ritmo.TextoAlPintar(etiqueta, QStringLiteral("cero"));
        QCOMPARE(etiqueta->text(), QStringLiteral("cero"));
        QCoreApplication::sendPostedEvents();
        QElapsedTimer t;
        t.start();
        v.Ritmo.TextoAlPintar(etiqueta, QStringLiteral("uno"));
        v.Ritmo.TextoAlPintar(etiqueta, QStringLiteral("dos"));
        v.Ritmo.Latido();
        if (t.elapsed() < periodo) // a machine this slow proves nothing here
            QCOMPARE(etiqueta->text(), QStringLiteral("cero"));
        switch (fin) {
        case TFin::Latido:
            QTest::qWait(periodo + 20);
            QCOMPARE(etiqueta->text(), QStringLiteral("cero")); // no beat yet, the timer far off
            v.Ritmo.Latido();
            QCOMPARE(etiqueta->text(), QStringLiteral("dos"));
            break;
        case TFin::Temporizador:
            QTRY_COMPARE_WITH_TIMEOUT(etiqueta->text(), QStringLiteral("dos"), 5000);
            QVERIFY2(t.elapsed() >= periodo, qPrintable(QString::number(t.elapsed())));
            break;
        case TFin::Entrada: {
            const QKeyEvent tecla(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            v.Ritmo.Entrada(&tecla);
            QCOMPARE(etiqueta->text(), QStringLiteral("dos"));
            break;
        }
        case TFin::OtroRepintado:
            QTest::qWait(periodo + 20);
            Cambiar(v, Qt::red);
            QCOMPARE(v.Pintado, QColor(Qt::red));
            QCOMPARE(etiqueta->text(), QStringLiteral("dos"));
            break;
        case TFin::PuestoDirectamente:
            v.Ritmo.OlvidarTexto(etiqueta);
            etiqueta->setText(QStringLiteral("directo"));
            QTest::qWait(periodo + demora + 100);
            QCOMPARE(etiqueta->text(), QStringLiteral("directo"));
            break;
        }
    }
};

QTEST_MAIN(TstRitmoPintado)
#include "tst_ritmo_pintado.moc"
