// The local API under load, server and clients in separate processes (the
// clients are this program started again in a client mode):
//  - GET /api/peso on one keep-alive connection while readings come at 600/s;
//  - Lectura() to a WebSocket message at a client: readings spaced wider than the
//    display period (nothing coalesced), then the age of what arrives under 600/s;
//  - 100 WebSocket clients while readings stream at 600/s: the server's resident
//    memory before and after they connect, and its CPU share of one core.
// Usage: api_stream [seconds per scenario=5]. Prints figures, asserts nothing.
#include "ServidorApi.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

qint64 AhoraNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double CpuSegundos() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long RssKiB() {
    std::ifstream f("/proc/self/status");
    std::string linea;
    while (std::getline(f, linea))
        if (linea.rfind("VmRSS:", 0) == 0)
            return std::stol(linea.substr(6));
    return -1;
}

// ---- client side: plain blocking sockets, one process ----

int Conectar(int Puerto) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(Puerto));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    const int uno = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
    return s;
}

void EnviarTodo(int s, const std::string& d) {
    for (size_t n = 0; n < d.size();) {
        const ssize_t k = send(s, d.data() + n, d.size() - n, 0);
        if (k <= 0)
            std::exit(1);
        n += size_t(k);
    }
}

int ClienteGet(int Puerto, double Segundos) {
    const int s = Conectar(Puerto);
    const std::string peticion =
        "GET /api/peso HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(Puerto) + "\r\n\r\n";
    std::string buf;
    char tmp[8192];
    long hechas = 0;
    const qint64 fin = AhoraNs() + qint64(Segundos * 1e9);
    const qint64 inicio = AhoraNs();
    while (AhoraNs() < fin) {
        EnviarTodo(s, peticion);
        for (;;) { // one whole response: head, then Content-Length bytes
            const size_t cab = buf.find("\r\n\r\n");
            if (cab != std::string::npos) {
                const size_t p = buf.find("Content-Length: ");
                const size_t largo = std::stoul(buf.substr(p + 16));
                if (buf.size() >= cab + 4 + largo) {
                    buf.erase(0, cab + 4 + largo);
                    break;
                }
            }
            const ssize_t k = recv(s, tmp, sizeof tmp, 0);
            if (k <= 0)
                return 1;
            buf.append(tmp, size_t(k));
        }
        ++hechas;
    }
    std::printf("PETICIONES %ld %.3f\n", hechas, double(AhoraNs() - inicio) / 1e9);
    return 0;
}

// A WebSocket client that only reads: the handshake, then frames as they come.
struct TClienteWs {
    int S = -1;
    std::string Buf;
    bool Abierto = false;

