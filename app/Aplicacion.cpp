#include "Aplicacion.h"

#include <QMessageBox>
#include <QThreadPool>
#include <exception>

#include "Synchronize.h"

TAplicacion::TAplicacion(int& argc, char** argv) : QApplication(argc, argv) {
    // Standard buttons ("Sí", "No") and the save dialog speak Spanish whatever the
    // system's language, like the rest of the window.
    FTraduccionCargada =
        FTraduccionQt.load(QStringLiteral("qtbase_es"), QStringLiteral(":/traducciones")) &&
        installTranslator(&FTraduccionQt);
    // A worker waiting in Synchronize is served the next time Qt runs events,
    // also inside processEvents() of the diagnostics' waits.
    SetWakeMainThread([] {
        QMetaObject::invokeMethod(qApp, [] { CheckSynchronize(); }, Qt::QueuedConnection);
    });
    // Qt splits the fill of any tall area (a scroll bar, a memo's background) among
    // the global pool's threads, one per core: for a window this size that is
    // several thread wake-ups per repaint to save microseconds. Nothing of ours runs
    // in that pool, so one thread does it.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

TAplicacion::~TAplicacion() { SetWakeMainThread({}); }

QString TAplicacion::Titulo() {
    return QString::fromUtf8("Comunicación Pesalink RS232");
}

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
        QMessageBox::critical(nullptr, Titulo(), texto);
    return true;
}
