// The capture history: rows, numbering, emptying, the clipboard and the CSV export.
#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include "ListaHistorial.h"
#include <QTextBlock>
#include <csignal>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "AppTest.h"
#include "Controles.h"
#include "FormatoCsv.h"
#include "uBasculaParser.h"

namespace {

// The UTF-8 byte-order mark. The exports are compared as raw bytes, so these three bytes must come
// first in the expected text.
const QByteArray kBom("\xEF\xBB\xBF");
// Eight column names for the eight cells of a row, ended by CR LF like the rows below it.
const QByteArray kCabecera("Num;Fecha;Hora;PesoNeto;Tara;PesoBruto;Unidad;Estado\r\n");

// Clicks the button with the mouse instead of calling its slot, so the window must be shown and
// the button visible. A QVERIFY that fails in here leaves only this helper: the calling test runs
// on, already marked as failed.
void Pulsar(TfrmMainBascula& f, QAbstractButton* b) {
    if (!f.isVisible()) {
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
    }
    // A button on a page that is not the current one is not visible, so the page that contains it
    // is brought up first. For a button outside these pages the loop changes nothing.
    for (int i = 0; i < f.pgcDiagnostico->PageCount(); ++i)
        if (f.pgcDiagnostico->Page(i)->isAncestorOf(b))
            f.pgcDiagnostico->SetActivePageIndex(i);
    QVERIFY(b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton);
}

// All the cells of a row as shown. For a row past the end each cell reads "<null>", so a missing
// row shows up as a readable difference.
QStringList Fila(const TListaHistorial* lv, int fila) {
    QStringList r;
    for (int c = 0; c < lv->columnCount(); ++c)
        r << (fila < lv->rowCount() ? lv->Texto(fila, c) : QStringLiteral("<null>"));
    return r;
}

QModelIndex Celda(const TListaHistorial* lv, int fila, int columna) {
    return lv->model()->index(fila, columna);
}

// Opened without text translation, so CR LF arrives as the two bytes it is on disk. A file that
// cannot be opened gives "<no file>", which tells it apart from an empty one.
QByteArray Leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
}

void Escribir(const QString& ruta, const QByteArray& b) {
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(b);
}

// The fixed part of a row: everything but the date and the time.
QStringList SinReloj(QStringList fila) {
    // The time at 2 goes before the date at 1: the other way round the time would move down to 1
    // and the cell after it would be removed. Number, net, tare, gross, unit and state remain.
    fila.removeAt(2);
    fila.removeAt(1);
    return fila;
}

// A reading of 12.845 gross with a tare of 0.5, stable.
void LecturaConTara(TfrmMainBascula& f) {
    // The net weight is then 12.845 - 0.5 = 12.345, the figure the tests built on this reading
    // expect. It goes straight to the parser, with no serial port involved.
    f.FParser->SetTaraManual(0.5);
    f.FParser->FeedData(u"ST,GS,+  12.845kg\r\n");
}

} // namespace

