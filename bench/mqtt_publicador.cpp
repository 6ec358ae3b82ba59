// The MQTT publisher against a real Mosquitto broker on loopback. Prints:
// - captures a second through QoS 1 and the spool: a burst taken while connected,
//   and a backlog spooled while the broker was down, each timed from the first
//   capture to the last acknowledgement (the spool empty), and until a subscriber
//   has them all;
// - the CPU share of one core this process spends while a 600 frames/s stream feeds
//   Lectura(), against the same loop with MQTT stopped and with no Lectura() at all.
// Usage: mqtt_publicador [captures=5000] [seconds=10]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

#include "BrokerPrueba.h"
#include "Fixturas.h"
#include "PublicadorMqtt.h"

namespace {

const QString Tema = QStringLiteral("bench/bascula");

double CpuSegundos() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TCaptura Captura(int N) {
    TCaptura c;
    c.Numero = N;
    c.Momento = QDateTime::currentDateTime();
    c.Neto = 10 + N * 0.001;
    c.Bruto = c.Neto + 1;
    c.Tara = 1;
    c.Unidad = QStringLiteral("kg");
    c.Estable = true;
    return c;
}

TLectura Lectura(int N) {
    TLectura l;
    l.HayPeso = true;
    l.Neto = (N % 5000) * 0.005;
    l.Bruto = l.Neto;
    l.Unidad = QStringLiteral("kg");
    l.Estable = N % 7 == 0;
    l.Trama = QStringLiteral("ST,GS,%1kg").arg(l.Neto, 0, 'f', 3);
    l.Hora = QDateTime::currentDateTime();
    l.Conectado = true;
    l.Puerto = QStringLiteral("/dev/ttyUSB0");
    return l;
}

TAjustesMqtt Ajustes(quint16 Puerto) {
    return AjustesLocales(Puerto, Tema);
}

bool Vacio(const QString& Archivo) {
    return QFileInfo(Archivo).size() == 0;
}

void Rafaga(const QString& Dir, quint16 Puerto, int N, bool Atrasadas, TBrokerPrueba& Broker) {
    const QString spool = Dir + QStringLiteral("/rafaga.spool");
    TSuscriptor sub(Puerto, Tema, QStringLiteral("bench-%1").arg(Atrasadas));
    if (!sub.Arrancar()) {
        std::printf("no subscriber\n");
        return;
    }
    TPublicadorMqtt p(spool.toStdString());
    QElapsedTimer t;
    if (Atrasadas) {
        Broker.Parar();
        p.Iniciar(Ajustes(Puerto));
        for (int i = 1; i <= N; ++i)
            p.Captura(Captura(i));
        p.Detener();
        Broker.Arrancar();
        TPublicadorMqtt q(spool.toStdString());
        t.start();
        q.Iniciar(Ajustes(Puerto));
        EsperarQue([&] { return Vacio(spool); }, 120000);
    } else {
        p.Iniciar(Ajustes(Puerto));
        EsperarQue([&] { return p.Estado().startsWith(QStringLiteral("Conectado")); }, 10000);
        t.start();
        for (int i = 1; i <= N; ++i)
            p.Captura(Captura(i));
        EsperarQue([&] { return Vacio(spool); }, 120000);
    }
    const double acuse = t.nsecsElapsed() / 1e9;
    sub.Esperar([&] { return sub.Cargas(QStringLiteral("captura")).size() >= N; }, 120000);
    const double entrega = t.nsecsElapsed() / 1e9;
    std::printf("%-34s %6d captures: all acknowledged %.3f s (%.0f/s), all at the subscriber "
                "%.3f s (%.0f/s), %lld received\n",
                Atrasadas ? "backlog spooled while broker down:" : "burst while connected:", N,
                acuse, N / acuse, entrega, N / entrega,
                static_cast<long long>(sub.Cargas(QStringLiteral("captura")).size()));
}

// Modo 0: the feeding loop alone (readings built, not handed over); 1: Lectura()
// with MQTT stopped; 2: Lectura() with MQTT connected.
double CpuFlujo(quint16 Puerto, const QString& Dir, int Segundos, int Modo, int& Publicados) {
    const bool Mqtt = Modo == 2;
    TPublicadorMqtt p((Dir + QStringLiteral("/flujo.spool")).toStdString());
    TSuscriptor sub(Puerto, Tema, QStringLiteral("flujo-%1").arg(Mqtt));
    sub.Arrancar();
    if (Mqtt) {
        p.Iniciar(Ajustes(Puerto));
        EsperarQue([&] { return p.Estado().startsWith(QStringLiteral("Conectado")); }, 10000);
    }
    const qsizetype antes = sub.Cargas(QStringLiteral("peso")).size();
    int n = 0;
    QTimer reloj;
    reloj.setTimerType(Qt::PreciseTimer);
    QElapsedTimer t;
    // Three frames every 5 ms: 600 a second.
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        const qint64 debidas = t.elapsed() * 600 / 1000;
        while (n < debidas) {
            const TLectura l = Lectura(++n);
            if (Modo > 0)
                p.Lectura(l);
        }
    });
    const double cpu0 = CpuSegundos();
    t.start();
    reloj.start(5);
    EsperarQue([] { return false; }, Segundos * 1000);
    reloj.stop();
    const double cpu = CpuSegundos() - cpu0;
    const double pared = t.nsecsElapsed() / 1e9;
    QTimer::singleShot(300, [] {});
    sub.Esperar([] { return false; }, 300);
    Publicados = static_cast<int>(sub.Cargas(QStringLiteral("peso")).size() - antes);
    const char* modos[] = {"readings only:", "Lectura(), MQTT off:", "Lectura(), MQTT on:"};
    std::printf("600 frames/s, %-21s %d frames in %.1f s: CPU %.2f%% of one core, %d weights "
                "at the broker (%.1f/s)\n",
                modos[Modo], n, pared, 100 * cpu / pared, Publicados, Publicados / pared);
    return cpu / pared;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int capturas = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int segundos = argc > 2 ? std::atoi(argv[2]) : 10;
    QTemporaryDir dir;
    // The broker would drop QoS 1 messages past 1,000 queued for the subscriber.
    TBrokerPrueba broker(dir.path(), {QStringLiteral("max_queued_messages 0")});
    if (!broker.Arrancar()) {
        std::printf("the broker did not start\n");
        return 1;
    }
    Rafaga(dir.path(), broker.Puerto(), capturas, false, broker);
    Rafaga(dir.path(), broker.Puerto(), capturas, true, broker);
    int publicados = 0;
    for (int modo = 0; modo < 3; ++modo)
        CpuFlujo(broker.Puerto(), dir.path(), segundos, modo, publicados);
    return 0;
}
