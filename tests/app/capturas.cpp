// Draws the window on a real X server (Xvfb) and saves one PNG per page, to
// compare with the layout. Usage: pesalink_capturas <folder>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QScrollArea>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

#include "Aplicacion.h"
#include "Controles.h"
#include "PaginaIntegracion.h"
#include "frm_MainBascula.h"
#include "uBasculaParser.h"

namespace {

// Boxes never open here.
class TSinDialogos : public IDialogos {
  public:
    void Mensaje(const QString&) override {}
    bool Pregunta(const QString&) override { return false; }
    std::optional<QString> GuardarArchivo(const TDialogoGuardar&, const QString&) override {
        return std::nullopt;
    }
    void Error(const QString&) override {}
};

} // namespace

int main(int argc, char** argv) {
    TAplicacion app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QString carpeta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    QDir().mkpath(carpeta);

    // A settings file of its own, so the picture never depends on the machine's.
    QTemporaryDir dir;
    TfrmOpciones o;
    const QString ini = dir.filePath(QStringLiteral("bascula_config.ini"));
    o.ConfigFile = ini.toStdString();
    // The integration page as a station that uses it would show it.
    {
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly))
            return 4;
        f.write("[Integracion]\r\nAutoCapture=1\r\nAutoCaptureMin=50\r\n"
                "CaptureLogFolder=/srv/pesadas\r\nApiEnabled=1\r\nApiPort=8787\r\n"
                "ApiOrigins=https://erp.ejemplo.com\r\nMqttHost=broker.planta.local\r\n"
                "MqttTopic=pesalink/bascula-1\r\nTeclado=1\r\nTecladoDisparo=Tecla,Captura\r\n");
    }
    o.Dialogos = std::make_shared<TSinDialogos>();
    o.ListarPuertos = [](std::vector<String>& l) { l = {u"COM3 [Bluetooth SPP]", u"COM1"}; };
    o.ListarBluetooth = [](std::vector<String>& l) { l.clear(); };
    TfrmMainBascula f(o);
    f.show();
    if (!QTest::qWaitForWindowExposed(&f, 5000))
        return 2;
    // One stable reading, as a scale would send it.
    f.FParser->FeedData(u"ST,GS,+  12.450kg\r\n");

    const char* nombres[] = {"diagnostico", "terminal", "historial", "ajustes", "integracion"};
    for (int i = 0; i < 5; ++i) {
        f.pgcDiagnostico->SetActivePageIndex(i);
        QTest::qWait(200);
        const QString ruta = QDir(carpeta).filePath(
            QStringLiteral("pesalink-%1.png").arg(QString::fromLatin1(nombres[i])));
        if (!f.grab().save(ruta))
            return 3;
        qInfo("%s", qPrintable(ruta));
    }
    // The integration page scrolled down to its last group, the keyboard output's.
    f.pgcDiagnostico->SetActivePageIndex(4);
    f.FPaginaIntegracion->sbIntegracion->ensureWidgetVisible(f.FPaginaIntegracion->gbTeclado);
    QTest::qWait(200);
    const QString ruta = QDir(carpeta).filePath(QStringLiteral("pesalink-integracion-teclado.png"));
    if (!f.grab().save(ruta))
        return 3;
    qInfo("%s", qPrintable(ruta));
    return 0;
}
