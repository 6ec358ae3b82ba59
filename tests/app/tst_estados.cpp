// What a scale says beside its weight. States instead of a weight: the window says
// them in words and shows no number; F5, hands-free capture and other programs
// capture nothing then. A moving weight F5 captures as "Inestable", the others not.
// Net frames: the window's tare on a scale tared on its own keypad makes up no gross.
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include "ListaHistorial.h"
#include "PedirApi.h"
#include <QTcpServer>

#include "AppTest.h"
#include "AvisoVisor.h"
#include "Integracion.h"
#include "PaginaIntegracion.h"
#include "TerminalDiferido.h"
#include "VigiaEnlace.h"
#include "uBasculaParser.h"
#include "uSerialComm.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

// Sends frames that carry more than a plain weight and checks that the display, F5, hands-free
// capture and the API agree on what may be captured. Frames enter in one of three ways: through
// the window's receive handler, straight into the parser, or over a real port where the API has to
// see a connection. The tests first establish a weight or a capture when a later state must leave
// it untouched. Results are read from the labels and their colours, the history table, the
// terminal and the HTTP answers.
QColor Tinta(QWidget* w) {
    return w->palette().color(QPalette::WindowText);
}

// Counts lines and not occurrences: a line holding the text twice counts once.
int LineasCon(QPlainTextEdit* m, const QString& Texto) {
    return int(m->toPlainText().split(u'\n').filter(Texto).size());
}

const QColor kAtenuado = QColor::fromRgb(0x4A5560);

// Frames of a format the automatic reading cannot place (a checksum glued to the unit),
// enough of them for the window to say so.
const QString kDudosas = QStringLiteral(
    "GW004.139kg3D\r\nGW004.140kg3A\r\nGW004.141kg3B\r\nGW004.139kg3D\r\nGW004.139kg3D");
const QString kAvisoFormato =
    QString::fromUtf8("[INFO] Tramas recibidas que no se pueden leer con seguridad: elija el "
                      "protocolo de su indicador o pulse TEST COMUNICACIÓN");

} // namespace

class TstEstados : public QObject {
    Q_OBJECT
  private slots:
    void etiquetaYDigitos_data() {
        QTest::addColumn<QString>("trama");
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QColor>("color");
        QTest::newRow("overload") << "OL,GS,+    .  kg" << QString::fromUtf8("\u25B2 SOBRECARGA")
                                  << QColor::fromRgb(0xFF5A36);
        QTest::newRow("under zero") << "UL,GS,  -0.050,kg" << QString::fromUtf8("\u25BC BAJO CERO")
                                    << QColor::fromRgb(0xFF5A36);
        QTest::newRow("error") << "Stat     Err 101    "
                               << QString::fromUtf8("\u2716 ERROR B\u00C1SCULA")
                               << QColor::fromRgb(0xFF5A36);
        QTest::newRow("pieces") << "QT,+00012345 PC" << QStringLiteral("NO ES PESO")
                                << QColor::fromRgb(0xFFA500);
        QTest::newRow("tare shown")
            << "ST,TR,+0002345kg" << QStringLiteral("NO ES PESO") << QColor::fromRgb(0xFFA500);
        QTest::newRow("unknown format")
            << kDudosas << QStringLiteral("FORMATO NO RECONOCIDO") << QColor::fromRgb(0xFFA500);
    }
    void etiquetaYDigitos() {
        QFETCH(QString, trama);
        QFETCH(QString, etiqueta);
        QFETCH(QColor, color);
        TEntorno e;
        auto f = e.Crear();
        f->show();
        f->SerialRxString(f->FSerial.get(), u"ST,GS,+0012.34kg\r\n");
        QCOMPARE(f->lblPesoDigital->text(), QStringLiteral("12.340"));
        f->SerialRxString(f->FSerial.get(), (trama + "\r\n").toStdU16String());
        QCOMPARE(f->lblStatusEstabilidad->text(), etiqueta);
        QCOMPARE(Tinta(f->lblStatusEstabilidad), color);
        // No number while the state holds, not even the last weight; the frame that
        // says so stays in sight.
        QCOMPARE(f->lblPesoDigital->text(), QStringLiteral("---"));
        QCOMPARE(Tinta(f->lblPesoDigital), kAtenuado);
        QCOMPARE(f->lblBruto->text(), QStringLiteral("BRUTO: --- kg"));
        QCOMPARE(f->lblTara->text(), QStringLiteral("TARA: --- kg"));
        QVERIFY(EsperarQue([&] {
            return f->lblUltimaTrama->text() ==
                   QString::fromUtf8("ÚLTIMA TRAMA: ") + trama.trimmed();
        }));
        // A tare taken meanwhile keeps the state shown.
        f->btnTaraClick();
        QCOMPARE(f->lblStatusEstabilidad->text(), etiqueta);
        QCOMPARE(f->lblTara->text(), QStringLiteral("TARA: --- kg"));
        // The next weight ends it.
        f->SerialRxString(f->FSerial.get(), u"ST,GS,+0012.50kg\r\n");
        QCOMPARE(f->lblStatusEstabilidad->text(), QString::fromUtf8("\u25CF ESTABLE"));
        QCOMPARE(Tinta(f->lblPesoDigital), QColor::fromRgb(0x80DE4A));
    }

