// The unattended station through the real window: a scale unplugged and plugged
// back under the same device name, a line that falls silent, the operator ending
// the reconnection, and a port that takes seconds to open.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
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
#include <QTextBlock>
#include <QTimer>

#include "AppTest.h"
#include "ArranqueSistema.h"
#include "Bandeja.h"
#include "FakeSerialOs.h"
#include "Integracion.h"
#include "PaginaIntegracion.h"
#include "VigiaEnlace.h"
#include "faults_Linea.h"
#include "uBasculaParser.h"
#include "uSerialComm.h"

namespace {

// Written to the settings by Estacion and sent back as the bearer token when a test posts an
// order.
const QString kToken = QStringLiteral("token-de-prueba");

// The station's settings, and the API to look at it from outside.
void Estacion(TEntorno& e, quint16 Api, bool Vigilar, bool Reconectar, int SinDatos) {
    // Must run before the window is created, as the tests do, so that the settings are on disk
    // when it starts. The flags are written as 0 or 1, and each call to arg() fills the lowest
    // marker left, so the calls follow the numbers of the markers.
    e.EscribirIni(QStringLiteral("[Integracion]\nVigilarEnlace=%1\nReconectar=%2\n"
                                 "SinDatosSegundos=%3\nApiEnabled=1\nApiPort=%4\nApiToken=%5\n")
                      .arg(int(Vigilar))
                      .arg(int(Reconectar))
                      .arg(SinDatos)
                      .arg(Api)
                      .arg(kToken)
                      .toUtf8());
}

// Counts lines, not just presence, so that a message repeated on each retry or poll is noticed.
int LineasCon(QPlainTextEdit* m, const QString& Texto) {
    return int(m->toPlainText().split(u'\n').filter(Texto).size());
}

QColor ColorDe(const QLabel* l) {
    return l->palette().color(QPalette::WindowText);
}

// fromRgb() ignores the alpha byte, so this value without one still gives an opaque colour that
// can equal the one in a palette.
const QColor kAtenuado = QColor::fromRgb(0x5A5A5A);

void Escribir(TExtremo& x, const char* Trama) {
    QVERIFY(x.Escribir(Trama, qstrlen(Trama)));
}

// F5 now: captured, or refused with this reason in the terminal and under the digits.
void F5Rechazado(TfrmMainBascula& f, const QString& Motivo) {
    // The row count is taken before the key, so the helper works with a history that already has
    // captures.
    const int filas = f.lvHistorial->rowCount();
    int tecla = Qt::Key_F5;
    f.FormKeyDown(tecla, Qt::NoModifier);
    QCOMPARE(f.lvHistorial->rowCount(), filas);
    // The refusal has to be the last thing in the terminal; an older one further up does not
    // satisfy this.
    QVERIFY(
        f.memTerminal->toPlainText().endsWith(QStringLiteral("[CAPTURA] No capturado: ") + Motivo));
    QCOMPARE(f.lblAviso->text(), QStringLiteral("No capturado: ") + Motivo);
    // isHidden() tells whether the label itself was hidden. isVisible() would also depend on the
    // window being shown.
    QVERIFY(!f.lblAviso->isHidden());
}

// Right after (re)connecting, before the scale has sent anything: no reading anywhere,
// not even once the operator has zeroed, whose zero is no weight read.
void SinLecturaTodavia(TfrmMainBascula& f, quint16 Api) {
    // The zero is pressed first on purpose: it must not turn "no reading" into a weight of 0 on
    // the screen or in the API.
    int cero = Qt::Key_F2;
    f.FormKeyDown(cero, Qt::NoModifier);
    QCOMPARE(f.lblPesoDigital->text(), QStringLiteral("---"));
    QCOMPARE(f.lblBruto->text(), QStringLiteral("BRUTO: --- kg"));
    QCOMPARE(f.lblStatusEstabilidad->text(), QStringLiteral("---"));
    QVERIFY(ColorDe(f.lblPesoDigital) != QColor::fromRgb(0x80DE4A));
    const QJsonObject peso = Pedir("GET", Api, "/api/peso").Json;
    QCOMPARE(peso["conexion"].toString(), QStringLiteral("conectado"));
    // Null and not 0, so that a client of the API can tell a missing weight from an empty scale.
    for (const char* clave : {"neto", "bruto", "tara", "hora", "edad_ms"})
        QVERIFY2(peso[QLatin1String(clave)].isNull(), clave);
    QCOMPARE(peso["estable"].toBool(), false);
    QCOMPARE(peso["estado"].toString(), QStringLiteral("normal"));
    QCOMPARE(peso["trama"].toString(), QString());
    F5Rechazado(f, QString::fromUtf8("aún no se ha recibido ningún peso."));
}

} // namespace

