// Capturing live readings of the virtual scale and exporting them to CSV.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include "ListaHistorial.h"

#include "Vscale.h"

// Runs one session from connection to exported file, then reads the file back as raw bytes, so the
// encoding mark, the line ends and the fields are all checked.
class TstE2eHistorial : public QObject {
    Q_OBJECT

  private slots:
    // Two captures of two loads: each row, in the list and in the file, holds the
    // weight the scale was sending at that moment.
    void captura_y_exportacion() {
        TBanco b({"--weight", "12.345"});
        QVERIFY2(b.Listo(), qPrintable(b.Escala.Fallo()));
        TfrmMainBascula& f = *b.F;
        Pulsar(f, f.btnConectar);
        // Capturing before the reading settles could record the row as unstable, and the file is
        // expected to say "Estable".
        QTRY_VERIFY_WITH_TIMEOUT(MuestraEstable(f, "12.345"), kEsperaMs);
        Pulsar(f, f.btnCapturar);

        QVERIFY(b.Escala.Orden("load 3.2"));
        // Without this wait the second capture could still take 12.345.
        QTRY_VERIFY_WITH_TIMEOUT(MuestraEstable(f, "3.200"), kEsperaMs);
        Pulsar(f, f.btnCapturar);
        QCOMPARE(f.lvHistorial->rowCount(), 2);
        QCOMPARE(f.lblTotalCapturas->text(), QStringLiteral("Total capturas: 2"));

        const QString ruta = b.E.Dir.filePath(QStringLiteral("pesadas.csv"));
        // The save dialog is answered during the click, so the path has to be ready beforehand.
        b.E.Dialogos->RespuestaGuardar = ruta;
        Pulsar(f, f.btnExportarCSV);
        // With no message, value(0) gives an empty string and the comparison fails cleanly.
        QCOMPARE(b.E.Dialogos->Textos(QStringLiteral("Mensaje")).value(0),
                 QStringLiteral("Historial exportado correctamente a: ") + ruta);

        QFile archivo(ruta);
        QVERIFY(archivo.open(QIODevice::ReadOnly));
        const QByteArray bytes = archivo.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.endsWith("\r\n"));
        // Drops the three-byte mark and the last line end, which would otherwise add an empty
        // fourth line.
        const QStringList lineas =
            QString::fromUtf8(bytes.mid(3).chopped(2)).split(QStringLiteral("\r\n"));
        QCOMPARE(lineas.size(), 3);
        QCOMPARE(lineas[0], QStringLiteral("Num;Fecha;Hora;PesoNeto;Tara;PesoBruto;Unidad;Estado"));
        // Date and time are matched by shape only and not captured, which leaves six groups to
        // compare.
        const QRegularExpression fila(
            QStringLiteral("^(\\d+);\\d{4}-\\d\\d-\\d\\d;\\d\\d:\\d\\d:\\d\\d;([^;]*);([^;]*);([^;]"
                           "*);([^;]*);([^;]*)$"));
        const QStringList esperadas[] = {{"1", "12.345", "0.000", "12.345", "kg", "Estable"},
                                         {"2", "3.200", "0.000", "3.200", "kg", "Estable"}};
        for (int i = 0; i < 2; ++i) {
            const auto m = fila.match(lineas[i + 1]);
            QVERIFY2(m.hasMatch(), qPrintable(lineas[i + 1]));
            // Entry 0 is the whole match, so it is skipped.
            QCOMPARE(m.capturedTexts().mid(1), esperadas[i]);
        }
    }
};

PESALINK_APP_TEST_MAIN(TstE2eHistorial)
#include "tst_historial.moc"
