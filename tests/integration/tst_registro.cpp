// Hands-free capture's rule and the capture log's file.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ArchivoDisco.h"
#include "AutoCaptura.h"
#include "RegistroCapturas.h"

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// Checks two units that do not touch each other here: TAutoCaptura, which decides from a run of
// weights when to capture, and TRegistroCapturas, which appends rows to a CSV file named after the
// day. The first is fed step by step in memory, with the minimum set before it is switched on. The
// second is given a folder, then rows, and the tests that expect a file read its bytes back
// through Leer. Those tests have a temporary folder each, so only the constant rows are shared.
struct TPaso {
    double Neto;
    bool Estable;
};

// Eight fields in the order of the file's header. Their decimal commas can stand unquoted because
// the file separates fields with semicolons.
const QStringList Fila1 = {"1",     "2026-12-15", "10:00:01", "12,500",
                           "0,000", "12,500",     "kg",       "Estable"};
const QStringList Fila2 = {"2",     "2026-12-15", "10:00:09", "7,250",
                           "0,000", "7,250",      "kg",       "Estable"};

const QByteArray Cabecera("\xEF\xBB\xBFNum;Fecha;Hora;PesoNeto;Tara;PesoBruto;Unidad;Estado\r\n");

// A row as the list would hand it, numbered by the list.
QStringList Fila(int NumeroLista, const QString& Neto) {
    return {QString::number(NumeroLista),
            "2026-12-15",
            "10:00:00",
            Neto,
            "0,000",
            Neto,
            "kg",
            "Estable"};
}

bool Escribir(const QString& Ruta, const QByteArray& Datos) {
    QFile f(Ruta);
    return f.open(QIODevice::WriteOnly) && f.write(Datos) == Datos.size();
}

// The numbers that open the file's rows, in order.
QList<int> Numeros(const QByteArray& Texto) {
    QList<int> r;
    for (const QByteArray& l : Texto.split('\n'))
        if (const qsizetype p = l.indexOf(';'); p > 0)
            if (bool ok = false; (void)l.left(p).toInt(&ok), ok)
                r << l.left(p).toInt();
    return r;
}

// An unreadable file gives a marker text instead of an empty array, so it cannot pass for an empty
// file and shows up in the failure message.
QByteArray Leer(const QString& Ruta) {
    QFile f(Ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no se pudo leer>");
}

} // namespace

class TestRegistro : public QObject {
    Q_OBJECT
  private slots:
    void captura_sola_data() {
        QTest::addColumn<QList<TPaso>>("pasos");
        QTest::addColumn<QString>("esperado"); // one char per step: C captured, . not
        // The stable 0 is under the minimum of 5, 3 and 9.8 are still moving, and the first stable
        // 10 captures. The two that follow are the same load.
        QTest::newRow("carga que se asienta, una vez")
            << QList<TPaso>{{0, true}, {3, false}, {9.8, false}, {10, true}, {10, true}, {10, true}}
            << "...C..";
        QTest::newRow("por debajo del mínimo nunca")
            << QList<TPaso>{{4.9, true}, {4.99, true}} << "..";
        // The minimum itself counts as enough, and no empty scale has to be seen first after
        // switching on.
        QTest::newRow("justo en el mínimo") << QList<TPaso>{{5, true}} << "C";
        // After the capture at 8 the weight goes 6, 9, 5. None is below 5, so the rule is not
        // armed again, even at exactly 5.
        QTest::newRow("oscila sin bajar del mínimo: una sola")
            << QList<TPaso>{{8, true}, {6, false}, {9, true}, {5, true}} << "C...";
        // 0.2 falls below the minimum and arms the rule again; the unstable 7 waits and the stable
        // 7 captures.
        QTest::newRow("descarga y nueva carga: otra")
            << QList<TPaso>{{8, true}, {0.2, true}, {7, false}, {7, true}} << "C..C";
        QTest::newRow("inestable por encima del mínimo espera")
            << QList<TPaso>{{8, false}, {8.1, false}, {8.1, true}} << "..C";
        // The sign matters: -8 is below the minimum, however large its magnitude.
        QTest::newRow("peso negativo no arma") << QList<TPaso>{{-8, true}} << ".";
    }
    void captura_sola() {
        QFETCH(QList<TPaso>, pasos);
        QFETCH(QString, esperado);
        TAutoCaptura a;
        a.SetMinimo(5);
        a.SetActiva(true);
        // One character per step, so a failed comparison shows at which step the decision
        // differed.
        QString visto;
        for (const TPaso& p : pasos)
            visto += a.Lectura(p.Neto, p.Estable) ? u'C' : u'.';
        QCOMPARE(visto, esperado);
    }

