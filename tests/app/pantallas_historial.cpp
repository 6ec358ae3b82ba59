// Writes pictures of the terminal page with simulator lines and of the history
// page with a few captures, for the documentation. Usage: app_pantallas_historial DIR
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>

#include "Controles.h"
#include "frm_MainBascula.h"
#include "uBasculaParser.h"

namespace {

// Builds the main window on a temporary settings file and a fixed port list, drives its simulator
// by hand for forty ticks, and saves its second and third pages as PNG files in the folder given
// as argument. Dialogs never wait for an operator: a question is answered no and a save request
// gets no file. The exit code is 0 only if both pictures were written.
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
    // A platform chosen outside is kept. The variable must be set before QApplication is
    // constructed, which reads it then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setApplicationDisplayName(QString::fromUtf8("Comunicación Pesalink RS232"));
    const QString destino = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(destino);

    QTemporaryDir dir;
    TfrmOpciones o;
    o.ConfigFile = dir.filePath(QStringLiteral("bascula_config.ini")).toStdString();
    o.Dialogos = std::make_shared<TSinDialogos>();
    o.ListarPuertos = [](std::vector<String>& l) { l = {u"/dev/ttyUSB0 [ftdi_sio]"}; };
    o.ListarBluetooth = [](std::vector<String>& l) { l.clear(); };
    int paso = 0;
    // The draws run 0, 1, -1 and repeat, since paso is raised before the modulo; no random source
    // is involved.
    o.SorteoSimulador = [&paso] { return (++paso % 3) - 1; };
    TfrmMainBascula f(std::move(o));
    f.show();

    // Some seconds of simulated weighing, a tare and a capture now and then.
    f.chkSimulador->setChecked(true);
    // Stopped so that ticks come only from the loop below.
    f.tmrSimulador->stop();
    for (int tick = 1; tick <= 40; ++tick) {
        f.tmrSimuladorTimer();
        if (tick == 12)
            f.btnTaraClick();
        // The tare is cleared before the capture of the same tick, so of the captures at 8, 16,
        // 24, 32 and 40 only the one at 16 falls between taring and clearing.
        if (tick == 24)
            f.btnBorrarTaraClick();
        if (tick % 8 == 0)
            f.btnCapturarClick();
    }
    f.pgcDiagnostico->SetActivePageIndex(1);
    QApplication::processEvents();
    bool ok = f.grab().save(destino + QStringLiteral("/terminal_simulador.png"));
    f.pgcDiagnostico->SetActivePageIndex(2);
    QApplication::processEvents();
    // The save stands before ok, so the second picture is written even when the first failed.
    ok = f.grab().save(destino + QStringLiteral("/historial_capturas.png")) && ok;
    return ok ? 0 : 1;
}
