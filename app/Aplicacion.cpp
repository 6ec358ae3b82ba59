#include "Aplicacion.h"

#include <QMessageBox>
#include <exception>

#include "Synchronize.h"

TAplicacion::TAplicacion(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationDisplayName(QString::fromUtf8("Comunicación Pesalink RS232"));
    // A worker waiting in Synchronize is served the next time Qt runs events,
    // also inside processEvents() of the diagnostics' waits.
    SetWakeMainThread([] {
        QMetaObject::invokeMethod(qApp, [] { CheckSynchronize(); }, Qt::QueuedConnection);
    });
}

TAplicacion::~TAplicacion() { SetWakeMainThread({}); }

bool TAplicacion::notify(QObject* receiver, QEvent* e) {
    QString texto;
    try {
        return QApplication::notify(receiver, e);
    } catch (const std::exception& ex) {
        texto = QString::fromUtf8(ex.what());
    } catch (...) {
        texto = QStringLiteral("Error desconocido.");
    }
    if (OnExcepcion)
        OnExcepcion(texto);
    else
        QMessageBox::critical(nullptr, applicationDisplayName(), texto);
    return true;
}