    void captura_sola_apagada_no_captura() {
        TAutoCaptura a;
        a.SetMinimo(1);
        // A reading taken while switched off must not use up the load, or the capture expected
        // below would be missed.
        QVERIFY(!a.Lectura(10, true));
        // Switched on with the load already there: that load is captured once.
        a.SetActiva(true);
        QVERIFY(a.Lectura(10, true));
        QVERIFY(!a.Lectura(10, true));
        a.SetActiva(false);
        QVERIFY(!a.Lectura(10, true));
    }

    void registro_nuevo_con_cabecera_una_vez() {
        QTemporaryDir dir;
        TRegistroCapturas r;
        r.SetCarpeta(dir.path());
        QString error;
        const QDate dia(2026, 12, 15);
        QVERIFY(r.Agregar(dia, Fila1, error));
        QVERIFY(r.Agregar(dia, Fila2, error));
        // Compared byte for byte: the UTF-8 mark and the header appear once although two rows were
        // added, and lines end in CR LF.
        QCOMPARE(Leer(dir.filePath("pesadas_20261215.csv")),
                 QByteArray("\xEF\xBB\xBF"
                            "Num;Fecha;Hora;PesoNeto;Tara;PesoBruto;Unidad;Estado\r\n"
                            "1;2026-12-15;10:00:01;12,500;0,000;12,500;kg;Estable\r\n"
                            "2;2026-12-15;10:00:09;7,250;0,000;7,250;kg;Estable\r\n"));
    }

    void registro_un_archivo_por_dia() {
        QTemporaryDir dir;
        TRegistroCapturas r;
        r.SetCarpeta(dir.path());
        QString error;
        QVERIFY(r.Agregar(QDate(2026, 12, 31), Fila1, error));
        // Fila2 carries 2026-12-15 in its date field, yet the row goes to the file of 1 January:
        // the name comes from the date passed in, not from the row.
        QVERIFY(r.Agregar(QDate(2027, 1, 1), Fila2, error));
        QVERIFY(Leer(dir.filePath("pesadas_20261231.csv")).endsWith("Estable\r\n"));
        QVERIFY(Leer(dir.filePath("pesadas_20270101.csv")).startsWith("\xEF\xBB\xBFNum;"));
    }

    void registro_sigue_un_archivo_existente() {
        QTemporaryDir dir;
        const QString ruta = dir.filePath("pesadas_20261215.csv");
        {
            // The inner block destroys the QFile, which flushes and closes it before Agregar opens
            // the same path.
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\xEF\xBB\xBF"
                    "Num;Fecha;Hora;PesoNeto;Tara;PesoBruto;Unidad;Estado\r\n"
                    "1;x\r\n");
        }
        TRegistroCapturas r;
        r.SetCarpeta(dir.path());
        QString error;
        QVERIFY(r.Agregar(QDate(2026, 12, 15), Fila2, error));
        const QByteArray t = Leer(ruta);
        QCOMPARE(t.count("Num;"), 1);
        // The short row "1;x" is left as it was and the new one follows directly: existing content
        // is not checked or rewritten.
        QVERIFY(t.endsWith("1;x\r\n2;2026-12-15;10:00:09;7,250;0,000;7,250;kg;Estable\r\n"));
    }

    void registro_vacio_recibe_cabecera() {
        // A crash between creating the file and writing to it leaves it empty.
        QTemporaryDir dir;
        // The temporary QFile closes at the end of this statement and leaves zero bytes. The
        // header therefore has to depend on the file being empty, not on its being absent.
        QFile(dir.filePath("pesadas_20261215.csv")).open(QIODevice::WriteOnly);
        TRegistroCapturas r;
        r.SetCarpeta(dir.path());
        QString error;
        QVERIFY(r.Agregar(QDate(2026, 12, 15), Fila1, error));
        QVERIFY(Leer(dir.filePath("pesadas_20261215.csv")).startsWith("\xEF\xBB\xBFNum;"));
    }

    void registro_sin_carpeta_no_escribe() {
        TRegistroCapturas r;
        // A folder of blanks counts as none. Agregar then reports success with no error, so
        // callers need no special case when the log is off.
        r.SetCarpeta("   ");
        QVERIFY(r.Carpeta().isEmpty());
        QString error;
        QVERIFY(r.Agregar(QDate(2026, 12, 15), Fila1, error));
        QVERIFY(error.isEmpty());
    }

    void registro_en_carpeta_imposible_da_el_motivo() {
        QTemporaryDir dir;
        TRegistroCapturas r;
        // Neither level of this path exists, and Agregar must report that without creating
        // folders.
        r.SetCarpeta(dir.filePath("no/existe"));
        QString error;
        QVERIFY(!r.Agregar(QDate(2026, 12, 15), Fila1, error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(dir.filePath("no/existe/pesadas_20261215.csv")));
    }

    // Someone who can write in the folder plants a link where tomorrow's file
    // will be, pointing at a file of ours elsewhere: the capture is refused, not
    // written through it, and the target is untouched.
    void registro_numera_por_el_archivo_data();
    void registro_numera_por_el_archivo();
    void registro_retiene_y_escribe_en_orden();
    void registro_espera_acotada();
    void registro_rehusa_lo_que_no_es_un_archivo_data();
    void registro_rehusa_lo_que_no_es_un_archivo();
    void abrir_para_leer();

    // Someone who can write in the folder plants a link where tomorrow's file
    // will be, pointing at a file of ours elsewhere: the capture is refused, not
    // written through it, and the target is untouched.
    void registro_no_sigue_un_enlace() {
#ifdef Q_OS_WIN
        QSKIP("Making a symbolic link needs a privilege on Windows; the code refuses any reparse "
              "point.");
#endif
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("registro"));
        const QString victima = dir.filePath("ajeno.txt");
        {
            QFile f(victima);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("intacto\n");
        }
        // The existing file comes first and the name of the link second; swapped, the link would
        // not stand where the log looks.
        QVERIFY(QFile::link(victima, dir.filePath("registro/pesadas_20261215.csv")));
        TRegistroCapturas r;
        r.SetCarpeta(dir.filePath("registro"));
        QString error;
        QVERIFY(!r.Agregar(QDate(2026, 12, 15), Fila1, error));
        // The word in the message tells this refusal apart from any other failure to open the
        // file.
        QVERIFY(error.contains(u"enlace"));
        QCOMPARE(Leer(victima), QByteArray("intacto\n"));
        // Another day's file in the same folder is written as usual.
        QVERIFY(r.Agregar(QDate(2026, 12, 16), Fila1, error));
    }
};