    void Abrir(int Puerto) {
        S = Conectar(Puerto);
        EnviarTodo(S, "GET /ws HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(Puerto) +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
                          "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    }
    // Reads what is there and returns the text messages completed.
    bool Leer(std::vector<std::string>& Mensajes) {
        char tmp[65536];
        const ssize_t k = recv(S, tmp, sizeof tmp, 0);
        if (k <= 0)
            return false;
        Buf.append(tmp, size_t(k));
        if (!Abierto) {
            const size_t cab = Buf.find("\r\n\r\n");
            if (cab == std::string::npos)
                return true;
            Buf.erase(0, cab + 4);
            Abierto = true;
        }
        for (;;) {
            if (Buf.size() < 2)
                return true;
            size_t largo = static_cast<unsigned char>(Buf[1]) & 0x7f, pos = 2;
            if (largo == 126) {
                if (Buf.size() < 4)
                    return true;
                largo = (size_t(static_cast<unsigned char>(Buf[2])) << 8) |
                        static_cast<unsigned char>(Buf[3]);
                pos = 4;
            } else if (largo == 127) {
                return false; // nothing this server sends is that large
            }
            if (Buf.size() < pos + largo)
                return true;
            Mensajes.push_back(Buf.substr(pos, largo));
            Buf.erase(0, pos + largo);
        }
    }
};

// The server writes its clock into the frame text ("t=<ns>").
qint64 MarcaDe(const std::string& m) {
    const size_t p = m.find("t=");
    return p == std::string::npos ? -1 : std::stoll(m.substr(p + 2));
}

int ClienteLatencia(int Puerto, int N) {
    TClienteWs c;
    c.Abrir(Puerto);
    std::vector<double> us;
    std::vector<std::string> m;
    bool listo = false;
    while (int(us.size()) < N) {
        m.clear();
        if (!c.Leer(m))
            return 1;
        const qint64 ahora = AhoraNs();
        // The first message is the reading on display when we connected: not timed.
        for (size_t i = listo ? 0 : 1; i < m.size(); ++i) {
            const qint64 t = MarcaDe(m[i]);
            if (t > 0)
                us.push_back(double(ahora - t) / 1e3);
        }
        if (!listo && c.Abierto && !m.empty()) {
            listo = true;
            std::printf("LISTO\n");
            std::fflush(stdout);
        }
    }
    std::sort(us.begin(), us.end());
    std::printf("LATENCIA %zu %.1f %.1f %.1f\n", us.size(), us[us.size() / 2],
                us[us.size() * 95 / 100], us.back());
    return 0;
}

int ClientesWs(int Puerto, int N, double Segundos) {
    std::vector<TClienteWs> c(static_cast<size_t>(N));
    for (auto& x : c)
        x.Abrir(Puerto);
    std::vector<pollfd> fds;
    for (auto& x : c)
        fds.push_back(pollfd{x.S, POLLIN, 0});
    long mensajes = 0;
    bool avisado = false;
    const qint64 fin = AhoraNs() + qint64(Segundos * 1e9);
    std::vector<std::string> m;
    while (AhoraNs() < fin) {
        if (poll(fds.data(), fds.size(), 100) <= 0)
            continue;
        for (size_t i = 0; i < c.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            m.clear();
            if (!c[i].Leer(m))
                return 1;
            mensajes += long(m.size());
        }
        if (!avisado && std::all_of(c.begin(), c.end(), [](auto& x) { return x.Abierto; })) {
            avisado = true;
            std::printf("CONECTADOS\n");
            std::fflush(stdout);
        }
    }
    std::printf("MENSAJES %ld\n", mensajes);
    return 0;
}

// ---- server side ----

struct TBanco {
    TServidorApi* Servidor = nullptr;
    QTimer Flujo;
    int PorTick = 3;
    double Neto = 0;

    void Iniciar(int IntervaloMs, int Lecturas) {
        PorTick = Lecturas;
        // Spaced readings are re-armed after each one, so a late timer never
        // brings two closer than the interval (they would be coalesced, by design).
        Flujo.setSingleShot(Lecturas == 1);
        Flujo.setTimerType(Qt::PreciseTimer);
        Flujo.start(IntervaloMs);
    }
    void Tick() {
        for (int i = 0; i < PorTick; ++i) {
            TLectura l;
            l.HayPeso = true;
            l.Neto = l.Bruto = (Neto += 0.005);
            l.Unidad = QStringLiteral("kg");
            l.Hora = QDateTime::currentDateTime();
            l.Conectado = true;
            l.Puerto = QStringLiteral("/dev/ttyVSCALE0");
            l.Trama = QStringLiteral("t=%1").arg(AhoraNs());
            Servidor->Lectura(l);
        }
        if (Flujo.isSingleShot())
            Flujo.start();
    }
};

// Starts this program in a client mode and runs the event loop until it ends;
// Linea gets each line it prints.
QByteArray Cliente(const QStringList& Args, const std::function<void(const QByteArray&)>& Linea) {
    QProcess p;
    QByteArray todo;
    QObject::connect(&p, &QProcess::readyReadStandardOutput, [&] {
        while (p.canReadLine()) {
            const QByteArray l = p.readLine().trimmed();
            todo += l + '\n';
            if (Linea)
                Linea(l);
        }
    });
    QEventLoop bucle;
    QObject::connect(&p, &QProcess::finished, &bucle, &QEventLoop::quit);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), Args);
    bucle.exec();
    todo += p.readAllStandardOutput();
    return todo;
}

