// The page "Integración" and what the window hands the integration: settings saved
// beside the rest, captures into the log, hands-free capture, and commands from
// another program carried out by the window's own handlers.
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include "ListaHistorial.h"
#include "PedirApi.h"
#include <QTcpServer>
#include <QThread>

#include "AppTest.h"
#include "Controles.h"
#include "Integracion.h"
#include "PaginaIntegracion.h"
#include "uBasculaParser.h"
#include "uSerialComm.h"

namespace {

// Counts lines, not occurrences: a line holding the text twice counts once. The text is matched as
// a plain, case-sensitive substring, so the brackets in "[CAPTURA]" stand for themselves and are
// not read as a pattern.
int LineasCon(QPlainTextEdit* m, const QString& Texto) {
    return int(m->toPlainText().split(u'\n').filter(Texto).size());
}

// A file that cannot be opened gives the same empty array as an empty one, so callers must compare
// with content that is not empty. No text mode is asked for, which leaves CRLF line ends as they
// are on disk.
QByteArray Leer(const QString& Ruta) {
    QFile f(Ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hands-free capture on, from this net weight up, saved as the operator would.
void CapturaSola(TfrmMainBascula& f, const QString& Minimo) {
    // Goes through the page's own controls and the save handler, so the minimum arrives as typed
    // text ("5", "2.5") and the other settings on the page are saved along with it.
    f.FPaginaIntegracion->chkAutoCaptura->setChecked(true);
    f.FPaginaIntegracion->edtAutoCapturaMin->setText(Minimo);
    f.btnGuardarAjustesClick();
}

} // namespace

// Drives the real window through its handlers and controls, with a fresh environment per test
// holding the settings file, the port list and the canned dialog answers. Qt Test runs the private
// slots one by one, pairs a slot with its "_data" namesake for the rows, and calls cleanup after
// each run. The window is declared after its environment, so it is destroyed first, even when a
// failed check returns early.
class TstIntegracion : public QObject {
    Q_OBJECT
  private slots:
    // The default locale belongs to the whole process. Setting it back after each run, failed ones
    // included, keeps a change made in one test from altering how the next one reads or shows
    // decimals.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void quinta_pagina_tras_las_cuatro() {
        TEntorno e;
        auto f = e.Crear();
        QCOMPARE(f->pgcDiagnostico->PageCount(), 5);
        QCOMPARE(f->pgcDiagnostico->Page(3), f->tsAjustes);
        QCOMPARE(f->pgcDiagnostico->Page(4), f->tsIntegracion);
        QCOMPARE(f->pgcDiagnostico->Tabs()->tabText(4), QString::fromUtf8("Integración"));
        // The window starts on the first page, as before.
        QCOMPARE(f->pgcDiagnostico->ActivePageIndex(), 0);
    }

    void guardado_junto_al_resto_sin_secretos_en_claro() {
        TEntorno e;
        // The accented letter is the single byte E9, which is not valid UTF-8 here, so a save that
        // decoded and rewrote the whole file would damage it. The leading note and the foreign
        // section must come through byte for byte.
        e.EscribirIni("; notas del taller\r\n[Comunicacion]\r\nPort=COM1\r\n"
                      "[Etiquetas]\r\nLinea1=Almac\xE9n\r\n");
        auto f = e.Crear();
        TPaginaIntegracion& p = *f->FPaginaIntegracion;
        p.chkAutoCaptura->setChecked(true);
        p.edtAutoCapturaMin->setText("2.5");
        p.edtCarpetaRegistro->setText(e.Dir.filePath("registro"));
        p.chkApi->setChecked(true);
        p.edtApiPuerto->setText(QString::number(PuertoLibre()));
        p.edtApiOrigenes->setText("https://erp.ejemplo.com, http://localhost:3000");
        // MQTT stays off while its host and secrets are filled in: what is typed for a disabled
        // service must be kept too.
        p.chkMqtt->setChecked(false);
        p.edtMqttHost->setText("broker.planta.local");
        p.edtMqttClave->setText("clave-secreta-mqtt");
        // The TLS files are in the window the button opens, saved with the rest.
        p.btnMqttCertificados->click();
        QVERIFY(p.dlgMqttTls->isVisible());
        // Its one Close button hides it; opened again, it still has one.
        for (int vez = 0; vez < 2; ++vez) {
            // Looked up anew on each turn, so a second button box added by reopening the window
            // would show as a count of 2.
            const auto cajas = p.dlgMqttTls->findChildren<QDialogButtonBox*>();
            QCOMPARE(cajas.size(), 1);
            QCOMPARE(cajas[0]->buttons().size(), 1);
            QCOMPARE(cajas[0]->buttons()[0]->text(), QStringLiteral("Cerrar"));
            cajas[0]->buttons()[0]->click();
            QVERIFY(!p.dlgMqttTls->isVisible());
            p.btnMqttCertificados->click();
            QVERIFY(p.dlgMqttTls->isVisible());
        }
        // One backslash per pair in the real text, plus a space: the path must reach the file and
        // come back without being escaped or cut.
        p.edtMqttCa->setText("C:\\pki\\ca planta.pem");
        p.edtMqttCert->setText("/etc/pesalink/bascula.pem");
        p.edtMqttKey->setText("/etc/pesalink/bascula.key");
        p.edtMqttFrase->setText("frase-secreta-clave");
        f->btnGuardarAjustesClick();
        QCOMPARE(e.Dialogos->Textos("Mensaje").last(),
                 QString::fromUtf8("Configuración guardada correctamente."));

        const QByteArray ini = e.LeerIni();
        QVERIFY(ini.startsWith("; notas del taller\r\n"));
        QVERIFY(ini.contains("[Etiquetas]\r\nLinea1=Almac\xE9n\r\n"));
        QCOMPARE(ValorIni(ini, "AutoCapture"), QStringLiteral("1"));
        QCOMPARE(ValorIni(ini, "AutoCaptureMin"), QStringLiteral("2.5"));
        QCOMPARE(ValorIni(ini, "ApiEnabled"), QStringLiteral("1"));
        QCOMPARE(ValorIni(ini, "ApiOrigins"),
                 QStringLiteral("https://erp.ejemplo.com, http://localhost:3000"));
        QCOMPARE(ValorIni(ini, "MqttHost"), QStringLiteral("broker.planta.local"));
        QCOMPARE(ValorIni(ini, "MqttCaFile"), QStringLiteral("C:\\pki\\ca planta.pem"));
        QCOMPARE(ValorIni(ini, "MqttCertFile"), QStringLiteral("/etc/pesalink/bascula.pem"));
        QCOMPARE(ValorIni(ini, "MqttKeyFile"), QStringLiteral("/etc/pesalink/bascula.key"));
        // A token was made for the API and shown masked; neither secret is in the file.
        const QString token = p.edtApiToken->text();
        QVERIFY(token.size() >= 22);
        QCOMPARE(p.edtApiToken->echoMode(), QLineEdit::Password);
        // The key has a value, yet the next check finds no token text anywhere in the file: what
        // is stored is another form of it, not the token itself.
        QVERIFY(!ValorIni(ini, "ApiToken").isEmpty());
        QVERIFY(!ini.contains(token.toUtf8()));
        QVERIFY(!ini.contains("clave-secreta-mqtt"));
        QVERIFY(!ValorIni(ini, "MqttKeyPassword").isEmpty());
        QVERIFY(!ini.contains("frase-secreta-clave"));

        // Read back by a new window: the same settings, the same token.
        f.reset();
        // Same environment, so the second window starts from the files the first one left. The
        // first is destroyed beforehand, so nothing can be answered from its memory; the token to
        // compare with was copied out earlier.
        auto g = e.Crear();
        const TAjustesIntegracion a = g->FIntegracion->Ajustes();
        QVERIFY(a.AutoCapture);
        QCOMPARE(a.AutoCaptureMin, 2.5);
        QCOMPARE(a.ApiToken, token);
        QCOMPARE(a.MqttPassword, QStringLiteral("clave-secreta-mqtt"));
        QCOMPARE(a.MqttKeyPassword, QStringLiteral("frase-secreta-clave"));
        QCOMPARE(a.MqttCaFile, QStringLiteral("C:\\pki\\ca planta.pem"));
        QCOMPARE(g->FPaginaIntegracion->edtMqttKey->text(),
                 QStringLiteral("/etc/pesalink/bascula.key"));
        QCOMPARE(g->FPaginaIntegracion->edtApiToken->text(), token);
    }

    // A secret typed into the file by hand goes to the protected store when the
    // window starts, not at the next save of the page; one the store cannot give
    // back keeps the file as it is (saving would forget it), and says why.
    void secreto_en_claro_al_almacen_protegido_data() {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("secretosAjenos"); // a secrets file others may read
        QTest::addColumn<bool>("movido");
        // An empty second column means no secrets file is prepared, so the store starts with
        // nothing in it.
        QTest::newRow("token de la API") << "ApiToken" << "" << true;
        QTest::newRow("contraseña MQTT") << "MqttPassword" << "" << true;
        QTest::newRow("frase de la clave") << "MqttKeyPassword" << "" << true;
#ifndef Q_OS_WIN
        // Left out on Windows because the case rests on Unix permission bits, where "others may
        // read" can be set on a file directly.
        QTest::newRow("almacén que no se puede leer")
            << "ApiToken" << "{\"MqttPassword\":\"x\"}" << false;
#endif
    }
    void secreto_en_claro_al_almacen_protegido() {
        QFETCH(QString, clave);
        QFETCH(QString, secretosAjenos);
        QFETCH(bool, movido);
        TEntorno e;
        const QByteArray secreto = "tecleado-a-mano-0123456789";
        // Kept in a variable because the row that must not move anything compares the file with it
        // byte for byte afterwards.
        QByteArray ini = "[Integracion]\r\nApiPort=" + QByteArray::number(PuertoLibre()) +
                         "\r\n" + clave.toUtf8() + "=" + secreto + "\r\n";
        if (!secretosAjenos.isEmpty()) {
            // A second secret in the settings file, under the same key as the one in the secrets
            // file, so there is something to lose if the file were rewritten.
            ini += "MqttPassword=archivo\r\n";
            QFile f(e.Dir.filePath("bascula_config.secretos"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(secretosAjenos.toUtf8());
            // Closed before the window starts, so the buffered text is on disk when it is read.
            f.close();
            // Replaces the whole permission set: the owner reads and writes, and others may read,
            // which is the condition this row is about.
            QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ReadOther));
        }
        e.EscribirIni(ini);
        auto f = e.Crear();
        const TAjustesIntegracion& a = f->FIntegracion->Ajustes();
        // Picks the field that belongs to the row's key; whatever is not one of the first two
        // falls through to the key password. A row for a new key needs its own branch here and in
        // the second reading below.
        const QString leido = clave == "ApiToken"       ? a.ApiToken
                              : clave == "MqttPassword" ? a.MqttPassword
                                                        : a.MqttKeyPassword;
        // Holds for both outcomes: the typed secret is in use in this run whether or not it could
        // be moved.
        QCOMPARE(leido, QString::fromUtf8(secreto));
        if (!movido) {
            QCOMPARE(e.LeerIni(), ini);
            QCOMPARE(LineasCon(f->memTerminal, "Las claves no se guardan al iniciar"), 1);
            return;
        }
        QVERIFY(!e.LeerIni().contains(secreto));
        // The entry is still there with some value; only the readable secret has gone from it.
        QVERIFY(!ValorIni(e.LeerIni(), clave).isEmpty());
        QCOMPARE(LineasCon(f->memTerminal, QString::fromUtf8("pasaron al almacén protegido")), 1);
        // Read back from there by the next start, which has nothing more to move.
        f.reset();
        auto g = e.Crear();
        const TAjustesIntegracion& b = g->FIntegracion->Ajustes();
        QCOMPARE(clave == "ApiToken"       ? b.ApiToken
                 : clave == "MqttPassword" ? b.MqttPassword
                                           : b.MqttKeyPassword,
                 QString::fromUtf8(secreto));
        // Searches for a shorter phrase than the check above, so a line that mentions the
        // protected store in other words would be caught as well.
        QCOMPARE(LineasCon(g->memTerminal, QString::fromUtf8("almacén protegido")), 0);
    }

    void carpeta_elegida_o_cancelada() {
        TEntorno e;
        auto f = e.Crear();
        TPaginaIntegracion& p = *f->FPaginaIntegracion;
        p.edtCarpetaRegistro->setText("/antes");
        // An empty optional plays the operator cancelling the folder dialog; the field must then
        // keep its text.
        e.Dialogos->RespuestaCarpeta = std::nullopt;
        p.btnElegirCarpeta->click();
        QCOMPARE(p.edtCarpetaRegistro->text(), QStringLiteral("/antes"));
        // The recorded entry joins the title and the starting folder with a bar, which shows that
        // the dialog opens at the folder already in the field.
        QCOMPARE(e.Dialogos->Textos("Carpeta").last(),
                 QStringLiteral("Carpeta del registro de pesadas|/antes"));
        e.Dialogos->RespuestaCarpeta = QStringLiteral("/srv/pesadas");
        p.btnElegirCarpeta->click();
        QCOMPARE(p.edtCarpetaRegistro->text(), QStringLiteral("/srv/pesadas"));
    }

    void renovar_token_pregunta_antes() {
        TEntorno e;
        auto f = e.Crear();
        TPaginaIntegracion& p = *f->FPaginaIntegracion;
        p.chkApi->setChecked(true);
        p.edtApiPuerto->setText(QString::number(PuertoLibre()));
        f->btnGuardarAjustesClick();
        // Saving with the API on has filled this field; the copy is what both answers are measured
        // against.
        const QString antes = p.edtApiToken->text();
        e.Dialogos->RespuestaPregunta = false;
        p.btnRenovarToken->click();
        QCOMPARE(p.edtApiToken->text(), antes);
        e.Dialogos->RespuestaPregunta = true;
        p.btnRenovarToken->click();
        QVERIFY(p.edtApiToken->text() != antes);
        // Renewing is checked in the field first; the settings are compared only after a save has
        // carried the new token over.
        f->btnGuardarAjustesClick();
        QCOMPARE(f->FIntegracion->Ajustes().ApiToken, p.edtApiToken->text());
    }

    void cada_captura_al_registro_como_en_la_lista() {
        TEntorno e;
        auto f = e.Crear();
        f->FPaginaIntegracion->edtCarpetaRegistro->setText(e.Dir.path());
        f->btnGuardarAjustesClick();
        f->FParser->FeedData(u"ST,GS,+  12.450kg\r\n");
        f->btnCapturarClick();
        // Not yet judged stable (a moving frame would not be captured).
        f->FParser->FeedData(u"+   3.100 kg\r\n");
        f->btnCapturarClick();

        // The file opens with the UTF-8 byte order mark. The last escape ends at "N" because that
        // is no hex digit; a header starting with a letter from A to F would be swallowed into it.
        QByteArray esperado("\xEF\xBB\xBFNum;Fecha;Hora;PesoNeto;Tara;PesoBruto;Unidad;Estado\r\n");
        // The expected rows are built from the list's own cells, so the log is held to what the
        // operator sees, in the same column order, without repeating any format here.
        for (int fila = 0; fila < 2; ++fila) {
            QStringList celdas;
            for (int c = 0; c < f->lvHistorial->columnCount(); ++c)
                celdas << f->lvHistorial->Texto(fila, c);
            esperado += celdas.join(u';').toUtf8() + "\r\n";
        }
        // Column 1 is the date, and the file is named after it without hyphens: a date shown as
        // 2024-05-07 gives pesadas_20240507.csv.
        const QString dia = f->lvHistorial->Texto(0, 1).remove(u'-');
        QCOMPARE(Leer(e.Dir.filePath("pesadas_" + dia + ".csv")), esperado);
    }

    void registro_imposible_avisa_una_vez_y_sigue() {
        TEntorno e;
        auto f = e.Crear();
        f->FPaginaIntegracion->edtCarpetaRegistro->setText(e.Dir.filePath("no/existe"));
        f->btnGuardarAjustesClick();
        f->FParser->FeedData(u"ST,GS,+  12.450kg\r\n");
        f->btnCapturarClick();
        // The second capture fails to be logged in the same way. Both weighings must be in the
        // list, but only one line goes to the terminal and no error dialog interrupts the work.
        f->btnCapturarClick();
        QCOMPARE(f->lvHistorial->rowCount(), 2);
        QCOMPARE(LineasCon(f->memTerminal, "[REGISTRO]"), 1);
        QVERIFY(f->FPaginaIntegracion->lblEstadoRegistro->text().startsWith(
            "No se pudo escribir el registro de pesadas"));
        QVERIFY(e.Dialogos->Textos("Error").isEmpty());
    }

    void captura_sola_una_por_carga() {
        TEntorno e;
        auto f = e.Crear();
        CapturaSola(*f, "5");
        // Settling: moving readings over the minimum are not captured.
        for (const char16_t* t :
             {u"US,GS,+   2.000kg\r\n", u"US,GS,+   7.900kg\r\n", u"US,GS,+   8.050kg\r\n"})
            f->FParser->FeedData(t);
        QCOMPARE(f->lvHistorial->rowCount(), 0);
        // Five equal stable readings are one load: the first is captured and the rest must add
        // nothing.
        for (int i = 0; i < 5; ++i)
            f->FParser->FeedData(u"ST,GS,+   8.000kg\r\n");
        QCOMPARE(f->lvHistorial->rowCount(), 1);
        QCOMPARE(f->lvHistorial->Texto(0, 3), QStringLiteral("8.000"));
        QCOMPARE(LineasCon(f->memTerminal, "[CAPTURA]"), 1);
        // Taken off, a new load is captured once it settles.
        f->FParser->FeedData(u"ST,GS,+   0.000kg\r\n");
        f->FParser->FeedData(u"US,GS,+  11.000kg\r\n");
        // With the minimum at 5, the stable zero has ended the first load. The moving 11.000 is
        // passed over, the first stable 12.000 makes row 2, and its repeat makes none.
        f->FParser->FeedData(u"ST,GS,+  12.000kg\r\n");
        f->FParser->FeedData(u"ST,GS,+  12.000kg\r\n");
        QCOMPARE(f->lvHistorial->rowCount(), 2);
        QCOMPARE(f->lvHistorial->Texto(1, 3), QStringLiteral("12.000"));
    }

    // The labels show a batch's last reading only; hands-free capture still sees
    // every reading of it.
    void captura_sola_ve_cada_lectura_del_lote() {
        TEntorno e;
        auto f = e.Crear();
        CapturaSola(*f, "5");
        // Both readings come in one call, as a batch from the port would. The stable 8.000 is over
        // the minimum of 5 and is captured, although the label ends at 0.500.
        f->SerialRxString(f->FSerial.get(), u"ST,GS,+   8.000kg\r\nUS,GS,+   0.500kg\r\n");
        QCOMPARE(f->lvHistorial->rowCount(), 1);
        QCOMPARE(f->lvHistorial->Texto(0, 3), QStringLiteral("8.000"));
        QCOMPARE(f->lblPesoDigital->text(), QStringLiteral("0.500"));
    }

    // Closing the port hands over what the receive thread still holds; those readings
    // reach the integration, which must still be there.
    void cerrar_con_lecturas_por_entregar() {
        TPty pty;
        TEntorno e;
        e.Puertos = {pty.SlavePath().toStdU16String()};
        auto f = e.Crear();
        CapturaSola(*f, "1");
        f->btnConectarClick();
        QVERIFY(f->FSerial->Connected());
        pty.Escribir("ST,GS,+  12.450kg\r\n");
        // No events meanwhile: the batch waits in the hand-over queue.
        QThread::msleep(100);
        // Proves that the reading is still waiting; had it been delivered already, the rest of the
        // test would show nothing about closing.
        QCOMPARE(f->lvHistorial->rowCount(), 0);
        bool entregada = false;
        auto previo = f->FSerial->OnRxString;
        // Wraps the window's handler instead of replacing it, so the reading still takes its
        // normal path. The lambda refers to locals declared after the window, so no check that can
        // return early may stand between this and the reset.
        f->FSerial->OnRxString = [&](TSerialPort* s, const String& t) {
            entregada = true;
            previo(s, t);
        };
        f.reset();
        QVERIFY(entregada);
    }

    void ordenes_de_otro_programa_como_las_teclas() {
        TPty pty;
        TEntorno e;
        e.Puertos = {pty.SlavePath().toStdU16String()};
        auto f = e.Crear();
        const quint16 puerto = PuertoLibre();
        f->FPaginaIntegracion->chkApi->setChecked(true);
        f->FPaginaIntegracion->edtApiPuerto->setText(QString::number(puerto));
        f->btnGuardarAjustesClick();
        const QString token = f->FIntegracion->Ajustes().ApiToken;

        // No token, a wrong one: refused before anything happens.
        QCOMPARE(Pedir("POST", puerto, "/api/tara").Estado, 401);
        // The right token with one character added: matching only its beginning must not be
        // enough.
        QCOMPARE(Pedir("POST", puerto, "/api/tara", token + "x").Estado, 401);
        // Not connected: refused with the window's reason.
        const TRespuesta r = Pedir("POST", puerto, "/api/capturar", token);
        QCOMPARE(r.Estado, 409);
        QCOMPARE(QJsonDocument::fromJson(r.Cuerpo).object().value("error").toString(),
                 QString::fromUtf8("El puerto serie no está conectado."));
        QCOMPARE(f->lvHistorial->rowCount(), 0);

        f->btnConectarClick();
        QVERIFY(f->FSerial->Connected());
        pty.Escribir("ST,GS,+  12.450kg\r\n");
        // The reading comes through the receive thread, so the label is waited for; asking the API
        // sooner could find no weight yet.
        QVERIFY(EsperarQue([&] { return f->lblPesoDigital->text() == "12.450"; }));
        // Readings are asked for without a token, while the orders sent by POST carry one.
        const QJsonObject peso =
            QJsonDocument::fromJson(Pedir("GET", puerto, "/api/peso").Cuerpo).object();
        QCOMPARE(peso.value("neto").toDouble(), 12.45);
        QCOMPARE(peso.value("conectado").toBool(), true);
        QCOMPARE(peso.value("puerto").toString(), pty.SlavePath());

        // Tare: the window's handler, so the scale is sent "T" as with F3.
        QCOMPARE(Pedir("POST", puerto, "/api/tara", token).Estado, 200);
        // The tare taken is the weight on the scale at that moment, 12.450.
        QCOMPARE(f->FParser->TaraManual(), 12.45);
        QVERIFY(pty.Leer().contains("T\r\n"));
        QCOMPARE(Pedir("POST", puerto, "/api/capturar", token).Estado, 200);
        QCOMPARE(f->lvHistorial->rowCount(), 1);
        const QJsonArray capturas =
            QJsonDocument::fromJson(Pedir("GET", puerto, "/api/capturas").Cuerpo).array();
        QCOMPARE(capturas.size(), 1);
        QCOMPARE(capturas[0].toObject().value("numero").toInt(), 1);
        QCOMPARE(capturas[0].toObject().value("tara").toDouble(), 12.45);

        // The list emptied by the operator is empty for other programs too.
        e.Dialogos->RespuestaPregunta = true;
        // Clearing the list asks first, so the answer must be set to yes before the handler is
        // called.
        f->btnLimpiarHistorialClick();
        QCOMPARE(
            QJsonDocument::fromJson(Pedir("GET", puerto, "/api/capturas").Cuerpo).array().size(),
            0);
        QCOMPARE(Pedir("POST", puerto, "/api/borrar-tara", token).Estado, 200);
        QCOMPARE(f->FParser->TaraManual(), 0.0);
    }
};

// The class has Q_OBJECT inside a .cpp, so its moc output must be included here, after the class
// is complete; without it the meta-object code would be undefined when linking.
PESALINK_APP_TEST_MAIN(TstIntegracion)
#include "tst_integracion.moc"