// The log numbers its rows by the file: a second start on the same day goes on
// from the file's last row, whatever number the list gives the row.
void TestRegistro::registro_numera_por_el_archivo_data() {
    QTest::addColumn<QByteArray>("antes");    // the day's file before; "-" none
    QTest::addColumn<QByteArray>("esperado"); // what follows the earlier bytes
    QTest::newRow("archivo nuevo") << QByteArray("-")
                                   << Cabecera + "1;2026-12-15;10:00:00;5,000;"
                                                 "0,000;5,000;kg;Estable\r\n";
    QTest::newRow("solo cabecera") << Cabecera
                                   << QByteArray("1;2026-12-15;10:00:00;5,000;0,000;"
                                                 "5,000;kg;Estable\r\n");
    QTest::newRow("segundo arranque del día")
        << Cabecera + "1;a\r\n2;b\r\n7;c\r\n"
        << QByteArray("8;2026-12-15;10:00:00;5,000;0,000;5,000;kg;Estable\r\n");
    QTest::newRow("línea cortada por un corte de luz")
        << Cabecera + "1;a\r\n12;2026-12-1"
        << QByteArray("\r\n13;2026-12-15;10:00:00;5,000;0,000;5,000;kg;Estable\r\n");
    QTest::newRow("basura al final tras las filas")
        << Cabecera + "4;a\r\n;;;\r\n\r\n"
        << QByteArray("5;2026-12-15;10:00:00;5,000;0,000;5,000;kg;Estable\r\n");
    // The last row far back: more than the tail read at first.
    QTest::newRow("última fila lejos del final")
        << Cabecera + "41;a\r\n" + QByteArray(9000, 'x') + "\r\n"
        << QByteArray("42;2026-12-15;10:00:00;5,000;0,000;5,000;kg;Estable\r\n");
}
void TestRegistro::registro_numera_por_el_archivo() {
    QFETCH(QByteArray, antes);
    QFETCH(QByteArray, esperado);
    QTemporaryDir dir;
    const QString ruta = dir.filePath("pesadas_20261215.csv");
    if (antes != "-")
        QVERIFY(Escribir(ruta, antes));
    TRegistroCapturas r;
    r.SetCarpeta(dir.path());
    QString error;
    // The list restarted at 1 with the program.
    QVERIFY2(r.Agregar(QDate(2026, 12, 15), Fila(1, "5,000"), error), qPrintable(error));
    QCOMPARE(Leer(ruta), (antes == "-" ? QByteArray() : antes) + esperado);
}