QList<QByteArray> Campos(const QByteArray& Salida, const QByteArray& Clave) {
    for (const QByteArray& l : Salida.split('\n'))
        if (l.startsWith(Clave + ' '))
            return l.split(' ');
    return {};
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--get") == 0)
        return ClienteGet(std::atoi(argv[2]), std::atof(argv[3]));
    if (argc >= 4 && std::strcmp(argv[1], "--latencia") == 0)
        return ClienteLatencia(std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc >= 5 && std::strcmp(argv[1], "--ws") == 0)
        return ClientesWs(std::atoi(argv[2]), std::atoi(argv[3]), std::atof(argv[4]));

    QCoreApplication app(argc, argv);
    const double segundos = argc >= 2 ? std::atof(argv[1]) : 5;
    TServidorApi::TEnlace enlace;
    enlace.Capturas = [] { return QList<TCaptura>{}; };
    enlace.Ejecutar = [](TOrdenApi) { return QString(); };
    enlace.Linea = [](const QString& l) { std::fprintf(stderr, "%s\n", qPrintable(l)); };
    TServidorApi servidor(enlace);
    TAjustesApi ajustes;
    ajustes.Puerto = 0;
    ajustes.Token = QStringLiteral("banco");
    if (!servidor.Iniciar(ajustes))
        return 1;
    const QString puerto = QString::number(servidor.PuertoEscucha());
    TBanco banco;
    banco.Servidor = &servidor;
    QObject::connect(&banco.Flujo, &QTimer::timeout, [&] { banco.Tick(); });

    // 1. Requests a second, 600 readings a second arriving meanwhile (3 every 5 ms).
    // The server's CPU per request tells the cost apart from the machine's wake-up
    // latency, which sets most of the rate and varies from run to run.
    banco.Iniciar(5, 3);
    const double cpuGet = CpuSegundos();
    auto r = Campos(Cliente({"--get", puerto, QString::number(segundos)}, {}), "PETICIONES");
    if (r.size() == 3)
        std::printf("GET /api/peso, keep-alive, 600 readings/s: %.0f requests/s, server CPU "
                    "%.1f us a request\n",
                    r[1].toDouble() / r[2].toDouble(),
                    1e6 * (CpuSegundos() - cpuGet) / r[1].toDouble());

    // 2. Latency: readings 50 ms apart go out at once.
    const int n = 100;
    banco.Flujo.stop();
    banco.Iniciar(50, 1);
    r = Campos(Cliente({"--latencia", puerto, QString::number(n)}, {}), "LATENCIA");
    if (r.size() == 5)
        std::printf("Lectura() -> WebSocket message, readings 50 ms apart (%s): median %s us, "
                    "p95 %s us, max %s us\n",
                    r[1].constData(), r[2].constData(), r[3].constData(), r[4].constData());
    // ... and under 600/s, coalesced: the age of the reading a client gets.
    banco.Flujo.stop();
    banco.Iniciar(5, 3);
    r = Campos(Cliente({"--latencia", puerto, QString::number(n)}, {}), "LATENCIA");
    if (r.size() == 5)
        std::printf("Under 600 readings/s, age of the reading at the client (%s): median %s us, "
                    "p95 %s us, max %s us\n",
                    r[1].constData(), r[2].constData(), r[3].constData(), r[4].constData());

    // 3. 100 WebSocket clients while readings stream.
    banco.Flujo.stop();
    const long rssAntes = RssKiB();
    double cpu0 = 0;
    long rssConectados = 0;
    QElapsedTimer reloj;
    const QByteArray salida =
        Cliente({"--ws", puerto, "100", QString::number(segundos + 1)}, [&](const QByteArray& l) {
            if (l == "CONECTADOS") {
                rssConectados = RssKiB();
                banco.Iniciar(5, 3);
                cpu0 = CpuSegundos();
                reloj.start();
            }
        });
    const double cpu = CpuSegundos() - cpu0;
    const double pared = double(reloj.elapsed()) / 1000;
    banco.Flujo.stop();
    const long rssDespues = RssKiB();
    r = Campos(salida, "MENSAJES");
    std::printf("100 WebSocket clients: RSS %ld KiB before, +%ld KiB connected, +%ld KiB after "
                "%.1f s of 600 readings/s; server CPU %.1f %% of one core; %s messages received\n",
                rssAntes, rssConectados - rssAntes, rssDespues - rssAntes, pared, 100 * cpu / pared,
                r.size() == 2 ? r[1].constData() : "?");
    return 0;
}
