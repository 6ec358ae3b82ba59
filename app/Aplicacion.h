// The application object: the receive thread's hand-over into Qt's event loop and
// the top-level error box for anything a handler throws.
#pragma once

#include <QApplication>
#include <functional>

class TAplicacion : public QApplication {
public:
    TAplicacion(int& argc, char** argv);
    ~TAplicacion() override;

    // Shows the text of an exception that escaped a handler; the program goes on.
    std::function<void(const QString&)> OnExcepcion;

    bool notify(QObject* receiver, QEvent* e) override;
};