// What the folder does not take waits, bounded, and goes to the file in order,
// numbered by it, as soon as the folder takes it again.
void TestRegistro::registro_retiene_y_escribe_en_orden() {
    QTemporaryDir dir;
    const QString carpeta = dir.filePath("registro");
    TRegistroCapturas r;
    r.SetCarpeta(carpeta);
    QString error;
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(!r.Agregar(QDate(2026, 12, 15), Fila(i, QString::number(i)), error));
        QVERIFY(!error.isEmpty());
    }
    QCOMPARE(r.EnEspera(), 3);
    QVERIFY(!r.Reintentar(error));
    QVERIFY(QDir().mkdir(carpeta));
    // The next capture goes behind those waiting.
    QVERIFY(r.Agregar(QDate(2026, 12, 15), Fila(4, "4"), error));
    QCOMPARE(r.EnEspera(), 0);
    const QByteArray t = Leer(QDir(carpeta).filePath("pesadas_20261215.csv"));
    QCOMPARE(Numeros(t), (QList<int>{1, 2, 3, 4}));
    QVERIFY(t.contains("\r\n1;2026-12-15;10:00:00;1;0,000;1;kg;Estable\r\n2;"));
    QVERIFY(t.endsWith("\r\n4;2026-12-15;10:00:00;4;0,000;4;kg;Estable\r\n"));
    QCOMPARE(t.count("Num;"), 1);
}

void TestRegistro::registro_espera_acotada() {
    QTemporaryDir dir;
    TRegistroCapturas r;
    r.SetCarpeta(dir.filePath("no/existe"));
    QString error;
    for (int i = 0; i < TRegistroCapturas::MaxEnEspera; ++i)
        r.Agregar(QDate(2026, 12, 15), Fila(i + 1, "1"), error);
    QCOMPARE(r.EnEspera(), TRegistroCapturas::MaxEnEspera);
    QVERIFY(!r.UltimaDescartada());
    QVERIFY(!r.Agregar(QDate(2026, 12, 15), Fila(0, "2"), error));
    QVERIFY(r.UltimaDescartada());
    QCOMPARE(r.EnEspera(), TRegistroCapturas::MaxEnEspera);
    QVERIFY2(error.contains(QString::number(TRegistroCapturas::MaxEnEspera)), qPrintable(error));
    // Switching the log off lets go of them.
    r.SetCarpeta(QString());
    QCOMPARE(r.EnEspera(), 0);
}

// Something planted where the day's file goes: refused at once with the reason,
// never waited on, never written through; the rows wait and another day's file
// is written as usual.
void TestRegistro::registro_rehusa_lo_que_no_es_un_archivo_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("carpeta") << "carpeta"
                             << "carpeta";
#ifndef Q_OS_WIN
    QTest::newRow("fifo") << "fifo"
                          << "FIFO";
    QTest::newRow("enlace") << "enlace"
                            << "enlace";
#endif
}
void TestRegistro::registro_rehusa_lo_que_no_es_un_archivo() {
    QFETCH(QString, tipo);
    QFETCH(QString, motivo);
    QTemporaryDir dir;
    const QString ruta = dir.filePath("pesadas_20261215.csv");
    const QString victima = dir.filePath("ajeno.txt");
    QVERIFY(Escribir(victima, "intacto\n"));
    if (tipo == "carpeta")
        QVERIFY(QDir().mkdir(ruta));
#ifndef Q_OS_WIN
    else if (tipo == "fifo")
        QVERIFY(::mkfifo(QFile::encodeName(ruta).constData(), 0666) == 0);
    else
        QVERIFY(QFile::link(victima, ruta));
#endif
    TRegistroCapturas r;
    r.SetCarpeta(dir.path());
    QString error;
    QVERIFY(!r.Agregar(QDate(2026, 12, 15), Fila1, error));
    QVERIFY2(error.contains(motivo), qPrintable(error));
    QCOMPARE(r.EnEspera(), 1);
    QCOMPARE(Leer(victima), QByteArray("intacto\n"));
    QVERIFY(r.Agregar(QDate(2026, 12, 16), Fila2, error));
    QCOMPARE(Numeros(Leer(dir.filePath("pesadas_20261216.csv"))), QList<int>{1});
    QCOMPARE(r.EnEspera(), 1);
}

// Opening one of our files to read: absent is no error, a folder is refused with
// the reason, a regular file reads.
void TestRegistro::abrir_para_leer() {
    QTemporaryDir dir;
    QFile f;
    bool existe = true;
    QString error;
    QVERIFY(!AbrirParaLeer(f, dir.filePath("nada"), existe, error));
    QVERIFY(!existe);
    QVERIFY(error.isEmpty());
    QVERIFY(!AbrirParaLeer(f, dir.path(), existe, error));
    QVERIFY(existe);
    QVERIFY(!error.isEmpty());
    QVERIFY(Escribir(dir.filePath("cola"), "linea\n"));
    QVERIFY2(AbrirParaLeer(f, dir.filePath("cola"), existe, error), qPrintable(error));
    QCOMPARE(f.readAll(), QByteArray("linea\n"));
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestRegistro)
#include "tst_registro.moc"
