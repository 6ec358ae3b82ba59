// The last-frame label: its lines on one line, each run of line ends as " ¶ ", painted
// pixel for pixel as a QLabel paints that one line, however much of it shows, and
// never taller than one line.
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
template <class L> QImage Pintar(const QString& Texto, QSize Tamano, QRect Zona) {
    L l;
    l.setTextFormat(Qt::PlainText);
    l.setAlignment(Qt::AlignLeft | Qt::AlignTop);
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
    void enUnaLinea_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("linea");
        QTest::newRow("one frame") << T("ST,GS,+  12.450kg") << T("ST,GS,+  12.450kg");
        QTest::newRow("NCI: weight and status") << T("1.234kg\r\n00") << T("1.234kg \u00B6 00");
        QTest::newRow("CR alone, LF alone, CR before CR LF")
            << T("1\r2\n3\r\r\n4") << T("1 \u00B6 2 \u00B6 3 \u00B6 4");
        QTest::newRow("empty") << QString() << QString();
    }
    void enUnaLinea() {
        QFETCH(QString, texto);
        QFETCH(QString, linea);
        QCOMPARE(TEtiquetaRecortada::EnUnaLinea(texto), linea);
        // Cut short, the same text up to there.
        QCOMPARE(TEtiquetaRecortada::EnUnaLinea(texto, 5), linea.left(5));
    }

    void comoQLabelEnUnaLinea_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("ancho"); // of the area painted, from the left
        QTest::newRow("one frame") << Lote(1) << 400;
        QTest::newRow("twelve frames, the first ones show") << Lote(12) << 400;
        QTest::newRow("twelve frames, a few pixels show") << Lote(12) << 7;
        QTest::newRow("an NCI answer") << T("ÚLTIMA TRAMA: 1.234kg\r\n00") << 400;
        QTest::newRow("line feeds only, empty lines") << T("a\n\n\nb\nc\n\n") + Lote(3) << 400;
        QTest::newRow("tabs and a trailing break") << T("x\t1\t2\r\ny\t3\n") + Lote(6) << 400;
        QTest::newRow("empty") << QString() << 400;
    }
    void comoQLabelEnUnaLinea() {
        QFETCH(QString, texto);
        QFETCH(int, ancho);
        const QSize tamano(4000, 40);
        const QRect zona(0, 0, ancho, 40);
        const QImage esperado = Pintar<QLabel>(TEtiquetaRecortada::EnUnaLinea(texto), tamano, zona);
        const QImage visto = Pintar<TEtiquetaRecortada>(texto, tamano, zona);
        QVERIFY(esperado != Pintar<QLabel>(QStringLiteral("?"), tamano, zona) ||
                texto.isEmpty()); // the text did paint something
        QVERIFY(visto == esperado);
    }

    // However many lines it holds, it asks for the room of one.
    void altoDeUnaLinea() {
        QLabel una(Lote(1));
        TEtiquetaRecortada varias(Lote(12));
        QCOMPARE(varias.sizeHint().height(), una.sizeHint().height());
        // As wide as that one line.
        const QLabel enUna(TEtiquetaRecortada::EnUnaLinea(Lote(12)));
        QVERIFY2(qAbs(varias.sizeHint().width() - enUna.sizeHint().width()) <= 2,
                 qPrintable(QStringLiteral("%1 %2")
                                .arg(varias.sizeHint().width())
                                .arg(enUna.sizeHint().width())));
    }
};

QTEST_MAIN(TstEtiquetaRecortada)
#include "tst_etiqueta_recortada.moc"