    // F5 captures a reading the scale says is moving, or the history has not judged
    // stable yet, as "Inestable"; a state it refuses with a beep, a line under the
    // digits for a few seconds and one in the terminal.
    void f5_data() {
        QTest::addColumn<QString>("trama");
        QTest::addColumn<QString>("estado"); // the row's, when captured
        QTest::addColumn<QString>("motivo"); // empty: captured
        QTest::newRow("stable") << "ST,GS,+0012.34kg"
                                << "Estable"
                                << "";
        QTest::newRow("not yet judged") << "      12.340 kg"
                                        << "Inestable"
                                        << "";
        QTest::newRow("moving by word") << "US,GS,+0012.34kg"
                                        << "Inestable"
                                        << "";
        QTest::newRow("moving by Toledo's bit") << "\x02,8 001234000000\r#\x02"
                                                << "Inestable"
                                                << "";
        QTest::newRow("overload") << "OL,GS,+    .  kg"
                                  << "" << QString::fromUtf8("la báscula indica sobrecarga.");
        QTest::newRow("under zero") << "UL,GS,  -0.050,kg"
                                    << "" << QString::fromUtf8("la báscula indica peso bajo cero.");
        QTest::newRow("pieces") << "QT,+00012345 PC"
                                << "" << QString::fromUtf8("la báscula no muestra un peso.");
        QTest::newRow("unknown format")
            << kDudosas << ""
            << QString::fromUtf8("las tramas recibidas no se pueden leer con seguridad.");
    }
    void f5() {
        QFETCH(QString, trama);
        QFETCH(QString, estado);
        QFETCH(QString, motivo);
        TEntorno e;
        auto f = e.Crear();
        f->show();
        f->SerialRxString(f->FSerial.get(), u"ST,GS,+0001.00kg\r\n");
        f->SerialRxString(f->FSerial.get(), (trama + "\r\n").toStdU16String());
        int tecla = Qt::Key_F5;
        f->FormKeyDown(tecla, Qt::NoModifier);
        if (motivo.isEmpty()) {
            QCOMPARE(f->lvHistorial->rowCount(), 1);
            QCOMPARE(f->lvHistorial->Texto(0, 3), QStringLiteral("12.340"));
            QCOMPARE(f->lvHistorial->Texto(0, 7), estado);
            QVERIFY(f->lblAviso->isHidden());
        } else {
            QCOMPARE(f->lvHistorial->rowCount(), 0);
            QCOMPARE(LineasCon(f->memTerminal, QStringLiteral("[CAPTURA] No capturado: ") + motivo),
                     1);
            QVERIFY(f->lblAviso->isVisible());
            QCOMPARE(f->lblAviso->text(), QStringLiteral("No capturado: ") + motivo);
            // It goes by itself after about three seconds.
            QCOMPARE(f->FAviso->Temporizador().interval(), 3000);
            QVERIFY(f->FAviso->Temporizador().isActive());
            QVERIFY(EsperarQue([&] { return f->lblAviso->isHidden(); }, 6000));
        }
    }

    // Hands-free capture sees no load in a state: it neither captures nor takes the
    // load for gone.
    void capturaSolaIgnoraLosEstados() {
        TEntorno e;
        auto f = e.Crear();
        f->FPaginaIntegracion->chkAutoCaptura->setChecked(true);
        f->FPaginaIntegracion->edtAutoCapturaMin->setText("5");
        f->btnGuardarAjustesClick();
        f->FParser->FeedData(u"ST,GS,+0008.00kg\r\n");
        QCOMPARE(f->lvHistorial->rowCount(), 1);
        f->FParser->FeedData(u"OL,GS,+    .  kg\r\nST,GS,+0008.00kg\r\n");
        QCOMPARE(f->lvHistorial->rowCount(), 1);
        f->FParser->FeedData(u"OL,GS,+    .  kg\r\nUS,GS,+0009.00kg\r\n");
        QCOMPARE(f->lvHistorial->rowCount(), 1);
        // Nor in frames it cannot read: the load is not taken for gone either.
        f->FParser->FeedData((kDudosas + "\r\nST,GS,+0009.00kg\r\n").toStdU16String());
        QCOMPARE(f->lvHistorial->rowCount(), 1);
    }