class TstEstacion : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        // Runs before each test, so an error that reaches the application's handler fails the test
        // instead of passing unnoticed. QFAIL returns from the lambda alone; the test goes on,
        // already marked as failed.
        AplicacionDePrueba()->OnExcepcion = [](const QString& t) { QFAIL(qPrintable(t)); };
    }

    void laPerdidaSeDiceUnaVezYSinReconectarNadieLaReabre() {
        TExtremo primera;
        TNombreDispositivo nombre;
        // The station is given a name that points to the pty, not the path of the pty. A second
        // pty can then take the same name, as a scale does when it is plugged in again.
        QVERIFY(nombre.Apuntar(primera.SlavePath()));
        TEntorno e;
        e.Puertos = {nombre.Ruta().toStdU16String()};
        const quint16 api = PuertoLibre();
        Estacion(e, api, true, false, 0);
        auto f = e.Crear();
        // Polling at 100 ms keeps writing to the line, which makes it likely that a loss is met
        // several times; the message must still appear once.
        f->chkPolling->setChecked(true);
        f->edtPollingInterval->setText(QStringLiteral("100"));
        f->btnConectarClick();
        QVERIFY(f->FSerial->Connected());
        Escribir(primera, "ST,GS,+  12.345kg\r\n");
        QVERIFY(EsperarQue([&] { return f->lblPesoDigital->text() == QStringLiteral("12.345"); }));

        primera.Desaparecer();
        const QString perdida = QString::fromUtf8("CONEXIÓN PERDIDA (") + nombre.Ruta() + u')';
        QVERIFY(EsperarQue([&] { return f->lblEstadoConexion->text() == perdida; }));
        // About three more polling periods, time enough for a repeated message to show up before
        // the lines are counted.
        QTest::qWait(300);
        QCOMPARE(LineasCon(f->memTerminal, QString::fromUtf8("[ERROR] Se perdió la conexión con ") +
                                               nombre.Ruta() + u'.'),
                 1);
        QVERIFY(!f->FSerial->Connected());
        QVERIFY(!f->tmrPolling->isActive());
        // Nobody will open it again by itself: the button is the operator's.
        QCOMPARE(f->btnConectar->text(), QStringLiteral("CONECTAR"));
        QVERIFY(f->cbPuertos->isEnabled());
        // The last weight stays in sight, dimmed, and is served as lost.
        QCOMPARE(f->lblPesoDigital->text(), QStringLiteral("12.345"));
        QCOMPARE(ColorDe(f->lblPesoDigital), kAtenuado);
        QCOMPARE(f->lblStatusEstabilidad->text(), QStringLiteral("---"));
        const QJsonObject peso = Pedir("GET", api, "/api/peso").Json;
        QCOMPARE(peso["conexion"].toString(), QStringLiteral("perdida"));
        QCOMPARE(peso["conectado"].toBool(), false);
        QCOMPARE(peso["neto"].toDouble(), 12.345);
        // No dialog may open: at an unattended station nobody is there to close it.
        QVERIFY(e.Dialogos->Cajas.empty());
        // The dimmed weight is no current reading: F5 captures nothing.
        F5Rechazado(*f, QString::fromUtf8("se perdió la conexión con la báscula."));

        TExtremo segunda;
        QVERIFY(nombre.Apuntar(segunda.SlavePath()));
        // The device is back under its name for three seconds and the port must stay closed, since
        // reconnecting is switched off.
        QTest::qWait(3000);
        QVERIFY(!f->FSerial->Connected());
        QCOMPARE(f->lblEstadoConexion->text(), perdida);

        // The operator connects again: nothing of the last connection is shown or
        // served until the scale is read.
        f->btnConectarClick();
        QVERIFY(f->FSerial->Connected());
        SinLecturaTodavia(*f, api);
        Escribir(segunda, "ST,GS,+   7.500kg\r\n");
        QVERIFY(EsperarQue([&] { return f->lblPesoDigital->text() == QStringLiteral("7.500"); }));
        QVERIFY(ColorDe(f->lblPesoDigital) != kAtenuado);
        QCOMPARE(Pedir("GET", api, "/api/peso").Json["conexion"].toString(),
                 QStringLiteral("conectado"));
    }

    // Unplugged and plugged back twice, polling on: read again without a click.
    void reconectaSolaYReanudaElSondeo() {
        TNombreDispositivo nombre;
        // Held by pointer because each round ends one line and replaces it with a new one under
        // the same name.
        auto linea = std::make_unique<TExtremo>();
        QVERIFY(nombre.Apuntar(linea->SlavePath()));
        TEntorno e;
        e.Puertos = {nombre.Ruta().toStdU16String()};
        const quint16 api = PuertoLibre();
        Estacion(e, api, false, true, 0);
        auto f = e.Crear();
        f->chkPolling->setChecked(true);
        f->edtPollingInterval->setText(QStringLiteral("100"));
        f->btnConectarClick();
        QVERIFY(f->FSerial->Connected());
        const QString perdida = QString::fromUtf8("CONEXIÓN PERDIDA (") + nombre.Ruta() + u')';
        const QString conectado = QStringLiteral("CONECTADO (") + nombre.Ruta() + u')';
        const QString reconectado = QStringLiteral("[INFO] Reconectado a ") + nombre.Ruta() + u'.';

        // The second round shows that a recovery leaves the station able to notice and repair
        // another loss, and not just the first.
        for (int vuelta = 1; vuelta <= 2; ++vuelta) {
            Escribir(*linea, "ST,GS,+  12.345kg\r\n");
            QVERIFY(EsperarQue([&] { return f->lblPesoDigital->text() == "12.345"; }));
            linea->Desaparecer();
            // The name is removed too, so the attempts made meanwhile find no device at all, not a
            // dead one.
            QVERIFY(nombre.Quitar());
            QVERIFY(EsperarQue([&] { return f->lblEstadoConexion->text() == perdida; }));
            // Still the station's port, being tried again.
            QCOMPARE(f->btnConectar->text(), QStringLiteral("DESCONECTAR"));
            QVERIFY(!f->cbPuertos->isEnabled());
            QCOMPARE(Pedir("GET", api, "/api/peso").Json["conexion"].toString(),
                     QStringLiteral("perdida"));
            // Away for longer than the first tries.
            QTest::qWait(2500 * vuelta);
            QVERIFY(!f->FSerial->Connected());

            linea = std::make_unique<TExtremo>();
            QElapsedTimer vuelto;
            // Started before the name exists again, so the time reported covers the whole wait
            // from the return of the device.
            vuelto.start();
            QVERIFY(nombre.Apuntar(linea->SlavePath()));
            QVERIFY(EsperarQue([&] { return f->FSerial->Connected(); }, 15000));
            qInfo("round %d: read again %lld ms after the device came back", vuelta,
                  vuelto.elapsed());
            QCOMPARE(f->lblEstadoConexion->text(), conectado);
            QCOMPARE(f->btnConectar->text(), QStringLiteral("DESCONECTAR"));
            // The terminal keeps the lines of earlier rounds, so the total must equal the round
            // number: one message per recovery.
            QCOMPARE(LineasCon(f->memTerminal, reconectado), vuelta);
            SinLecturaTodavia(*f, api);
            // Polling goes on, on the new line (the zero's Z already read).
            QVERIFY(f->tmrPolling->isActive());
            QTest::qWait(20);
            // Throws away what has been written so far, including the Z sent by the zero in
            // SinLecturaTodavia. Whatever arrives after this can only come from polling.
            linea->Vaciar();
            QVERIFY(EsperarQue([&] { return linea->Vaciar() > 0; }));
            Escribir(*linea, "ST,GS,+   7.500kg\r\n");
            QVERIFY(EsperarQue([&] { return f->lblPesoDigital->text() == "7.500"; }));
            QVERIFY(ColorDe(f->lblPesoDigital) != kAtenuado);
            QCOMPARE(Pedir("GET", api, "/api/peso").Json["conexion"].toString(),
                     QStringLiteral("conectado"));
        }
        QVERIFY(e.Dialogos->Cajas.empty());
    }

    void desconectarDetieneLaReconexion() {
        TExtremo primera;
        TNombreDispositivo nombre;
        QVERIFY(nombre.Apuntar(primera.SlavePath()));
        TEntorno e;
        e.Puertos = {nombre.Ruta().toStdU16String()};
        Estacion(e, PuertoLibre(), true, true, 0);
        auto f = e.Crear();
        f->btnConectarClick();
        QVERIFY(f->FSerial->Connected());
        primera.Desaparecer();
        // Waits until the retries are under way, so that the click interrupts a reconnection and
        // not an open port.
        QVERIFY(EsperarQue([&] { return f->FVigia->Reconectando(); }));

        QTest::mouseClick(f->btnConectar, Qt::LeftButton);
        QCOMPARE(f->lblEstadoConexion->text(), QStringLiteral("DESCONECTADO"));
        QCOMPARE(f->btnConectar->text(), QStringLiteral("CONECTAR"));
        QVERIFY(f->cbPuertos->isEnabled());
        // The text before the bracket is left out of the comparison; what matters is that this is
        // the last line of the terminal.
        QVERIFY(f->memTerminal->document()->lastBlock().text().endsWith(
            QStringLiteral("] Desconectado de ") + nombre.Ruta() + u'.'));

        TExtremo segunda;
        // The device returns after the operator's click. With the automatic reconnection still set
        // in the options, three seconds without a connection show that the click ended it.
        QVERIFY(nombre.Apuntar(segunda.SlavePath()));
        QTest::qWait(3000);
        QVERIFY(!f->FSerial->Connected());
        QCOMPARE(f->lblEstadoConexion->text(), QStringLiteral("DESCONECTADO"));
    }

    void sinDatosEnPantallaYEnElApi() {
        TExtremo linea;
        TEntorno e;
        e.Puertos = {linea.SlavePath().toStdU16String()};
        const quint16 api = PuertoLibre();
        // Both link options are off and the limit is one second, so the change of state can come
        // from silence alone.
        Estacion(e, api, false, false, 1);
        auto f = e.Crear();
        f->btnConectarClick();
        QVERIFY(f->FSerial->Connected());
        Escribir(linea, "ST,GS,+  12.345kg\r\n");
        QVERIFY(EsperarQue([&] { return f->lblPesoDigital->text() == "12.345"; }));
        QJsonObject peso = Pedir("GET", api, "/api/peso").Json;
        QCOMPARE(peso["conexion"].toString(), QStringLiteral("conectado"));
        QVERIFY(peso["edad_ms"].toInteger() < 1000);

        const QString sinDatos = QStringLiteral("SIN DATOS (") + linea.SlavePath() + u')';
        // The limit is 1 s; the longer wait allows for the time the check takes to run.
        QVERIFY(EsperarQue([&] { return f->lblEstadoConexion->text() == sinDatos; }, 4000));
        QCOMPARE(ColorDe(f->lblPesoDigital), kAtenuado);
        QVERIFY(f->FSerial->Connected());
        peso = Pedir("GET", api, "/api/peso").Json;
        QCOMPARE(peso["conexion"].toString(), QStringLiteral("sin_datos"));
        // Silence is not a loss: the port stays open, so "conectado" is true while "conexion"
        // already says that no data come.
        QCOMPARE(peso["conectado"].toBool(), true);
        QVERIFY(peso["edad_ms"].toInteger() >= 1000);
        // The old weight is not captured as if it were current.
        const TRespuesta orden = [&] {
            static QNetworkAccessManager red;
            QNetworkRequest r(QUrl(QStringLiteral("http://127.0.0.1:%1/api/capturar").arg(api)));
            r.setRawHeader("Authorization", "Bearer " + kToken.toUtf8());
            QNetworkReply* reply = red.post(r, QByteArray());
            EsperarQue([&] { return reply->isFinished(); }, 5000);
            TRespuesta res{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), {}, {}};
            reply->deleteLater();
            return res;
        }();
        // The order through the API and the F5 key must both be refused, and neither may leave a
        // row in the history.
        QCOMPARE(orden.Estado, 409);
        F5Rechazado(*f, QString::fromUtf8("la báscula no envía datos."));
        QCOMPARE(f->lvHistorial->rowCount(), 0);

        // One frame is enough to come back: state, colour and age recover without reconnecting.
        Escribir(linea, "ST,GS,+  12.345kg\r\n");
        QVERIFY(EsperarQue([&] {
            return f->lblEstadoConexion->text() ==
                   QStringLiteral("CONECTADO (") + linea.SlavePath() + u')';
        }));
        QVERIFY(EsperarQue([&] { return ColorDe(f->lblPesoDigital) != kAtenuado; }));
        peso = Pedir("GET", api, "/api/peso").Json;
        QCOMPARE(peso["conexion"].toString(), QStringLiteral("conectado"));
        QVERIFY(peso["edad_ms"].toInteger() < 1000);
    }

    // A port that takes seconds to open (a Bluetooth link being made) is opened
    // while the window goes on answering.
    void unaAperturaLentaNoDetieneLaVentana() {
        auto os = std::make_shared<TFakeSerialOs>();
        TEntorno e;
        e.Puertos = {u"COM7"};
        Estacion(e, PuertoLibre(), false, true, 0);
        TfrmOpciones o = e.Opciones();
        // The window's ports share one simulated system, so the loss, the return and the delay set
        // below act on whichever port it has at that moment.
        o.CrearPuerto = [os] { return std::make_unique<TSerialPort>(os); };
        auto f = std::make_unique<TfrmMainBascula>(o);
        f->btnConectarClick();
        QVERIFY(f->FSerial->Connected());
        os->Vanish();
        QVERIFY(EsperarQue([&] { return f->FVigia->Reconectando(); }));
        os->Return();
        // Set after the first connection, which therefore opens without delay; only the reopening
        // is slow.
        os->OpenDelayMs = 1500;

        // The largest gap between two ticks of a 20 ms timer while it reopens.
        QElapsedTimer reloj;
        reloj.start();
        qint64 ultimo = 0, hueco = 0;
        QTimer tic;
        QObject::connect(&tic, &QTimer::timeout, [&] {
            // The gap closes at the next tick: if the window stops for 1500 ms, the tick that
            // follows records about that figure, against some 20 ms in normal running.
            hueco = std::max(hueco, reloj.elapsed() - ultimo);
            ultimo = reloj.elapsed();
        });
        tic.start(20);
        QVERIFY(EsperarQue([&] { return f->FSerial->Connected(); }, 10000));
        qInfo("longest pause of the window while a 1.5 s open ran: %lld ms", hueco);
        // An opening made on the window's own thread would block the timer for the full 1500 ms
        // and exceed this limit.
        QVERIFY2(hueco < 1000, qPrintable(QString::number(hueco)));
        // Confirms that the slow opening did take place; without it a quick one would pass the
        // check above for the wrong reason.
        QVERIFY(reloj.elapsed() >= 1500);
        QVERIFY(e.Dialogos->Cajas.empty());
        f.reset();
    }

    // Starting with the computer, minimised, and a close that keeps it in the tray.
    void enLaBandejaYConElSistema() {
        QTemporaryDir xdg;
        const QByteArray antes = qgetenv("XDG_CONFIG_HOME");
        // The start entry is then written under the temporary folder and the desktop settings of
        // whoever runs the test are left alone. It must be set before the entry or a window is
        // created.
        qputenv("XDG_CONFIG_HOME", xdg.path().toUtf8());
        // Done in a destructor because a failing check returns early. Declared before the windows,
        // it runs after they have been destroyed.
        struct TRestaurar {
            QByteArray V;
            ~TRestaurar() { qputenv("XDG_CONFIG_HOME", V); }
        } restaurar{antes};
        const TArranqueSistema entrada(QCoreApplication::applicationFilePath());

        TEntorno e;
        e.EscribirIni("[Integracion]\nIniciarConSistema=1\nIniciarMinimizado=1\n"
                      "MinimizarBandeja=1\n");
        auto f = e.Crear();
        // Creating the window with the setting on is enough to register the start entry; nothing
        // is saved or clicked.
        QVERIFY(entrada.Activo());
        QVERIFY(f->FBandeja->Activa());
        // The offscreen desktop has no tray: the task bar keeps it, minimised.
        QVERIFY(!TBandeja::Disponible());
        f->MostrarAlIniciar();
        QVERIFY(f->isMinimized());

        // The frame goes straight to the parser without a port, which is why the tray text shows a
        // weight and, next to it, the disconnected state.
        f->FParser->FeedData(u"ST,GS,+  12.345kg\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(f->FBandeja->Consejo().contains(QStringLiteral("12.345 kg")),
                                 3000);
        QVERIFY(f->FBandeja->Consejo().contains(QStringLiteral("DESCONECTADO")));

        // Closing keeps it running out of sight; Salir ends it.
        f->MostrarDesdeBandeja();
        QVERIFY(f->isVisible());
        // close() returns false because the window refuses to end, yet it is hidden all the same.
        QVERIFY(!f->close());
        QVERIFY(!f->isVisible());
        // Without this the program would end on hiding its last window, and the tray would have
        // nothing to bring back.
        QVERIFY(!QApplication::quitOnLastWindowClosed());
        f->Salir();
        QVERIFY(!f->isVisible());
        QCOMPARE(ValorIni(e.LeerIni(), "IniciarConSistema"), QStringLiteral("1"));

        // Unticked and saved: the entry goes.
        auto g = e.Crear();
        g->FPaginaIntegracion->chkIniciarConSistema->setChecked(false);
        g->FPaginaIntegracion->chkMinimizarBandeja->setChecked(false);
        // Unticking alone is not what is tested: the entry and the closing behaviour are checked
        // once the settings are saved.
        g->btnGuardarAjustesClick();
        QVERIFY(!entrada.Activo());
        QVERIFY(QApplication::quitOnLastWindowClosed());
        // With the tray option off, the close is accepted, the opposite of the result obtained
        // above with the first window.
        QVERIFY(g->close());
    }
};

PESALINK_APP_TEST_MAIN(TstEstacion)
#include "tst_estacion.moc"
