// The application object: the receive thread's hand-over into Qt's event loop,
// Qt's own texts in Spanish and the top-level error box for anything a handler throws.
#pragma once

#include <QApplication>
#include <QTranslator>
#include <functional>

class TAplicacion : public QApplication {
public:
    TAplicacion(int& argc, char** argv);
    ~TAplicacion() override;

    // The caption of every message box. Not Qt's display name: the window
    // system would append that to the main window's title.
    static QString Titulo();

    // True once Qt's Spanish catalogue (compiled into the program) is in use.
    bool TraduccionCargada() const { return FTraduccionCargada; }

    // Shows the text of an exception that escaped a handler; the program goes on.
    std::function<void(const QString&)> OnExcepcion;

    bool notify(QObject* receiver, QEvent* e) override;

  private:
    QTranslator FTraduccionQt;
    bool FTraduccionCargada = false;
};