// Each test builds its own environment and window, feeds frames to the parser, captures by click,
// key or slot, and then compares what the list, the counter label, the terminal, the recorded
// dialogs and the written files say.
class TstHistorial : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs this after each test function and data row, failed ones included. Some tests
    // make Spanish the default locale; left in place it would turn the decimal points expected by
    // later tests into commas.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Before any reading: zeros, the tare held, "kg", "Inestable".
    void capturaSinLectura() {
        TEntorno e;
        auto f = e.Crear();
        f->FParser->SetTaraManual(1.25);
        // The date is taken on both sides of the click, so a run that passes midnight between them
        // still matches one of the two.
        const QDate antes = QDate::currentDate();
        Pulsar(*f, f->btnCapturar);
        const QDate despues = QDate::currentDate();
        QCOMPARE(f->lvHistorial->rowCount(), 1);
        const QStringList fila = Fila(f->lvHistorial, 0);
        // The tare of 1.250 is shown, yet the net stays at 0.000 and not -1.250: with no reading
        // there is nothing to subtract it from.
        QCOMPARE(SinReloj(fila), (QStringList{"1", "0.000", "1.250", "0.000", "kg", "Inestable"}));
        QVERIFY2(fila[1] == antes.toString(u"yyyy-MM-dd") ||
                     fila[1] == despues.toString(u"yyyy-MM-dd"),
                 qPrintable(fila[1]));
        // Only the form of the time is checked: 24 hours with two digits in each part, so 9 in the
        // morning must read 09.
        QVERIFY2(QRegularExpression(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d$"))
                     .match(fila[2])
                     .hasMatch(),
                 qPrintable(fila[2]));
        QCOMPARE(f->lblTotalCapturas->text(), QStringLiteral("Total capturas: 1"));
        QCOMPARE(f->memTerminal->document()->lastBlock().text(),
                 QStringLiteral("[CAPTURA] Guardado: 0.000 kg (Neto)"));
        QVERIFY(e.Dialogos->Cajas.empty());
        // Cells keep their column's alignment; nothing is selected.
        QVERIFY(Celda(f->lvHistorial, 0, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignRight);
        QVERIFY(Celda(f->lvHistorial, 0, 7).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignLeft);
        QVERIFY(!f->lvHistorial->selectionModel()->hasSelection());
    }

    // A reading with tare and a unit other than kg, in the decimals of the settings.
    void capturaConLectura_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("trama");
        QTest::addColumn<QStringList>("fila");
        QTest::addColumn<QString>("linea");
        QTest::newRow("tres decimales")
            << QByteArray() << "ST,GS,+  12.845kg"
            << QStringList{"1", "12.345", "0.500", "12.845", "kg", "Estable"}
            << "[CAPTURA] Guardado: 12.345 kg (Neto)";
        // Net 12.86 - 0.5 = 12.36 shows as 12.4 and gross 12.86 as 12.9. The unit comes from the
        // frame and must reach both the row and the terminal line.
        QTest::newRow("un decimal, libras")
            << QByteArray("[Bascula]\r\nDecimales=1\r\n") << "  12.86 lb OK"
            << QStringList{"1", "12.4", "0.5", "12.9", "lb", "Estable"}
            << "[CAPTURA] Guardado: 12.4 lb (Neto)";
        // A load below zero with tare goes further down: -0.2 - 0.5 = -0.7. This frame carries no
        // word for stable, and the row expects "Inestable".
        QTest::newRow("negativo inestable")
            << QByteArray() << "-0.2 kg"
            << QStringList{"1", "-0.700", "0.500", "-0.200", "kg", "Inestable"}
            << "[CAPTURA] Guardado: -0.700 kg (Neto)";
    }
    void capturaConLectura() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, trama);
        TEntorno e;
        // The settings are written before the window is created, so that their decimals apply to
        // the row captured below.
        if (!ini.isEmpty())
            e.EscribirIni(ini);
        auto f = e.Crear();
        f->FParser->SetTaraManual(0.5);
        f->FParser->FeedData((trama + QStringLiteral("\r\n")).toStdU16String());
        f->btnCapturarClick();
        // QTEST fetches the expected value itself from the data column of that name, which is why
        // "fila" and "linea" have no QFETCH above.
        QTEST(SinReloj(Fila(f->lvHistorial, 0)), "fila");
        QTEST(f->memTerminal->document()->lastBlock().text(), "linea");
    }

    // F5 does what the button does, also with a modifier held and a selector focused.
    void teclaF5() {
        TEntorno e;
        auto f = e.Crear();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        LecturaConTara(*f);
        // With the focus here the selector is the widget that gets the key. The check of 9600 at
        // the end shows that its choice did not move.
        f->cbBaudRate->setFocus();
        QTest::keyClick(f->cbBaudRate, Qt::Key_F5);
        QTest::keyClick(f->cbBaudRate, Qt::Key_F5, Qt::ShiftModifier);
        Pulsar(*f, f->btnCapturar);
        QCOMPARE(f->lvHistorial->rowCount(), 3);
        // Three captures of one reading: no new frame is needed between them, and the rows differ
        // only in number, date and time.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(SinReloj(Fila(f->lvHistorial, i)),
                     (QStringList{QString::number(i + 1), "12.345", "0.500", "12.845", "kg",
                                  "Estable"}));
        QCOMPARE(f->lblTotalCapturas->text(), QStringLiteral("Total capturas: 3"));
        QCOMPARE(f->cbBaudRate->currentText(), QStringLiteral("9600"));
    }

    // Rows are formatted once: a later change of the locale leaves them as they were.
    void celdasFijas() {
        TEntorno e;
        auto f = e.Crear();
        LecturaConTara(*f);
        f->btnCapturarClick();
        // The same reading is captured again under a locale with a decimal comma. The first row
        // must keep 12.345 while the second shows 12,345.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        f->btnCapturarClick();
        QCOMPARE(Fila(f->lvHistorial, 0)[3], QStringLiteral("12.345"));
        QCOMPARE(Fila(f->lvHistorial, 1)[3], QStringLiteral("12,345"));
    }

    void vaciar() {
        TEntorno e;
        auto f = e.Crear();
        for (int i = 0; i < 3; ++i)
            f->btnCapturarClick();
        const QString pregunta =
            QString::fromUtf8("¿Deseas vaciar el historial de pesadas capturadas?");
        // First the answer is no: the question is asked, and both the rows and the counter must
        // stay at three.
        e.Dialogos->RespuestaPregunta = false;
        Pulsar(*f, f->btnLimpiarHistorial);
        QCOMPARE(e.Dialogos->Textos("Pregunta"), QStringList{pregunta});
        QCOMPARE(f->lvHistorial->rowCount(), 3);
        QCOMPARE(f->lblTotalCapturas->text(), QStringLiteral("Total capturas: 3"));

        e.Dialogos->RespuestaPregunta = true;
        Pulsar(*f, f->btnLimpiarHistorial);
        // The dialogs add up over the whole test, so two questions here means one for each click.
        QCOMPARE(e.Dialogos->Textos("Pregunta").size(), 2);
        QCOMPARE(f->lvHistorial->rowCount(), 0);
        QCOMPARE(f->lblTotalCapturas->text(), QStringLiteral("Total capturas: 0"));

        // Numbering starts over.
        f->btnCapturarClick();
        QCOMPARE(Fila(f->lvHistorial, 0)[0], QStringLiteral("1"));
        QCOMPARE(f->lblTotalCapturas->text(), QStringLiteral("Total capturas: 1"));
    }

    // The list keeps the newest HistorialMax rows; the oldest leave it, numbers go on,
    // and the bound is said once. The export holds what the list holds; the capture
    // log keeps every capture.
    void limiteHistorial_data() {
        QTest::addColumn<QByteArray>("maximo");
        QTest::addColumn<int>("capturas");
        QTest::addColumn<QStringList>("numeros");
        QTest::addColumn<int>("avisos");
        QTest::newRow("por debajo") << QByteArray("3") << 3 << QStringList{"1", "2", "3"} << 0;
        QTest::newRow("una de más") << QByteArray("3") << 4 << QStringList{"2", "3", "4"} << 1;
        // Ten captures with room for three drop rows 1 to 7 and leave 8, 9 and 10. Seven rows
        // leave the list, but the terminal tells of it once.
        QTest::newRow("muchas de más")
            << QByteArray("3") << 10 << QStringList{"8", "9", "10"} << 1;
        QTest::newRow("de una fila") << QByteArray("1") << 3 << QStringList{"3"} << 1;
        // A maximum of zero does not empty the list: after two captures the newest row, number 2,
        // is still there.
        QTest::newRow("cero vale una") << QByteArray("0") << 2 << QStringList{"2"} << 1;
        // An empty maximum leaves the key out of the ini file. All twelve rows must then stay,
        // with no notice in the terminal.
        QTest::newRow("sin la clave")
            << QByteArray() << 12 << [] {
                   QStringList r;
                   for (int i = 1; i <= 12; ++i)
                       r << QString::number(i);
                   return r;
               }() << 0;
    }
    void limiteHistorial() {
        QFETCH(QByteArray, maximo);
        QFETCH(int, capturas);
        QFETCH(QStringList, numeros);
        QFETCH(int, avisos);
        TEntorno e;
        const QString registro = e.Dir.filePath(QStringLiteral("registro"));
        QVERIFY(QDir().mkpath(registro));
        QByteArray ini = "[Integracion]\r\nCaptureLogFolder=" + registro.toUtf8() + "\r\n";
        if (!maximo.isEmpty())
            ini += "HistorialMax=" + maximo + "\r\n";
        e.EscribirIni(ini);
        auto f = e.Crear();
        LecturaConTara(*f);
        for (int i = 0; i < capturas; ++i)
            f->btnCapturarClick();
        QStringList enLista;
        for (int i = 0; i < f->lvHistorial->rowCount(); ++i)
            enLista << f->lvHistorial->Texto(i, 0);
        QCOMPARE(enLista, numeros);
        QCOMPARE(f->lblTotalCapturas->text(),
                 QStringLiteral("Total capturas: %1").arg(numeros.size()));
        // Counts the notices in the whole terminal at each call. Only the fixed beginning of the
        // line is compared, so one test serves for any maximum.
        const auto lineas = [&] {
            int n = 0;
            for (QTextBlock b = f->memTerminal->document()->begin(); b.isValid(); b = b.next())
                n += b.text().startsWith(QString::fromUtf8("[CAPTURA] El historial guarda las "
                                                           "últimas "));
            return n;
        };
        QCOMPARE(lineas(), avisos);

        const QString ruta = e.Dir.filePath(QStringLiteral("pesadas.csv"));
        e.Dialogos->RespuestaGuardar = ruta;
        f->btnExportarCSVClick();
        // The expected file is built from the rows still in the list. With a maximum of 3 and ten
        // captures its first row is therefore number 8.
        QByteArray esperado = kBom + kCabecera;
        for (int i = 0; i < f->lvHistorial->rowCount(); ++i)
            esperado += Fila(f->lvHistorial, i).join(u';').toUtf8() + "\r\n";
        QCOMPARE(Leer(ruta), esperado);

        const QStringList dias = QDir(registro).entryList(QDir::Files);
        QCOMPARE(dias.size(), 1);
        // The log has one line end more than there are captures: ten captures give 11, although
        // the list holds only three of them.
        QCOMPARE(Leer(QDir(registro).filePath(dias[0])).count("\r\n"), capturas + 1);

        // Emptied, the list starts over from 1 and says its bound again when it fills.
        e.Dialogos->RespuestaPregunta = true;
        f->btnLimpiarHistorialClick();
        for (int i = 0; i < capturas; ++i)
            f->btnCapturarClick();
        // The last number equals the captures of this round alone: 10 after ten more, not 20.
        QCOMPARE(f->lvHistorial->Texto(f->lvHistorial->rowCount() - 1, 0),
                 QString::number(capturas));
        // Emptying the history leaves the terminal as it is, so the notice of the second round
        // adds to the first: 1 becomes 2, and 0 stays 0.
        QCOMPARE(lineas(), 2 * avisos);
    }

    // The newest row is brought into view, however long the list.
    void ultimaFilaVisible() {
        TEntorno e;
        auto f = e.Crear();
        f->show();
        // Positions in the viewport mean something only once the list is laid out, so its page is
        // made current and the window exposed before rows are added.
        f->pgcDiagnostico->SetActivePageIndex(2);
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        for (int i = 0; i < 60; ++i)
            f->btnCapturarClick();
        QApplication::processEvents();
        const QRect fila = f->lvHistorial->visualRect(Celda(f->lvHistorial, 59, 0));
        QVERIFY(f->lvHistorial->viewport()->rect().intersects(fila));
        // The first row must be out of view. Without this check, a viewport tall enough for all 60
        // rows would pass with no scrolling at all.
        QVERIFY(!f->lvHistorial->viewport()->rect().intersects(
            f->lvHistorial->visualRect(Celda(f->lvHistorial, 0, 0))));
    }

    void copiar_data() {
        QTest::addColumn<QString>("trama");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensaje");
        // Before a reading the copied text keeps its six leading spaces, and the message adds one
        // of its own after the colon. After a reading the text has none.
        QTest::newRow("antes de leer") << ""
                                       << "      0.000"
                                       << "Peso copiado al portapapeles:       0.000 kg";
        QTest::newRow("tras una lectura") << "1.5 lb OK"
                                          << "1.500"
                                          << "Peso copiado al portapapeles: 1.500 lb";
    }
    void copiar() {
        QFETCH(QString, trama);
        TEntorno e;
        auto f = e.Crear();
        // The clipboard outlives a single test. Other text is put there first, so a click that
        // copies nothing cannot pass on what an earlier row left.
        QApplication::clipboard()->setText(QStringLiteral("otra cosa"));
        if (!trama.isEmpty())
            f->FParser->FeedData((trama + u'\n').toStdU16String());
        Pulsar(*f, f->btnCopiar);
        QTEST(QApplication::clipboard()->text(), "texto");
        // With no message recorded, value(0) gives an empty string, so the comparison fails
        // instead of reading past the end of the list.
        QTEST(e.Dialogos->Textos("Mensaje").value(0), "mensaje");
    }

    void exportarVacio() {
        TEntorno e;
        auto f = e.Crear();
        // A file name stands ready although no save dialog is expected: if one did open, the
        // export could go ahead and the last two checks would show it.
        e.Dialogos->RespuestaGuardar = e.Dir.filePath(QStringLiteral("x.csv"));
        Pulsar(*f, f->btnExportarCSV);
        QCOMPARE(e.Dialogos->Textos("Mensaje"),
                 QStringList{QStringLiteral("No hay registros en el historial para exportar.")});
        QVERIFY(e.Dialogos->Textos("Guardar").isEmpty());
        QVERIFY(!QFileInfo::exists(e.Dir.filePath(QStringLiteral("x.csv"))));
    }

    void exportarCancelado() {
        TEntorno e;
        auto f = e.Crear();
        f->btnCapturarClick();
        const QStringList antes = QDir(e.Dir.path()).entryList(QDir::Files);
        // No value stands for a dialog that was cancelled.
        e.Dialogos->RespuestaGuardar.reset();
        // The proposed name holds the minute. With the time taken on both sides of the click, a
        // change of minute in between is accepted.
        const QDateTime t0 = QDateTime::currentDateTime();
        Pulsar(*f, f->btnExportarCSV);
        const QDateTime t1 = QDateTime::currentDateTime();
        // The save dialog is the only box: cancelling brings neither a message nor an error.
        QCOMPARE(e.Dialogos->Cajas.size(), std::size_t{1});
        const QString guardar = e.Dialogos->Textos("Guardar").value(0);
        // The dialog's title and the proposed name for the time it opened.
        QVERIFY2(guardar == "Guardar capturas de peso|" + NombreCsvPropuesto(t0) ||
                     guardar == "Guardar capturas de peso|" + NombreCsvPropuesto(t1),
                 qPrintable(guardar));
        QCOMPARE(QDir(e.Dir.path()).entryList(QDir::Files), antes);
    }

    // One row: the byte-order mark, the header and the row, each line ended by CR LF.
    void exportarUnaFila() {
        TEntorno e;
        auto f = e.Crear();
        LecturaConTara(*f);
        f->btnCapturarClick();
        const QString ruta = e.Dir.filePath(QStringLiteral("pesadas.csv"));
        e.Dialogos->RespuestaGuardar = ruta;
        Pulsar(*f, f->btnExportarCSV);
        const QStringList fila = Fila(f->lvHistorial, 0);
        QCOMPARE(Leer(ruta), kBom + kCabecera + fila.join(u';').toUtf8() + "\r\n");
        QCOMPARE(fila[0], QStringLiteral("1"));
        QCOMPARE(e.Dialogos->Textos("Mensaje"),
                 QStringList{"Historial exportado correctamente a: " +
                             QDir::toNativeSeparators(QFileInfo(ruta).absoluteFilePath())});
        // No temporary file is left beside it.
        QStringList archivos = QDir(e.Dir.path()).entryList(QDir::Files);
        // The settings file may lie in the same folder and does not count as a leftover. If it is
        // not there, this removes nothing.
        archivos.removeAll(QStringLiteral("bascula_config.ini"));
        QCOMPARE(archivos, QStringList{"pesadas.csv"});
        QCOMPARE(f->lvHistorial->rowCount(), 1);
    }

    // A decimal comma stays in the file; the field separator stays ";". An existing
    // file is replaced without a question.
    void exportarComaYReemplazo() {
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        TEntorno e;
        auto f = e.Crear();
        LecturaConTara(*f);
        f->btnCapturarClick();
        // Not yet judged stable (a moving frame would not be captured).
        f->FParser->FeedData(u"+   3.000 kg\r\n");
        f->btnCapturarClick();
        const QString ruta = e.Dir.filePath(QStringLiteral("existente.csv"));
        Escribir(ruta, QByteArray(5000, 'x'));
        e.Dialogos->RespuestaGuardar = ruta;
        f->btnExportarCSVClick();
        const QByteArray csv = Leer(ruta);
        const QList<QByteArray> lineas = csv.split('\n');
        QCOMPARE(lineas.size(), 4); // three lines and the empty rest after the last LF
        QVERIFY(csv.startsWith(kBom + kCabecera));
        QVERIFY(lineas[1].startsWith("1;"));
        // The comparison starts after the date and time, which vary. The "\r" is still there
        // because the text was split at LF alone.
        QVERIFY2(lineas[1].endsWith(";12,345;0,500;12,845;kg;Estable\r"), lineas[1].constData());
        QVERIFY2(lineas[2].endsWith(";2,500;0,500;3,000;kg;Inestable\r"), lineas[2].constData());
        // Seven separators make eight fields: the decimal commas must not add one.
        QCOMPARE(lineas[1].count(';'), 7);
        QVERIFY(e.Dialogos->Textos("Pregunta").isEmpty());
        QCOMPARE(e.Dialogos->Textos("Mensaje").size(), 1);
    }

    // A target that cannot be written: the reason shown, nothing replaced, the list kept.
    void exportarFalla_data() {
        QTest::addColumn<QString>("caso");
        QTest::newRow("la ruta es una carpeta") << "carpeta";
        QTest::newRow("la carpeta es un archivo") << "archivo";
#ifndef _WIN32
        QTest::newRow("el disco se llena a medias") << "limite";
#endif
    }
    void exportarFalla() {
        QFETCH(QString, caso);
        TEntorno e;
        auto f = e.Crear();
        // The rows make the file outgrow the limit of 64 bytes set below: mark and header take 3 +
        // 54 = 57 bytes, so the first row already passes it.
        for (int i = 0; i < 40; ++i)
            f->btnCapturarClick();
        const QByteArray viejo("contenido anterior\r\n");
        QString ruta;
        if (caso == "carpeta") {
            ruta = e.Dir.filePath(QStringLiteral("destino.csv"));
            QVERIFY(QDir(e.Dir.path()).mkdir(QStringLiteral("destino.csv")));
        } else if (caso == "archivo") {
            Escribir(e.Dir.filePath(QStringLiteral("no_carpeta")), viejo);
            // The parent of this path is a plain file, so nothing can be created under it.
            ruta = e.Dir.filePath(QStringLiteral("no_carpeta/destino.csv"));
        } else {
            ruta = e.Dir.filePath(QStringLiteral("destino.csv"));
            Escribir(ruta, viejo);
        }
        e.Dialogos->RespuestaGuardar = ruta;
        // Folders are listed too, since one of the cases has a folder as its target. The same list
        // afterwards shows that the failed export left no temporary file.
        const QStringList antes =
            QDir(e.Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

#ifndef _WIN32
        // Root ignores permissions, not the file size limit: a write past it fails.
        rlimit viejoLimite{};
        getrlimit(RLIMIT_FSIZE, &viejoLimite);
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write return an error, which the export can report.
        const auto viejaSenal = std::signal(SIGXFSZ, SIG_IGN);
        if (caso == "limite") {
            rlimit l = viejoLimite;
            // Only the soft limit is lowered. The hard one stays, so the process may raise its own
            // limit again without special rights.
            l.rlim_cur = 64;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &l), 0);
        }
        f->btnExportarCSVClick();
        // The limit holds for the whole process, so it is put back right after the click and
        // before the checks: a failed check returns at once and would leave it to the tests that
        // follow.
        setrlimit(RLIMIT_FSIZE, &viejoLimite);
        std::signal(SIGXFSZ, viejaSenal);