    // The terminal says once why nothing is read while such frames keep coming, and
    // again for a later run.
    void avisoDeFormatoUnaVez() {
        TEntorno e;
        auto f = e.Crear();
        f->show();
        for (int i = 0; i < 4; ++i)
            f->SerialRxString(f->FSerial.get(), (kDudosas + "\r\n").toStdU16String());
        f->FTerminalRx->Volcar();
        QCOMPARE(LineasCon(f->memTerminal, kAvisoFormato), 1);
        QCOMPARE(f->lblStatusEstabilidad->text(), QStringLiteral("FORMATO NO RECONOCIDO"));
        f->SerialRxString(f->FSerial.get(), u"ST,GS,+0012.34kg\r\n");
        QCOMPARE(f->lblStatusEstabilidad->text(), QString::fromUtf8("\u25CF ESTABLE"));
        QCOMPARE(f->lblPesoDigital->text(), QStringLiteral("12.340"));
        f->SerialRxString(f->FSerial.get(), (kDudosas + "\r\n").toStdU16String());
        f->FTerminalRx->Volcar();
        QCOMPARE(LineasCon(f->memTerminal, kAvisoFormato), 2);
    }

    // Other programs read the state in /api/peso, with no weight, and their captures
    // are refused in it and until the weight is stable.
    void api() {
        TPty pty;
        TEntorno e;
        e.Puertos = {pty.SlavePath().toStdU16String()};
        auto f = e.Crear();
        const quint16 puerto = PuertoLibre();
        f->FPaginaIntegracion->chkApi->setChecked(true);
        f->FPaginaIntegracion->edtApiPuerto->setText(QString::number(puerto));
        f->btnGuardarAjustesClick();
        const QString token = f->FIntegracion->Ajustes().ApiToken;
        f->btnConectarClick();
        QVERIFY(f->FSerial->Connected());
        const auto peso = [&] {
            return QJsonDocument::fromJson(Pedir("GET", puerto, "/api/peso").Cuerpo).object();
        };
        const auto capturar = [&] { return Pedir("POST", puerto, "/api/capturar", token); };
        const auto error = [](const TRespuesta& r) {
            return QJsonDocument::fromJson(r.Cuerpo).object().value("error").toString();
        };

        pty.Escribir("ST,GS,+0012.34kg\r\nOL,GS,+    .  kg\r\n");
        QVERIFY(EsperarQue([&] { return peso().value("estado").toString() == "sobrecarga"; }));
        const QJsonObject o = peso();
        QVERIFY(o.value("neto").isNull());
        QCOMPARE(o.value("estable").toBool(), false);
        TRespuesta r = capturar();
        QCOMPARE(r.Estado, 409);
        QCOMPARE(error(r), QString::fromUtf8("La báscula indica sobrecarga."));

        // Frames that cannot be read with confidence: the API says so, and refuses.
        pty.Escribir((kDudosas + "\r\n").toUtf8());
        QVERIFY(EsperarQue(
            [&] { return peso().value("estado").toString() == "formato_no_reconocido"; }));
        QVERIFY(peso().value("neto").isNull());
        r = capturar();
        QCOMPARE(r.Estado, 409);
        QCOMPARE(error(r),
                 QString::fromUtf8("Las tramas recibidas no se pueden leer con seguridad."));

        pty.Escribir("      12.340 kg\r\n");
        QVERIFY(EsperarQue([&] { return peso().value("estado").toString() == "normal"; }));
        QCOMPARE(peso().value("neto").toDouble(), 12.34);
        r = capturar();
        QCOMPARE(r.Estado, 409);
        QCOMPARE(error(r), QString::fromUtf8("El peso no está estable."));

        pty.Escribir("ST,GS,+0012.34kg\r\n");
        QVERIFY(EsperarQue([&] { return peso().value("estable").toBool(); }));
        QCOMPARE(capturar().Estado, 200);
        QCOMPARE(f->lvHistorial->rowCount(), 1);

        // What F5 would not take, another program is told, not answered a capture
        // that never happened: the watch has just called the link lost.
        f->FVigia->Perdido(QStringLiteral("COM1"));
        r = capturar();
        QCOMPARE(r.Estado, 409);
        QCOMPARE(error(r), QString::fromUtf8("Se perdió la conexión con la báscula."));
        QCOMPARE(f->lvHistorial->rowCount(), 1);
    }

    void taraDeUnaBasculaTaradaEnSuTeclado() {
        TEntorno e;
        auto f = e.Crear();
        f->SerialRxString(f->FSerial.get(), u"ST,NT,+  10.000kg\r\n");
        int tecla = Qt::Key_F3;
        f->FormKeyDown(tecla, Qt::NoModifier);
        f->SerialRxString(f->FSerial.get(), u"ST,NT,+  10.000kg\r\n");
        QCOMPARE(f->lblPesoDigital->text(), QStringLiteral("0.000"));
        QCOMPARE(f->lblBruto->text(), QStringLiteral("BRUTO: 10.000 kg"));
        QCOMPARE(f->lblTara->text(), QStringLiteral("TARA: 10.000 kg"));
        tecla = Qt::Key_F5;
        f->FormKeyDown(tecla, Qt::NoModifier);
        QCOMPARE(f->lvHistorial->rowCount(), 1);
        QCOMPARE(f->lvHistorial->Texto(0, 4), QStringLiteral("10.000"));
        QCOMPARE(f->lvHistorial->Texto(0, 5), QStringLiteral("10.000"));
    }
};

PESALINK_APP_TEST_MAIN(TstEstados)
#include "tst_estados.moc"
