// The window under a scale streaming hard: a pty sends 600 frames a second into a
// connected window. Prints launch-to-shown time, CPU share of one core, how long
// a click waits behind the stream, and how the resident memory grows.
// Usage: app_stream [seconds=60] [oculta][,pausa]   (offscreen unless QT_QPA_PLATFORM says
// otherwise; "oculta" hides the window, "pausa" ticks "Pausar Monitor", to split the costs)
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QCheckBox>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Aplicacion.h"
#include "frm_MainBascula.h"
#include "uSerialComm.h"

namespace {

using Reloj = std::chrono::steady_clock;

class TSinDialogos : public IDialogos {
public:
    void Mensaje(const QString& t) override { std::fprintf(stderr, "box: %s\n", qPrintable(t)); }
    bool Pregunta(const QString&) override { return false; }
    std::optional<QString> GuardarArchivo(const TDialogoGuardar&, const QString&) override {
        return std::nullopt;
    }
    void Error(const QString& t) override { std::fprintf(stderr, "error: %s\n", qPrintable(t)); }
};

double CpuSegundos(int quien) {
    rusage u{};
    getrusage(quien, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long RssKiB() {
    std::ifstream f("/proc/self/status");
    std::string linea;
    while (std::getline(f, linea))
        if (linea.rfind("VmRSS:", 0) == 0)
            return std::stol(linea.substr(6));
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    const auto inicio = Reloj::now();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int segundos = argc > 1 ? std::max(12, std::atoi(argv[1])) : 60;

    int master = -1, slave = -1;
    char nombre[256] = {};
    if (openpty(&master, &slave, nombre, nullptr, nullptr) != 0)
        return 2;
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    ::close(slave);

    TAplicacion app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QTemporaryDir dir;
    TfrmOpciones o;
    o.ConfigFile = dir.filePath(QStringLiteral("bascula_config.ini")).toStdString();
    o.Dialogos = std::make_shared<TSinDialogos>();
    const String puerto = QString::fromLocal8Bit(nombre).toStdU16String();
    o.ListarPuertos = [puerto](std::vector<String>& l) { l = {puerto}; };
    TfrmMainBascula f(o);
    f.show();
    if (!QTest::qWaitForWindowExposed(&f, 5000))
        return 3;
    const double msArranque =
        std::chrono::duration<double, std::milli>(Reloj::now() - inicio).count();

    const QString modo = argc > 2 ? QString::fromLatin1(argv[2]) : QString();
    if (modo.contains("oculta")) f.hide();
    if (modo.contains("pausa")) f.chkPausarScroll->setChecked(true);
    f.btnConectarClick();
    if (!f.FSerial->Connected())
        return 4;

    // The scale: 600 frames a second, in 6-frame bursts every 10 ms, the weight
    // changing on every frame so the display really repaints.
    std::atomic<bool> parar{false};
    std::atomic<double> cpuEscritor{0};
    std::thread escritor([&] {
        auto siguiente = Reloj::now();
        int n = 0;
        while (!parar) {
            std::string rafaga;
            for (int i = 0; i < 6; ++i, ++n) {
                char trama[40];
                std::snprintf(trama, sizeof trama, "%s,GS,+%8.3fkg\r\n", n % 4 ? "US" : "ST",
                              10.0 + (n % 1000) * 0.005);
                rafaga += trama;
            }
            for (std::size_t hecho = 0; hecho < rafaga.size();) {
                const ssize_t w = ::write(master, rafaga.data() + hecho, rafaga.size() - hecho);
                if (w > 0)
                    hecho += static_cast<std::size_t>(w);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            siguiente += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(siguiente);
            // The pty keeps what the window has not read; drain nothing, the
            // window reads the slave side.
        }
        cpuEscritor = CpuSegundos(RUSAGE_THREAD);
    });

    // A click every 250 ms, posted from outside as a real one would be queued
    // behind the stream: the wait is from posting to the end of the handler.
    std::vector<double> esperas;
    QTimer clics;
    QObject::connect(&clics, &QTimer::timeout, &f, [&] {
        const auto puesto = Reloj::now();
        QMetaObject::invokeMethod(
            &f,
            [&, puesto] {
                f.btnBorrarTara->click();
                esperas.push_back(
                    std::chrono::duration<double, std::milli>(Reloj::now() - puesto).count());
            },
            Qt::QueuedConnection);
    });
    clics.start(250);

    QTest::qWait(2000); // warm-up: fonts, caches, the terminal's first thousand lines
    const long rssInicio = RssKiB();
    const double cpu0 = CpuSegundos(RUSAGE_SELF);
    QElapsedTimer reloj;
    reloj.start();
    QTest::qWait(10000);
    const double cpuDiez = CpuSegundos(RUSAGE_SELF) - cpu0;
    const double segDiez = static_cast<double>(reloj.elapsed()) / 1000.0;
    const std::int64_t bytesDiez = f.FSerial->TotalBytesReceived();
    QTest::qWait((segundos - 12) * 1000);
    const long rssFin = RssKiB();
    clics.stop();
    parar = true;
    escritor.join();

    // The writer thread is the scale, not the program: its CPU does not count.
    const double cpuTotal = CpuSegundos(RUSAGE_SELF) - cpu0;
    const double segTotal = static_cast<double>(reloj.elapsed()) / 1000.0;
    std::sort(esperas.begin(), esperas.end());
    const auto pct = [&](double p) {
        return esperas.empty() ? 0.0
                               : esperas[std::min(esperas.size() - 1,
                                                  static_cast<std::size_t>(p * esperas.size()))];
    };
    std::printf("platform            %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("launch to shown     %.1f ms (QApplication, window, first expose)\n", msArranque);
    std::printf("stream              600 frames/s, %lld bytes in the first %.1f s\n",
                static_cast<long long>(bytesDiez), segDiez);
    std::printf("cpu, first 10 s     %.2f %% of one core (window + receive thread + scale)\n",
                100.0 * cpuDiez / segDiez);
    std::printf("cpu, whole run      %.2f %% of one core without the scale thread (%.1f s)\n",
                100.0 * (cpuTotal - cpuEscritor) / segTotal, segTotal);
    std::printf("click wait          median %.2f ms, p99 %.2f ms, max %.2f ms (%zu clicks)\n",
                pct(0.5), pct(0.99), esperas.empty() ? 0.0 : esperas.back(), esperas.size());
    std::printf("rss                 %ld KiB -> %ld KiB over %.0f s (%+ld KiB)\n", rssInicio,
                rssFin, segTotal - 10.0 + 10.0, rssFin - rssInicio);
    std::printf("terminal lines      %d\n", TfrmMainBascula::LineasMemo(f.memTerminal));
    f.btnConectarClick();
    ::close(master);
    return 0;
}
