// X11: keystrokes through the XTEST extension with the keyboard map's own key
// codes (a spare key code is mapped for a character the map lacks), the hot key
// grabbed on the root window. A connection of its own, watched from the event
// loop, so it works whatever Qt's platform is (offscreen included).
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <map>
#include <unistd.h>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "SalidaTeclado.h"

namespace {

// Xlib reports a refused request (a key another client has grabbed) to one handler
// per process, after the fact; the handler is put in place only around the
// synchronous calls that need it, and this tells them what it saw.
int gErrorX = 0;
int AnotarError(Display*, XErrorEvent* e) {
    gErrorX = e->error_code;
    return 0;
}

class TErroresX {
  public:
    explicit TErroresX(Display* D) : FD(D) {
        XSync(FD, False);
        gErrorX = 0;
        FAnterior = XSetErrorHandler(AnotarError);
    }
    ~TErroresX() { XSetErrorHandler(FAnterior); }
    int Sincronizar() {
        XSync(FD, False);
        return gErrorX;
    }

  private:
    Display* FD;
    int (*FAnterior)(Display*, XErrorEvent*);
};

// Lock and Num Lock change nothing for the hot key: grabbed with each of them.
constexpr unsigned kCandados[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

KeySym SimboloDe(QChar c) {
    if (c == u'\n')
        return XK_Return;
    if (c == u'\t')
        return XK_Tab;
    const char16_t u = c.unicode();
    // Latin-1 keysyms are the code points; the rest have the Unicode range.
    return u < 0x100 ? KeySym(u) : KeySym(0x01000000 | u);
}

} // namespace

struct TSalidaTeclado::TImpl {
    TSalidaTeclado* Duenio = nullptr;
    Display* D = nullptr;
    QString Motivo;
    QSocketNotifier* Aviso = nullptr;
    KeyCode Grabada = 0;
    bool Abajo = false; // the hot key is held; its repeats are presses alone
    // Characters given a spare key code, until the connection closes.
    std::map<KeySym, KeyCode> Prestadas;
    std::vector<KeyCode> Libres;

    void Eventos() {
        while (D && XPending(D)) {
            XEvent e;
            XNextEvent(D, &e);
            if (e.type == MappingNotify)
                XRefreshKeyboardMapping(&e.xmapping);
            else if (e.type == KeyPress && e.xkey.keycode == Grabada && Grabada)
                Abajo = true;
            else if (e.type == KeyRelease && e.xkey.keycode == Grabada && Abajo) {
                // On release: until then the grab holds the keyboard, and the
                // keystrokes would come back here instead of reaching the focus.
                Abajo = false;
                if (Duenio->OnTecla)
                    Duenio->OnTecla();
            }
        }
    }

    // Calls that wait for the server may read events into Xlib's queue, where the
    // socket no longer tells of them: they are looked at from the loop.
    void EventosLuego() {
        QTimer::singleShot(0, Aviso, [this] { Eventos(); });
    }

    // Where c is on the map: its key code and whether it takes Shift.
    bool Buscar(KeySym s, KeyCode& Codigo, bool& Mayus) {
        int minimo = 0, maximo = 0, porCodigo = 0;
        XDisplayKeycodes(D, &minimo, &maximo);
        KeySym* mapa = XGetKeyboardMapping(D, KeyCode(minimo), maximo - minimo + 1, &porCodigo);
        if (!mapa)
            return false;
        bool hallado = false;
        Libres.clear();
        for (int k = minimo; k <= maximo; ++k) {
            const KeySym* fila = mapa + (k - minimo) * porCodigo;
            bool vacia = true;
            for (int n = 0; n < porCodigo; ++n)
                vacia = vacia && fila[n] == NoSymbol;
            if (vacia)
                Libres.push_back(KeyCode(k));
            for (int n = 0; n < std::min(porCodigo, 2) && !hallado; ++n)
                if (fila[n] == s) {
                    Codigo = KeyCode(k);
                    Mayus = n == 1;
                    hallado = true;
                }
        }
        XFree(mapa);
        return hallado;
    }

