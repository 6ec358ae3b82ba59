// The spool's file on this system's own file calls (natively and under Wine): kept
// across a reload, emptied when nothing is pending, a folder in its place refused
// with the reason and the held captures written once the place is free.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "EspoolCapturas.h"

namespace {

// An unreadable or missing file gives a marker instead of an empty array, so a comparison with
// empty content passes only if the file exists and can be read.
QByteArray Contenido(const QString& Ruta) {
    QFile f(Ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no se pudo leer>");
}

// One capture as a single line without its newline: Carga(2) gives {"id":"2","numero":2}. The id
// has to match the one handed to Agregar, because Confirmar looks it up after a reload.
QByteArray Carga(int N) {
    return "{\"id\":\"" + QByteArray::number(N) + "\",\"numero\":" + QByteArray::number(N) + "}";
}

} // namespace

class TestEspool : public QObject {
    Q_OBJECT
  private slots:
    void guardaConfirmaYVacia() {
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("pendientes.jsonl"));
        QString error;
        {
            // The inner scope destroys this spool before the next one loads the same path, so what
            // is checked below came from the file.
            TEspoolCapturas e(ruta.toStdU16String());
            QVERIFY(e.Cargar(error));
            for (int i = 1; i <= 3; ++i)
                QVERIFY2(e.Agregar(QString::number(i), Carga(i), error), qPrintable(error));
            QVERIFY2(e.Confirmar(QStringLiteral("2"), error), qPrintable(error));
        }
        TEspoolCapturas e(ruta.toStdU16String());
        QVERIFY2(e.Cargar(error), qPrintable(error));
        QCOMPARE(e.Pendientes().size(), 2u);
        QCOMPARE(e.Pendientes()[0].Id, QStringLiteral("1"));
        QCOMPARE(e.Pendientes()[1].Id, QStringLiteral("3"));
        // After the reload neither capture 2 nor a record of its confirmation is left in the file.
        QCOMPARE(Contenido(ruta), Carga(1) + '\n' + Carga(3) + '\n');
        QVERIFY(e.Confirmar(QStringLiteral("1"), error));
        QVERIFY(e.Confirmar(QStringLiteral("3"), error));
        QCOMPARE(Contenido(ruta), QByteArray());
        // Appending through the same object after the file was emptied must start again at its
        // beginning.
        QVERIFY2(e.Agregar(QStringLiteral("4"), Carga(4), error), qPrintable(error));
        QCOMPARE(Contenido(ruta), Carga(4) + '\n');
    }

    void carpetaEnSuSitio() {
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("pendientes.jsonl"));
        QVERIFY(QDir().mkdir(ruta));
        TEspoolCapturas e(ruta.toStdU16String());
        QString error;
        QVERIFY(!e.Cargar(error));
        QVERIFY2(error.contains(u"carpeta"), qPrintable(error));
        // False here means not on disk; the capture is still held and counted by SoloEnMemoria.
        QVERIFY(!e.Agregar(QStringLiteral("1"), Carga(1), error));
        QVERIFY(!e.Agregar(QStringLiteral("2"), Carga(2), error));
        QVERIFY2(error.contains(u"carpeta"), qPrintable(error));
        QCOMPARE(e.SoloEnMemoria(), 2);
        QVERIFY(QDir(ruta).removeRecursively());
        QVERIFY2(e.Reintentar(error), qPrintable(error));
        QCOMPARE(e.SoloEnMemoria(), 0);
        // Both held captures are written in the order they were added.
        QCOMPARE(Contenido(ruta), Carga(1) + '\n' + Carga(2) + '\n');
    }
};

QTEST_GUILESS_MAIN(TestEspool)
#include "tst_espool.moc"
