// The label that lays out only the lines it paints: pixel for pixel what a QLabel
// paints, whatever the text and however much of it shows.
#include <QImage>
#include <QPainter>
#include <QTest>

#include "Controles.h"

namespace {

QString T(const char* s) {
    return QString::fromUtf8(s);
}

// A batch of frames, as the last-frame label gets it.
QString Lote(int Tramas) {
    QStringList l;
    for (int i = 0; i < Tramas; ++i)
        l << QStringLiteral("ST,GS,+  12.450kg");
    return T("ÚLTIMA TRAMA: ") + l.join(QStringLiteral("\r\n"));
}

// What a label of this class shows of Texto in the given area, on a fixed ground.
template <class L> QImage Pintar(const QString& Texto, QSize Tamano, QRect Zona, bool Derecha) {
    L l;
    l.setTextFormat(Qt::PlainText);
    l.setAlignment(Derecha ? Qt::AlignRight | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
    l.setText(Texto);
    l.resize(Tamano);
    QImage img(Tamano, QImage::Format_RGB32);
    img.fill(Qt::white);
    l.render(&img, QPoint(), QRegion(Zona));
    return img;
}

} // namespace

class TstEtiquetaRecortada : public QObject {
    Q_OBJECT
  private slots:
    void comoQLabel_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("alto"); // of the area painted, from the top
        QTest::addColumn<bool>("derecha");
        const QFontMetrics fm(QApplication::font());
        const int linea = fm.height();
        QTest::newRow("one line") << Lote(1) << 30 << false;
        QTest::newRow("twelve lines, two show") << Lote(12) << 30 << false;
        QTest::newRow("twelve lines, a line and a pixel show") << Lote(12) << linea + 1 << false;
        QTest::newRow("twelve lines, all show") << Lote(12) << 16 * linea << false;
        QTest::newRow("line feeds only, empty lines")
            << T("a\n\n\nb\nc\n\n") + Lote(3) << 3 * linea << false;
        QTest::newRow("tabs and a trailing break") << T("x\t1\t2\r\ny\t3\n") + Lote(6) << 30 << false;
        QTest::newRow("text past U+0590: Hebrew after the break")
            << T("abc .\n\u05D0\u05D1 .\n") + Lote(4) << 30 << false;
        QTest::newRow("Hebrew ending every line") << T("\u05D0 .\n").repeated(16) << 30 << false;
        QTest::newRow("right to left first") << T("\u05D0\u05D1\u05D2 12\n") + Lote(5) << 30 << false;
        QTest::newRow("right-aligned") << Lote(12) << 30 << true;
        QTest::newRow("empty") << QString() << 30 << false;
    }
    void comoQLabel() {
        QFETCH(QString, texto);
        QFETCH(int, alto);
        QFETCH(bool, derecha);
        const QSize tamano(400, 17 * 16);
        const QRect zona(0, 0, 400, alto);
        const QImage esperado = Pintar<QLabel>(texto, tamano, zona, derecha);
        const QImage visto = Pintar<TEtiquetaRecortada>(texto, tamano, zona, derecha);
        QVERIFY(esperado != Pintar<QLabel>(QStringLiteral("?"), tamano, zona, derecha) ||
                texto.isEmpty()); // the text did paint something
        QVERIFY(visto == esperado);
    }
};

QTEST_MAIN(TstEtiquetaRecortada)
#include "tst_etiqueta_recortada.moc"
