// The operating system's side of the keyboard output: keystrokes into the window
// that has the focus, and one hot key taken for the whole session. One backend per
// platform, chosen by the build: SendInput and RegisterHotKey on Windows, XTEST and
// a key grab on the root window under X11.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class TSalidaTeclado {
  public:
    TSalidaTeclado();
    ~TSalidaTeclado();
    TSalidaTeclado(const TSalidaTeclado&) = delete;
    TSalidaTeclado& operator=(const TSalidaTeclado&) = delete;

    // "" when keystrokes can be sent in this session, else why not, in words.
    QString NoDisponible() const;

    // Takes the hot key ("F1".."F12") for the session, letting go of one taken
    // before. False with the reason when it cannot be had (another program holds it).
    bool TomarTecla(const QString& Tecla, QString& Error);
    void SoltarTecla();
    // The hot key was pressed, whichever window had the focus. Raised from the
    // event loop; a key held down raises it once.
    std::function<void()> OnTecla;

    // The window that receives keystrokes now.
    struct TDestino {
        bool Hay = false;    // false: no window has the focus
        quintptr Id = 0;     // the same window keeps the same Id
        QString Titulo;      // its title bar's text
        bool Propia = false; // a window of this program
        quintptr Foco = 0;   // what Foco() said then
    };
    TDestino Destino() const;
    // The focus alone, cheap to ask between keystrokes: it changes when the focus moves.
    quintptr Foco() const;

    // One keystroke into the focused window: '\n' is Enter, '\t' Tab, any other
    // character is typed as itself. False when it could not be sent.
    bool Pulsar(QChar Caracter);
    // After the last keystroke of a typing: everything sent has reached the system.
    void Enviado();

  private:
    struct TImpl;
    std::unique_ptr<TImpl> F;
};
