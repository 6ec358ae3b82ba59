// Pesalink: one window that reads a weighing scale over a serial line.
#include <QDir>
#include <QStandardPaths>
#include <QStyleFactory>

#include "Aplicacion.h"
#include "frm_MainBascula.h"

int main(int argc, char** argv) {
#ifndef Q_OS_WIN
    // Under X the window's repaints are small: a few labels with every reading. Sent
    // through shared memory, each waits for the server to be done with the last one
    // (a round trip, a wake-up for two threads), which costs more than sending the
    // few pixels in the request. Who sets the variable decides; what the program
    // starts (a folder opened, a browser) gets the environment it was given.
    const bool sinMemoriaCompartida = !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (sinMemoriaCompartida)
        qputenv("QT_XCB_NO_MITSHM", "1");
#endif
    TAplicacion app(argc, argv);
#ifndef Q_OS_WIN
    if (sinMemoriaCompartida)
        qunsetenv("QT_XCB_NO_MITSHM");
#endif
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    auto dialogos = std::make_shared<TDialogosQt>();
    app.OnExcepcion = [dialogos](const QString& texto) { dialogos->Error(texto); };

    TfrmOpciones opciones;
    opciones.Dialogos = dialogos;
#ifdef PESALINK_SETTINGS_IN_HOME
    // Installed by a package, the program's folder is not the user's to write: the
    // settings file lives in the user's configuration folder instead.
    const QString carpeta =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/pesalink");
    QDir().mkpath(carpeta);
    opciones.ConfigFile = (carpeta + QStringLiteral("/bascula_config.ini")).toStdU16String();
#endif
    TfrmMainBascula frmMainBascula(std::move(opciones));
    frmMainBascula.MostrarAlIniciar();
    return app.exec();
}
