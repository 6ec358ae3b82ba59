// A tall scroll bar drawn in strips: it looks exactly as the style draws it whole,
// and its fills never wait for Qt's thread pool.
#include <QApplication>
#include <QImage>
#include <QRunnable>
#include <QScrollBar>
#include <QSemaphore>
#include <QStyleFactory>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <memory>

#include "BarraEnFranjas.h"

namespace {

std::unique_ptr<QScrollBar> Barra(int Alto, int Maximo, int Valor, bool EnFranjas) {
    auto b = std::make_unique<QScrollBar>(Qt::Vertical);
    b->resize(16, Alto);
    b->setRange(0, Maximo);
    b->setPageStep(20);
    b->setValue(Valor);
    if (EnFranjas)
        TEstiloBarraEnFranjas::Aplicar(b.get());
    return b;
}

QImage Dibujo(QScrollBar& b) {
    QImage img(b.size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    b.render(&img);
    return img;
}

// Holds the pool's only thread until released or until its time runs out.
class TOcupante : public QRunnable {
  public:
    TOcupante(int Ms) : FMs(Ms) { setAutoDelete(false); }
    void run() override {
        Empezado.release();
        Agotado = !Soltar.tryAcquire(1, FMs);
    }
    QSemaphore Empezado, Soltar;
    std::atomic<bool> Agotado{false};

  private:
    int FMs;
};

} // namespace

class TstBarraFranjas : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QThreadPool::globalInstance()->setMaxThreadCount(1);
    }

    void seVeComoEntera_data() {
        QTest::addColumn<int>("alto");
        QTest::addColumn<int>("maximo");
        QTest::addColumn<int>("valor");
        QTest::newRow("terminal, at the end") << 272 << 1000 << 1000;
        QTest::newRow("terminal, half way") << 272 << 1000 << 500;
        QTest::newRow("few lines: a tall handle") << 272 << 10 << 0;
        QTest::newRow("one strip and a row") << TEstiloBarraEnFranjas::kFilasFranja + 1 << 50 << 25;
        QTest::newRow("shorter than a strip") << 60 << 50 << 25;
        QTest::newRow("many strips") << 700 << 300 << 120;
    }
    void seVeComoEntera() {
        QFETCH(int, alto);
        QFETCH(int, maximo);
        QFETCH(int, valor);
        auto entera = Barra(alto, maximo, valor, false);
        auto franjas = Barra(alto, maximo, valor, true);
        QVERIFY(dynamic_cast<TEstiloBarraEnFranjas*>(franjas->style()));
        QCOMPARE(Dibujo(*franjas), Dibujo(*entera));
    }

    // With the pool's one thread held, a bar drawn whole waits for it; in strips
    // it is drawn while the pool is still held.
    void noEsperaAlPool_data() {
        QTest::addColumn<bool>("enFranjas");
        QTest::newRow("whole: waits") << false;
        QTest::newRow("in strips: does not") << true;
    }
    void noEsperaAlPool() {
        QFETCH(bool, enFranjas);
        auto b = Barra(272, 1000, 500, enFranjas);
        TOcupante ocupante(enFranjas ? 10000 : 300);
        QThreadPool::globalInstance()->start(&ocupante);
        ocupante.Empezado.acquire();
        Dibujo(*b);
        QCOMPARE(ocupante.Agotado.load(), !enFranjas);
        ocupante.Soltar.release();
        QThreadPool::globalInstance()->waitForDone();
    }
};

QTEST_MAIN(TstBarraFranjas)
#include "tst_barra_franjas.moc"
