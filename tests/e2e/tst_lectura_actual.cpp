// What goes into the history and out to other programs is what the virtual scale
// says now: a moving weight is captured as moving, and a reconnection serves nothing
// of the connection before it until the scale has been read again.
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include "ListaHistorial.h"

#include "Integracion.h"
#include "PaginaIntegracion.h"
#include "PedirApi.h"
#include "Vscale.h"
#include "uSerialComm.h"

namespace {

// The window's API switched on at a free port, as the operator does on its page.
quint16 ActivarApi(TfrmMainBascula& f) {
    const quint16 puerto = PuertoLibre();
    f.FPaginaIntegracion->chkApi->setChecked(true);
    f.FPaginaIntegracion->edtApiPuerto->setText(QString::number(puerto));
    f.btnGuardarAjustesClick();
    return puerto;
}

QString Visor(const TfrmMainBascula& f) {
    return f.lblPesoDigital->text() + u' ' + f.lblStatusEstabilidad->text() + u' ' +
           f.lblUltimaTrama->text();
}

// A request typed into the terminal and sent, as the operator would.
void Enviar(TfrmMainBascula& f, const QString& Comando) {
    f.edtComando->setText(Comando);
    Pulsar(f, f.btnEnviarComando);
}

} // namespace

class TstE2eLecturaActual : public QObject {
    Q_OBJECT

  private slots:
    // While a new load settles, F5 takes it as "Inestable"; another program's capture
    // waits for the stable weight.
    void f5_captura_el_peso_en_movimiento() {
        TBanco b({"--weight", "5", "--settle", "4"});
        QVERIFY2(b.Listo(), qPrintable(b.Escala.Fallo()));
        TfrmMainBascula& f = *b.F;
        const quint16 api = ActivarApi(f);
        const QString token = f.FIntegracion->Ajustes().ApiToken;
        Pulsar(f, f.btnConectar);
        QTRY_VERIFY2_WITH_TIMEOUT(MuestraEstable(f, "5.000"), qPrintable(Visor(f)), kEsperaMs);

        QVERIFY(b.Escala.Orden("load 9"));
        QTRY_VERIFY2_WITH_TIMEOUT(f.lblStatusEstabilidad->text() ==
                                      QString::fromUtf8("\u25CC EN MOVIMIENTO"),
                                  qPrintable(Visor(f)), kEsperaMs);
        const TRespuesta orden = Pedir("POST", api, "/api/capturar", token, kEsperaMs);
        QCOMPARE(orden.Estado, 409);
        QCOMPARE(orden.Json.value("error").toString(),
                 QString::fromUtf8("El peso no está estable."));
        Pulsar(f, f.btnCapturar);
        QCOMPARE(f.lvHistorial->rowCount(), 1);
        QCOMPARE(f.lvHistorial->Texto(0, 7), QStringLiteral("Inestable"));
        const QJsonDocument capturas =
            QJsonDocument::fromJson(Pedir("GET", api, "/api/capturas", {}, kEsperaMs).Cuerpo);
        QCOMPARE(capturas.array().size(), 1);
        QCOMPARE(capturas.array()[0].toObject().value("estabilidad").toString(),
                 QStringLiteral("Inestable"));

        QTRY_VERIFY2_WITH_TIMEOUT(MuestraEstable(f, "9.000"), qPrintable(Visor(f)), kEsperaMs);
        QCOMPARE(Pedir("POST", api, "/api/capturar", token, kEsperaMs).Estado, 200);
        QCOMPARE(f.lvHistorial->rowCount(), 2);
        QCOMPARE(f.lvHistorial->Texto(1, 7), QStringLiteral("Estable"));
    }

    // A scale in overload that speaks only when asked: after the operator connects
    // again, neither the window nor /api/peso shows the overload of the connection
    // before, and F5 refuses, until the scale answers again.
    void reconectar_sin_la_lectura_anterior() {
        TBanco b({"--format", "sics", "--overload", "--mode", "demand", "--commands", "SI"});
        QVERIFY2(b.Listo(), qPrintable(b.Escala.Fallo()));
        TfrmMainBascula& f = *b.F;
        const quint16 api = ActivarApi(f);
        const auto peso = [&] { return Pedir("GET", api, "/api/peso", {}, kEsperaMs).Json; };
        Pulsar(f, f.btnConectar);
        QVERIFY(f.FSerial->Connected());
        Enviar(f, QStringLiteral("SI"));
        QTRY_VERIFY2_WITH_TIMEOUT(peso().value("estado").toString() == "sobrecarga",
                                  qPrintable(Visor(f)), kEsperaMs);
        QCOMPARE(peso().value("trama").toString(), QStringLiteral("S +"));
        QCOMPARE(f.lblPesoDigital->text(), QStringLiteral("---"));
        Pulsar(f, f.btnCapturar);
        QCOMPARE(f.lvHistorial->rowCount(), 0);
        QVERIFY(f.memTerminal->toPlainText().endsWith(
            QString::fromUtf8("[CAPTURA] No capturado: la báscula indica sobrecarga.")));

        Pulsar(f, f.btnConectar);
        QVERIFY(!f.FSerial->Connected());
        Pulsar(f, f.btnConectar);
        QVERIFY(f.FSerial->Connected());
        const QJsonObject nueva = peso();
        QCOMPARE(nueva.value("conexion").toString(), QStringLiteral("conectado"));
        QCOMPARE(nueva.value("estado").toString(), QStringLiteral("normal"));
        QCOMPARE(nueva.value("trama").toString(), QString());
        QVERIFY(nueva.value("neto").isNull());
        QVERIFY(nueva.value("hora").isNull());
        QCOMPARE(f.lblPesoDigital->text(), QStringLiteral("---"));
        QCOMPARE(f.lblStatusEstabilidad->text(), QStringLiteral("---"));
        Pulsar(f, f.btnCapturar);
        QCOMPARE(f.lvHistorial->rowCount(), 0);
        QVERIFY(f.memTerminal->toPlainText().endsWith(
            QString::fromUtf8("[CAPTURA] No capturado: aún no se ha recibido ningún peso.")));
        QCOMPARE(f.lblAviso->text(),
                 QString::fromUtf8("No capturado: aún no se ha recibido ningún peso."));
        QVERIFY(f.lblAviso->isVisible());

        Enviar(f, QStringLiteral("SI"));
        QTRY_VERIFY2_WITH_TIMEOUT(peso().value("estado").toString() == "sobrecarga",
                                  qPrintable(Visor(f)), kEsperaMs);
        QVERIFY(!peso().value("hora").isNull());
    }
};

PESALINK_APP_TEST_MAIN(TstE2eLecturaActual)
#include "tst_lectura_actual.moc"