    // A spare key code (listed by the Buscar that failed) takes the character on
    // both levels, so Shift does not matter.
    bool Prestar(KeySym s, KeyCode& Codigo) {
        if (Libres.empty())
            return false;
        Codigo = Libres.back();
        KeySym dos[2] = {s, s};
        XChangeKeyboardMapping(D, Codigo, 2, dos, 1);
        XSync(D, False);
        Prestadas[s] = Codigo;
        return true;
    }

    void Devolver() {
        for (const auto& [s, k] : Prestadas) {
            KeySym nada[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(D, k, 2, nada, 1);
        }
        Prestadas.clear();
    }
};

TSalidaTeclado::TSalidaTeclado() : F(std::make_unique<TImpl>()) {
    F->Duenio = this;
    const QByteArray sesion = qgetenv("XDG_SESSION_TYPE");
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || sesion == "wayland" ||
        qEnvironmentVariableIsEmpty("DISPLAY")) {
        F->Motivo = QString::fromUtf8("Teclear en otra aplicación necesita una sesión X11: con "
                                      "Wayland no es posible. Todo lo demás funciona igual.");
        return;
    }
    F->D = XOpenDisplay(nullptr);
    if (!F->D) {
        F->Motivo = QString::fromUtf8("No se pudo abrir la pantalla X11 %1.")
                        .arg(QString::fromLocal8Bit(qgetenv("DISPLAY")));
        return;
    }
    int evento, error, mayor, menor;
    if (!XTestQueryExtension(F->D, &evento, &error, &mayor, &menor)) {
        F->Motivo = QString::fromUtf8("El servidor X no ofrece la extensión XTEST.");
        XCloseDisplay(F->D);
        F->D = nullptr;
        return;
    }
    // A held key repeats as presses alone, so a repeat is told from a new press.
    XkbSetDetectableAutoRepeat(F->D, True, nullptr);
    F->Aviso = new QSocketNotifier(ConnectionNumber(F->D), QSocketNotifier::Read);
    QObject::connect(F->Aviso, &QSocketNotifier::activated, F->Aviso, [this] { F->Eventos(); });
}

TSalidaTeclado::~TSalidaTeclado() {
    if (!F->D)
        return;
    SoltarTecla();
    F->Devolver();
    delete F->Aviso;
    XCloseDisplay(F->D);
}

QString TSalidaTeclado::NoDisponible() const {
    return F->Motivo;
}

bool TSalidaTeclado::TomarTecla(const QString& Tecla, QString& Error) {
    SoltarTecla();
    if (!F->D) {
        Error = F->Motivo;
        return false;
    }
    const KeySym s = XStringToKeysym(Tecla.toLatin1().constData());
    const KeyCode k = s == NoSymbol ? 0 : XKeysymToKeycode(F->D, s);
    if (!k) {
        Error = QString::fromUtf8("Este teclado no tiene la tecla %1.").arg(Tecla);
        return false;
    }
    const Window raiz = DefaultRootWindow(F->D);
    TErroresX errores(F->D);
    for (unsigned m : kCandados)
        XGrabKey(F->D, k, m, raiz, False, GrabModeAsync, GrabModeAsync);
    if (const int e = errores.Sincronizar()) {
        for (unsigned m : kCandados)
            XUngrabKey(F->D, k, m, raiz);
        errores.Sincronizar();
        Error =
            e == BadAccess
                ? QString::fromUtf8("Otro programa ya usa la tecla %1 como atajo "
                                    "global: elige otra tecla.")
                      .arg(Tecla)
                : QString::fromUtf8("No se pudo tomar la tecla %1 (error X %2).").arg(Tecla).arg(e);
        return false;
    }
    F->Grabada = k;
    F->Abajo = false;
    F->EventosLuego();
    return true;
}

void TSalidaTeclado::SoltarTecla() {
    if (!F->D || !F->Grabada)
        return;
    for (unsigned m : kCandados)
        XUngrabKey(F->D, F->Grabada, m, DefaultRootWindow(F->D));
    XFlush(F->D);
    F->Grabada = 0;
}

TSalidaTeclado::TDestino TSalidaTeclado::Destino() const {
    TDestino r;
    if (!F->D)
        return r;
    Window w = None;
    int revertir = 0;
    XGetInputFocus(F->D, &w, &revertir);
    r.Foco = w;
    const Window raiz = DefaultRootWindow(F->D);
    if (w == PointerRoot) {
        // Focus follows the pointer: the top window under it.
        Window r1, hijo = None;
        int x, y, wx, wy;
        unsigned m;
        XQueryPointer(F->D, raiz, &r1, &hijo, &x, &y, &wx, &wy, &m);
        w = hijo;
    }
    F->EventosLuego();
    if (w == None || w == raiz)
        return r;
    const Atom nombre = XInternAtom(F->D, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(F->D, "UTF8_STRING", False);
    const Atom pid = XInternAtom(F->D, "_NET_WM_PID", False);
    // The focus may be on a child: the title is on the window the program made top.
    for (Window v = w; v != None && v != raiz;) {
        Atom tipo;
        int formato;
        unsigned long n, resto;
        unsigned char* dato = nullptr;
        if (XGetWindowProperty(F->D, v, nombre, 0, 1024, False, utf8, &tipo, &formato, &n, &resto,
                               &dato) == Success &&
            dato && n) {
            r.Titulo = QString::fromUtf8(reinterpret_cast<char*>(dato), int(n));
        }
        if (dato)
            XFree(dato);
        if (r.Titulo.isEmpty()) {
            char* viejo = nullptr;
            if (XFetchName(F->D, v, &viejo) && viejo)
                r.Titulo = QString::fromLocal8Bit(viejo);
            if (viejo)
                XFree(viejo);
        }
        if (!r.Titulo.isEmpty()) {
            dato = nullptr;
            if (XGetWindowProperty(F->D, v, pid, 0, 1, False, XA_CARDINAL, &tipo, &formato, &n,
                                   &resto, &dato) == Success &&
                dato && n)
                r.Propia = *reinterpret_cast<unsigned long*>(dato) == unsigned(getpid());
            if (dato)
                XFree(dato);
            w = v;
            break;
        }
        Window raiz2, padre = None;
        Window* hijos = nullptr;
        unsigned nh = 0;
        if (!XQueryTree(F->D, v, &raiz2, &padre, &hijos, &nh))
            break;
        if (hijos)
            XFree(hijos);
        v = padre;
    }
    r.Hay = true;
    r.Id = w;
    return r;
}

quintptr TSalidaTeclado::Foco() const {
    if (!F->D)
        return 0;
    Window w = None;
    int revertir = 0;
    XGetInputFocus(F->D, &w, &revertir);
    F->EventosLuego();
    return w;
}

bool TSalidaTeclado::Pulsar(QChar Caracter) {
    if (!F->D)
        return false;
    const KeySym s = SimboloDe(Caracter);
    KeyCode k = 0;
    bool mayus = false;
    if (!F->Buscar(s, k, mayus) && !F->Prestar(s, k))
        return false;
    // With Caps Lock on, a letter's level is the other one: Shift gives it back.
    if ((s >= XK_a && s <= XK_z) || (s >= XK_A && s <= XK_Z)) {
        XkbStateRec estado{};
        if (XkbGetState(F->D, XkbUseCoreKbd, &estado) == Success && (estado.locked_mods & LockMask))
            mayus = !mayus;
    }
    const KeyCode shift = XKeysymToKeycode(F->D, XK_Shift_L);
    if (mayus)
        XTestFakeKeyEvent(F->D, shift, True, CurrentTime);
    XTestFakeKeyEvent(F->D, k, True, CurrentTime);
    XTestFakeKeyEvent(F->D, k, False, CurrentTime);
    if (mayus)
        XTestFakeKeyEvent(F->D, shift, False, CurrentTime);
    XFlush(F->D);
    return true;
}

void TSalidaTeclado::Enviado() {
    if (F->D) {
        XSync(F->D, False);
        F->EventosLuego();
    }
}
