// Files of ours on a disk that stops taking them, and things planted where they
// go: the capture log on a full or read-only disk (what POST /api/capturar and F5
// say, what reaches the file and when), a station that starts on such a disk, and
// a FIFO or a link where the MQTT spool or the secrets go.
#include <QCheckBox>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include "ListaHistorial.h"
#include "PedirApi.h"
#include <QTcpServer>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AppTest.h"
#include "Integracion.h"
#include "PaginaIntegracion.h"
#include "faults_Montajes.h"
#include "uBasculaParser.h"
#include "uSerialComm.h"

namespace {

QByteArray Leer(const QString& Ruta) {
    QFile f(Ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Escribir(const QString& Ruta, const QByteArray& b) {
    QFile f(Ruta);
    return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
}

// The row numbers of a capture log, in the file's order.
QList<int> Numeros(const QByteArray& Texto) {
    QList<int> r;
    for (const QByteArray& l : Texto.split('\n'))
        if (const qsizetype p = l.indexOf(';'); p > 0 && l.left(p) != "\xEF\xBB\xBFNum")
            r << l.left(p).toInt();
    return r;
}

QList<int> Secuencia(int Desde, int Hasta) {
    QList<int> r;
    for (int i = Desde; i <= Hasta; ++i)
        r << i;
    return r;
}

int LineasCon(QPlainTextEdit* m, const QString& Texto) {
    return int(m->toPlainText().split(u'\n').filter(Texto).size());
}

// The immutable flag on a file (chattr +i), taken off again when it goes: even
// root cannot replace or change such a file.
class TInmutable {
  public:
    explicit TInmutable(const QString& Ruta) : FRuta(QFile::encodeName(Ruta)) {}
    ~TInmutable() {
        if (FPuesto)
            Cambiar(false);
    }
    bool Poner() { return FPuesto = Cambiar(true); }

  private:
    bool Cambiar(bool Si) {
        const int fd = ::open(FRuta.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = Si ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
    QByteArray FRuta;
    bool FPuesto = false;
};

const QString AvisoRegistro = QStringLiteral("no se pudo escribir el registro de capturas: ");

} // namespace

class FaultsDisco : public QObject {
    Q_OBJECT
  private slots:
    // A capture answered 200 is in the file at that moment; one the folder does not
    // take is answered 503 with the reason, stays in the history, is said once and
    // reaches the file, in order and numbered by it, once the folder takes it.
    void capturaSinSitioEnElRegistro_data() {
        QTest::addColumn<bool>("soloLectura");
        QTest::newRow("disco lleno") << false;
        QTest::newRow("carpeta de solo lectura") << true;
    }
    void capturaSinSitioEnElRegistro() {
        QFETCH(bool, soloLectura);
        if (!MotivoSinMontajes().isEmpty())
            QSKIP(qPrintable(MotivoSinMontajes()));
        TMontaje disco("256k");
        QVERIFY(disco.Montado());
        TPty pty;
        TEntorno e;
        e.Puertos = {pty.SlavePath().toStdU16String()};
        auto f = e.Crear();
        const quint16 puerto = PuertoLibre();
        TPaginaIntegracion& p = *f->FPaginaIntegracion;
        p.chkApi->setChecked(true);
        p.edtApiPuerto->setText(QString::number(puerto));
        p.edtCarpetaRegistro->setText(disco.Ruta(QString()));
        f->btnGuardarAjustesClick();
        const QString token = f->FIntegracion->Ajustes().ApiToken;
        f->btnConectarClick();
        QVERIFY(f->FSerial->Connected());
        pty.Escribir("ST,GS,+  12.450kg\r\n");
        QVERIFY(EsperarQue([&] { return f->lblPesoDigital->text() == "12.450"; }));
        const QString log = disco.Ruta(TRegistroCapturas::NombreArchivo(QDate::currentDate()));

        int hechas = 0, aceptadas = 0;
        if (soloLectura) {
            QVERIFY(disco.SoloLectura());
        } else {
            for (; hechas < 3; ++hechas)
                QCOMPARE(Pedir("POST", puerto, "/api/capturar", token).Estado, 200);
            aceptadas = hechas;
            QCOMPARE(Numeros(Leer(log)), Secuencia(1, 3));
            QVERIFY(disco.Llenar());
        }
        // The file's last page may still take a row or two: on until it takes none.
        QList<TRespuesta> rehusadas;
        while (rehusadas.size() < 3 && hechas < 200) {
            const TRespuesta r = Pedir("POST", puerto, "/api/capturar", token);
            ++hechas;
            if (r.Estado == 200) {
                QVERIFY(rehusadas.isEmpty()); // nothing is written past a row that waits
                ++aceptadas;
            } else {
                QCOMPARE(r.Estado, 503);
                rehusadas << r;
            }
            // What was answered 200 is on the disk now, and nothing else.
            QCOMPARE(Numeros(Leer(log)), Secuencia(1, aceptadas));
        }
        QCOMPARE(rehusadas.size(), 3);
        const QString motivo = rehusadas[0].Json.value("error").toString();
        QVERIFY2(motivo.startsWith(AvisoRegistro) && motivo.endsWith(u"; se reintentará"),
                 qPrintable(motivo));
        QCOMPARE(rehusadas[0].Json.value("capturada").toBool(), true);
        qInfo("refused: %s", qPrintable(motivo));
        // F5 as before, with the same notice in sight.
        f->btnCapturarClick();
        ++hechas;
        QCOMPARE(f->lvHistorial->rowCount(), hechas);
        QCOMPARE(LineasCon(f->memTerminal, "[REGISTRO] " + AvisoRegistro), 1);
        QVERIFY(!f->lblAviso->isHidden());
        QVERIFY2(f->lblAviso->toolTip().startsWith(AvisoRegistro),
                 qPrintable(f->lblAviso->toolTip()));
        QCOMPARE(Numeros(Leer(log)), Secuencia(1, aceptadas));
        QVERIFY(e.Dialogos->Textos("Error").isEmpty());

        // Room again: every capture reaches the file by itself, in order.
        QVERIFY(soloLectura ? disco.Escribible() : disco.Vaciar());
        QVERIFY(EsperarQue([&] { return Numeros(Leer(log)).size() == hechas; }, 10000));
        QCOMPARE(Numeros(Leer(log)), Secuencia(1, hechas));
        QVERIFY(f->lblAviso->isHidden());
        QCOMPARE(LineasCon(f->memTerminal, "[REGISTRO] Registro de capturas al día"), 1);
        QCOMPARE(Pedir("POST", puerto, "/api/capturar", token).Estado, 200);
        QCOMPARE(Numeros(Leer(log)), Secuencia(1, hechas + 1));
        // Each row keeps the history's values, the file's number aside.
        QVERIFY(Leer(log).endsWith(";12.450;0.000;12.450;kg;Estable\r\n"));
    }

    // The MQTT spool beside the settings on a disk that fills up, the broker away:
    // POST /api/capturar says 503 while the capture is held in memory only, the
    // notice is in sight, and once there is room the spool has every capture.
    void capturaSinSitioEnLaColaMqtt() {
        if (!MotivoSinMontajes().isEmpty())
            QSKIP(qPrintable(MotivoSinMontajes()));
        TMontaje disco("256k");
        QVERIFY(disco.Montado());
        TPty pty;
        const quint16 api = PuertoLibre();
        const QString ini = disco.Ruta(QStringLiteral("bascula_config.ini"));
        QVERIFY(Escribir(
            ini, "[Comunicacion]\r\nPort=" + pty.SlavePath().toUtf8() +
                     "\r\n[Integracion]\r\nApiEnabled=1\r\nApiPort=" + QByteArray::number(api) +
                     "\r\nApiToken=t0k3n-de-prueba-0123456789\r\nMqttEnabled=1\r\n"
                     "MqttHost=127.0.0.1\r\nMqttPort=1\r\n"));
        TEntorno e;
        e.Puertos = {pty.SlavePath().toStdU16String()};
        TfrmOpciones o = e.Opciones();
        o.ConfigFile = ini.toStdString();
        TfrmMainBascula f(o);
        const QString token = f.FIntegracion->Ajustes().ApiToken;
        QVERIFY(!token.isEmpty());
        f.btnConectarClick();
        QVERIFY(f.FSerial->Connected());
        pty.Escribir("ST,GS,+  12.450kg\r\n");
        QVERIFY(EsperarQue([&] { return f.lblPesoDigital->text() == "12.450"; }));
        const QString cola = disco.Ruta(QStringLiteral("bascula_config_mqtt_pendientes.jsonl"));
        const auto enCola = [&] { return int(Leer(cola).count('\n')); };

        QCOMPARE(Pedir("POST", api, "/api/capturar", token).Estado, 200);
        QCOMPARE(enCola(), 1);
        QVERIFY(disco.Llenar());
        int hechas = 1, aceptadas = 1;
        TRespuesta rehusada;
        while (rehusada.Estado == 0 && hechas < 200) {
            const TRespuesta r = Pedir("POST", api, "/api/capturar", token);
            ++hechas;
            if (r.Estado == 200)
                ++aceptadas;
            else
                rehusada = r;
            QCOMPARE(enCola(), aceptadas);
        }
        QCOMPARE(rehusada.Estado, 503);
        const QString motivo = rehusada.Json.value("error").toString();
        QVERIFY2(motivo.contains(u"cola de capturas") && motivo.endsWith(u"; se reintentará"),
                 qPrintable(motivo));
        QCOMPARE(f.lvHistorial->rowCount(), hechas);
        QVERIFY2(f.lblAviso->toolTip().startsWith(
                     u"MQTT: 1 captura solo en memoria. No se puede escribir la cola"),
                 qPrintable(f.lblAviso->toolTip()));

        QVERIFY(disco.Vaciar());
        QVERIFY(EsperarQue([&] { return enCola() == hechas; }, 10000));
        QVERIFY(f.lblAviso->isHidden());
    }

    // A station whose folder takes nothing still starts unattended: the port opens,
    // the API answers and MQTT starts; the terminal and the line under the digits
    // say why the settings were not saved, and a box says it once the window is
    // shown, not before.
    void estacionQueNoPuedeGuardar_data() {
        QTest::addColumn<QString>("estorbo");
        QTest::newRow("disco lleno") << "lleno";
        QTest::newRow("carpeta de solo lectura") << "solo lectura";
        QTest::newRow("archivo inmutable") << "inmutable";
    }
    void estacionQueNoPuedeGuardar() {
        QFETCH(QString, estorbo);
        std::optional<TMontaje> disco;
        QTemporaryDir carpeta;
        if (estorbo != "inmutable") {
            if (!MotivoSinMontajes().isEmpty())
                QSKIP(qPrintable(MotivoSinMontajes()));
            disco.emplace("256k");
            QVERIFY(disco->Montado());
        }
        TPty pty;
        const quint16 api = PuertoLibre();
        const QString ini = disco ? disco->Ruta(QStringLiteral("bascula_config.ini"))
                                  : carpeta.filePath(QStringLiteral("bascula_config.ini"));
        const QByteArray ajustes = "[Comunicacion]\r\nPort=" + pty.SlavePath().toUtf8() +
                                   "\r\nAutoConnect=1\r\n[Integracion]\r\nApiEnabled=1\r\n"
                                   "ApiPort=" +
                                   QByteArray::number(api) +
                                   "\r\nMqttEnabled=1\r\nMqttHost=127.0.0.1\r\nMqttPort=1\r\n";
        QVERIFY(Escribir(ini, ajustes));
        TInmutable inmutable(ini);
        if (estorbo == "inmutable" && !inmutable.Poner())
            QSKIP("this file system or user cannot make a file immutable");
        if (estorbo == "lleno")
            QVERIFY(disco->Llenar());
        if (estorbo == "solo lectura")
            QVERIFY(disco->SoloLectura());

        TEntorno e;
        e.Puertos = {pty.SlavePath().toStdU16String()};
        TfrmOpciones o = e.Opciones();
        o.ConfigFile = ini.toStdString();
        TfrmMainBascula f(o);
        // Nothing waits for a click before the window is shown.
        QVERIFY(e.Dialogos->Cajas.empty());
        QVERIFY(f.FSerial->Connected());
        QVERIFY(f.FIntegracion->EstadoMqtt() != QStringLiteral("Desactivado"));
        const QString error = QStringLiteral("No se pudo escribir el archivo de configuración");
        QVERIFY(LineasCon(f.memTerminal, "[ERROR] " + error) >= 1);
        QVERIFY2(f.lblAviso->toolTip().startsWith(error), qPrintable(f.lblAviso->toolTip()));
        QCOMPARE(Pedir("GET", api, "/api/peso").Estado, 200);
        pty.Escribir("ST,GS,+   3.250kg\r\n");
        QVERIFY(EsperarQue([&] { return f.lblPesoDigital->text() == "3.250"; }));
        QVERIFY(e.Dialogos->Cajas.empty());

        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(EsperarQue([&] { return !e.Dialogos->Cajas.empty(); }));
        QCOMPARE(e.Dialogos->Textos("Error").size(), 1);
        QVERIFY2(e.Dialogos->Textos("Error")[0].contains(ini),
                 qPrintable(e.Dialogos->Textos("Error")[0]));
        QVERIFY(f.FSerial->Connected());
        QCOMPARE(Leer(ini), ajustes);
        // Showing it again says nothing new.
        f.hide();
        f.show();
        QTest::qWait(50);
        QCOMPARE(e.Dialogos->Cajas.size(), 1u);
    }

    // Planted where our files go: the window starts (a FIFO is never waited on),
    // says why, keeps the capture in memory and never writes through a link.
    void plantadoDondeVanNuestrosArchivos_data() {
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("fifo en la cola MQTT") << "_mqtt_pendientes.jsonl"
                                              << "fifo"
                                              << "FIFO";
        QTest::newRow("enlace en la cola MQTT") << "_mqtt_pendientes.jsonl"
                                                << "enlace"
                                                << "enlace";
        QTest::newRow("carpeta en la cola MQTT") << "_mqtt_pendientes.jsonl"
                                                 << "carpeta"
                                                 << "carpeta";
        QTest::newRow("fifo en los secretos") << ".secretos"
                                              << "fifo"
                                              << "no es un archivo normal";
    }
    void plantadoDondeVanNuestrosArchivos() {
        QFETCH(QString, archivo);
        QFETCH(QString, tipo);
        QFETCH(QString, motivo);
        TEntorno e;
        e.EscribirIni("[Integracion]\r\nMqttEnabled=1\r\nMqttHost=127.0.0.1\r\nMqttPort=1\r\n"
                      "MqttPassword=archivo\r\n");
        const QString ruta = e.Dir.filePath(QStringLiteral("bascula_config") + archivo);
        const QString victima = e.Dir.filePath(QStringLiteral("ajeno.txt"));
        QVERIFY(Escribir(victima, "intacto\n"));
        if (tipo == "fifo")
            QVERIFY(::mkfifo(QFile::encodeName(ruta).constData(), 0600) == 0);
        else if (tipo == "enlace")
            QVERIFY(QFile::link(victima, ruta));
        else
            QVERIFY(QDir().mkdir(ruta));

        auto f = e.Crear();
        f->FParser->FeedData(u"ST,GS,+  12.345kg\r\n");
        f->btnCapturarClick();
        QCOMPARE(f->lvHistorial->rowCount(), 1);
        const QString terminal = f->memTerminal->toPlainText();
        QVERIFY2(terminal.contains(motivo), qPrintable(terminal));
        QCOMPARE(Leer(victima), QByteArray("intacto\n"));
        QFileInfo queda(ruta);
        QVERIFY(tipo == "enlace" ? queda.isSymLink() : tipo == "carpeta" ? queda.isDir() : true);
        if (archivo.endsWith(u".jsonl")) {
            QVERIFY2(f->lblAviso->toolTip().contains(motivo), qPrintable(f->lblAviso->toolTip()));
        } else {
            // The secret behind the marker cannot be had: none is used.
            QCOMPARE(f->FIntegracion->Ajustes().MqttPassword, QString());
        }
    }
};

int main(int argc, char** argv) {
    // Before any thread exists: a user namespace cannot be entered later.
    PrepararMontajes();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TAplicacion app(argc, argv);
    AplicacionDePrueba() = &app;
    PrepararEntorno();
    FaultsDisco tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "faults_disco.moc"