#else
        f->btnExportarCSVClick();
#endif

        const QStringList errores = e.Dialogos->Textos("Error");
        QCOMPARE(errores.size(), 1);
        // Only the beginning is compared, because the wording of the reason depends on the system.
        QVERIFY2(errores[0].startsWith(QStringLiteral("No se pudo escribir el archivo \"") +
                                       QDir::toNativeSeparators(ruta) + "\". "),
                 qPrintable(errores[0]));
        // The system's reason follows the path.
        QVERIFY2(errores[0].size() > errores[0].indexOf(QStringLiteral("\". ")) + 3,
                 qPrintable(errores[0]));
        QVERIFY(e.Dialogos->Textos("Mensaje").isEmpty());
        QCOMPARE(f->lvHistorial->rowCount(), 40);
        QCOMPARE(QDir(e.Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), antes);
        // What stood in the way must have survived: the folder is still a folder, and the older
        // file keeps its content to the byte.
        if (caso == "carpeta")
            QVERIFY(QFileInfo(ruta).isDir());
        else if (caso == "archivo")
            QCOMPARE(Leer(e.Dir.filePath(QStringLiteral("no_carpeta"))), viejo);
        else
            QCOMPARE(Leer(ruta), viejo);
    }

    // The pure pieces: the worked example of a row and the proposed name.
    void csvPuro() {
        QCOMPARE(ConstruirCsv({{"3", "2026-12-14", "15:30:07", "12,345", "0,500", "12,845", "kg",
                                "Estable"}}),
                 kBom + kCabecera + "3;2026-12-14;15:30:07;12,345;0,500;12,845;kg;Estable\r\n");
        // Cells go out as they are: no quoting even where a field holds the separator.
        QCOMPARE(ConstruirCsv({{QString::fromUtf8("a;b\"ñ")}}),
                 kBom + kCabecera + QByteArray("a;b\"\xC3\xB1\r\n"));
        // Seconds are cut off, not rounded: 15:30:59 gives 1530.
        QCOMPARE(NombreCsvPropuesto(QDateTime(QDate(2026, 12, 14), QTime(15, 30, 59))),
                 QStringLiteral("pesadas_20261214_1530.csv"));
        // Month, day, hour and minute are padded to two digits, so the name always has the same
        // length.
        QCOMPARE(NombreCsvPropuesto(QDateTime(QDate(2027, 1, 2), QTime(3, 4))),
                 QStringLiteral("pesadas_20270102_0304.csv"));
    }
};

PESALINK_APP_TEST_MAIN(TstHistorial)
#include "tst_historial.moc"
