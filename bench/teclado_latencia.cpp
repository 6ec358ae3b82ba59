// The keyboard output's figures (a plain program: figures, not assertions), on the
// X server of DISPLAY (run it under xvfb-run -a): from the hot key to the last
// keystroke received by an X client, for a 7-character weight and Enter, over 100
// presses at the default pace and with none; and what the output costs switched
// on and idle, in processor time and memory, beside switched off.
//   xvfb-run -a bench/teclado_latencia
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "Teclado.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

long RssKiB() {
    long paginas = 0, residentes = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &paginas, &residentes) != 2)
            residentes = 0;
        std::fclose(f);
    }
    return residentes * (sysconf(_SC_PAGESIZE) / 1024);
}

void Esperar(int ms) {
    QEventLoop bucle;
    QTimer::singleShot(ms, &bucle, &QEventLoop::quit);
    bucle.exec();
}

// A stable reading, as the window hands them on, ten a second.
TLectura Lectura() {
    TLectura l;
    l.HayPeso = l.Estable = l.Recibida = true;
    l.Neto = l.Bruto = 123.45;
    l.Unidad = QStringLiteral("kg");
    l.Enlace = TEnlace::Conectado;
    l.Hora = QDateTime::currentDateTimeUtc();
    return l;
}

// Idle for Ms with readings flowing: processor time and memory growth.
void Reposo(TTeclado& t, const char* Nombre, int Ms) {
    QTimer lecturas;
    QObject::connect(&lecturas, &QTimer::timeout, [&] { t.Lectura(Lectura()); });
    lecturas.start(100);
    const long rss = RssKiB();
    const double cpu = CpuMs();
    Esperar(Ms);
    std::printf("%-44s CPU %.1f ms in %d s (%.3f %%), memory %+ld KiB\n", Nombre, CpuMs() - cpu,
                Ms / 1000, (CpuMs() - cpu) / Ms * 100, RssKiB() - rss);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "no X display: run under xvfb-run -a\n");
        return 1;
    }
    // The target: a window of its own connection that takes the focus.
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 50, 0, 0, 0);
    XStoreName(d, w, "Destino");
    XSelectInput(d, w, KeyPressMask | StructureNotifyMask);
    XMapWindow(d, w);
    for (XEvent e; XNextEvent(d, &e), e.type != MapNotify;) {
    }
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    const KeyCode f9 = XKeysymToKeycode(d, XK_F9);
    const KeyCode enter = XKeysymToKeycode(d, XK_Return);

    TTeclado::TVentana v;
    TTeclado teclado(v);
    TAjustesTeclado a;
    Reposo(teclado, "switched off, 10 readings a second:", 10000);
    a.Activo = true;
    const long antes = RssKiB();
    teclado.Ajustar(a);
    std::printf("switching on (its X connection, F9 grabbed): memory %+ld KiB\n", RssKiB() - antes);
    Reposo(teclado, "on and idle (F9 held), 10 readings a second:", 10000);

    for (int pausa : {TAjustesTeclado::PausaPorDefecto, 0}) {
        a.PausaMs = pausa;
        teclado.Ajustar(a);
        teclado.Lectura(Lectura());
        std::vector<double> ms;
        for (int i = 0; i < 100; ++i) {
            QElapsedTimer t;
            t.start();
            XTestFakeKeyEvent(d, f9, True, CurrentTime);
            XTestFakeKeyEvent(d, f9, False, CurrentTime);
            XFlush(d);
            bool recibido = false;
            while (!recibido && t.elapsed() < 2000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                while (XPending(d)) {
                    XEvent e;
                    XNextEvent(d, &e);
                    if (e.type == KeyPress && e.xkey.keycode == enter) {
                        recibido = true;
                        ms.push_back(t.nsecsElapsed() / 1e6);
                    }
                }
            }
            Esperar(30);
        }
        std::sort(ms.begin(), ms.end());
        if (ms.empty()) {
            std::printf("pace %d ms: nothing received\n", pausa);
            continue;
        }
        std::printf(
            "hot key to the Enter received, \"123,450\" + Enter, pace %d ms: median %.2f ms, "
            "worst %.2f ms (%zu of 100)\n",
            pausa, ms[ms.size() / 2], ms.back(), ms.size());
    }
    XCloseDisplay(d);
    return 0;
}
