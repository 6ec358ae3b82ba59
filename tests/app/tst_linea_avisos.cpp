// The notices line under the digits: the newest notice shows, one given again
// empty goes and the one before it shows again, and several are counted.
#include <QTest>

#include "LineaAvisos.h"

class TstLineaAvisos : public QObject {
    Q_OBJECT
  private slots:
    void pasos_data() {
        QTest::addColumn<QStringList>("pasos"); // "clave=texto", texto empty to remove
        QTest::addColumn<QStringList>("vistos"); // what the line shows after each
        QTest::addColumn<QString>("cambios");    // one char per step: C changed, . not
        QTest::newRow("uno y fuera") << QStringList{"a=disco lleno", "a="}
                                     << QStringList{"disco lleno", ""} << "CC";
        QTest::newRow("el mismo otra vez no cambia")
            << QStringList{"a=x", "a=x", "b=", "a="} << QStringList{"x", "x", "x", ""} << "C..C";
        QTest::newRow("el más nuevo delante, el otro vuelve")
            << QStringList{"a=uno", "b=dos", "b="}
            << QStringList{"uno", "dos (y 1 aviso más en el terminal)", "uno"} << "CCC";
        QTest::newRow("tres a la vez")
            << QStringList{"a=uno", "b=dos", "c=tres", "a=uno bis"}
            << QStringList{"uno", "dos (y 1 aviso más en el terminal)",
                           "tres (y 2 avisos más en el terminal)",
                           "uno bis (y 2 avisos más en el terminal)"}
            << "CCCC";
    }
    void pasos() {
        QFETCH(QStringList, pasos);
        QFETCH(QStringList, vistos);
        QFETCH(QString, cambios);
        TLineaAvisos l;
        QString hubo;
        for (int i = 0; i < pasos.size(); ++i) {
            const QString clave = pasos[i].section(u'=', 0, 0);
            hubo += l.Poner(clave, pasos[i].section(u'=', 1)) ? u'C' : u'.';
            QCOMPARE(l.Texto(), vistos[i]);
        }
        QCOMPARE(hubo, cambios);
    }
};

QTEST_GUILESS_MAIN(TstLineaAvisos)
#include "tst_linea_avisos.moc"
