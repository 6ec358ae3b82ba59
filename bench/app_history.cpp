// The capture history at the size an operator may reach in a long shift:
// 10,000 captures into the visible list, then the CSV export of all of them; and
// what a row costs at 0, 5,000 and 50,000 rows (resident memory, with the local
// API on) and what GET /api/capturas costs then, for the default page and for
// the whole list, and whether memory stays up after it.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

#include "Controles.h"
#include "Integracion.h"
#include "ListaHistorial.h"
#include "frm_MainBascula.h"
#include "uBasculaParser.h"

namespace {

constexpr int kCapturas = 10000;

// Every box answers at once; the save dialog names a file in a temporary folder.
class TDialogosBanco : public IDialogos {
  public:
    QString Ruta;
    void Mensaje(const QString&) override {}
    bool Pregunta(const QString&) override { return true; }
    std::optional<QString> GuardarArchivo(const TDialogoGuardar&, const QString&) override {
        return Ruta;
    }
    void Error(const QString& t) override { qFatal("%s", qPrintable(t)); }
};

struct TBanco {
    QTemporaryDir Dir;
    std::shared_ptr<TDialogosBanco> Dialogos = std::make_shared<TDialogosBanco>();
    std::unique_ptr<TfrmMainBascula> F;

    explicit TBanco(const QByteArray& Ini = {}) {
        TfrmOpciones o;
        o.ConfigFile = Dir.filePath(QStringLiteral("bascula_config.ini")).toStdString();
        if (!Ini.isEmpty()) {
            QFile ini(Dir.filePath(QStringLiteral("bascula_config.ini")));
            if (!ini.open(QIODevice::WriteOnly) || ini.write(Ini) != Ini.size())
                qFatal("no settings file");
        }
        o.Dialogos = Dialogos;
        o.ListarPuertos = [](std::vector<String>& l) { l = {u"COM1"}; };
        o.ListarBluetooth = [](std::vector<String>& l) { l.clear(); };
        Dialogos->Ruta = Dir.filePath(QStringLiteral("pesadas.csv"));
        F = std::make_unique<TfrmMainBascula>(std::move(o));
        F->show();
        F->pgcDiagnostico->SetActivePageIndex(2); // the history in view, as the operator sees it
        QApplication::processEvents();
        F->FParser->SetTaraManual(0.5);
        F->FParser->FeedData(u"ST,GS,+  12.845kg\r\n");
    }
    // One capture as a click makes it: the handler, then the event loop paints.
    void Capturar() {
        QElapsedTimer t;
        t.start();
        F->btnCapturarClick();
        Manejador += t.nsecsElapsed();
        QApplication::processEvents();
    }
    std::int64_t Manejador = 0;
};

// Per capture, over a list growing from 0 to 10,000 rows.
void BM_Capturas10000(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TBanco b;
        state.ResumeTiming();
        QElapsedTimer total, t;
        total.start();
        std::int64_t peor = 0, ultimos = 0;
        for (int i = 0; i < kCapturas; ++i) {
            t.start();
            b.Capturar();
            const std::int64_t ns = t.nsecsElapsed();
            peor = std::max(peor, ns);
            if (i >= kCapturas - 1000)
                ultimos += ns;
        }
        state.counters["media_ms"] = static_cast<double>(total.nsecsElapsed()) / kCapturas / 1e6;
        state.counters["ultimas1000_media_ms"] = static_cast<double>(ultimos) / 1000 / 1e6;
        state.counters["peor_ms"] = static_cast<double>(peor) / 1e6;
        state.counters["manejador_ms"] = static_cast<double>(b.Manejador) / kCapturas / 1e6;
        state.PauseTiming();
        b.F.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Capturas10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The whole export of 10,000 rows: read the list, build the text, write and rename.
void BM_Exportar10000(benchmark::State& state) {
    TBanco b;
    for (int i = 0; i < kCapturas; ++i)
        b.F->btnCapturarClick();
    QApplication::processEvents();
    for (auto _ : state)
        b.F->btnExportarCSVClick();
    QFile f(b.Dialogos->Ruta);
    state.counters["bytes"] = static_cast<double>(f.size());
}
BENCHMARK(BM_Exportar10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Resident memory of this process, in KiB.
double ResidenteKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmRSS:"))
            return l.mid(6).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// One GET on a connection of its own: the body's size and the total header, or -1.
struct TRespuesta {
    qint64 Bytes = -1;
    qint64 Total = -1;
};
TRespuesta Pedir(quint16 Puerto, const QByteArray& Ruta) {
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), Puerto);
    if (!s.waitForConnected(5000))
        return {};
    s.write("GET " + Ruta + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(Puerto) +
            "\r\nConnection: close\r\n\r\n");
    QByteArray todo;
    while (s.waitForReadyRead(5000) || s.bytesAvailable() > 0)
        todo += s.readAll();
    TRespuesta r;
    const qsizetype fin = todo.indexOf("\r\n\r\n");
    if (fin < 0)
        return r;
    r.Bytes = todo.size() - fin - 4;
    for (const QByteArray& l : todo.first(fin).split('\n'))
        if (l.toLower().startsWith("x-total-capturas:"))
            r.Total = l.mid(17).trimmed().toLongLong();
    return r;
}

// Per row: resident memory, the capture's cost, and the API's answers at that size.
void BM_Filas(benchmark::State& state) {
    const int filas = static_cast<int>(state.range(0));
    for (auto _ : state) {
        quint16 puerto = 0;
        {
            QTcpServer libre; // a port free now, for the API to take
            libre.listen(QHostAddress::LocalHost);
            puerto = libre.serverPort();
        }
        TBanco b("[Integracion]\r\nApiEnabled=1\r\nApiPort=" + QByteArray::number(puerto) +
                 "\r\nHistorialMax=100000\r\n");
        Pedir(puerto, "/api/capturas"); // the API's first answer made, as any later one
        const double antes = ResidenteKiB();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < filas; ++i) {
            b.F->btnCapturarClick();
            // Each capture also writes a terminal line; a streaming scale's received
            // lines empty the terminal past 1,000 lines, so the row is what stays.
            if (i % 1000 == 999)
                b.F->memTerminal->clear();
            // What the event loop would run between two captures (queued signals of
            // the terminal's scroll bar among them) runs, now and then.
            if (i % 100 == 99)
                QApplication::processEvents();
        }
        QApplication::processEvents();
        state.counters["captura_us"] = filas ? t.nsecsElapsed() / 1e3 / filas : 0;
        // The API has taken every capture once its total says so.
        for (int i = 0; i < 500 && Pedir(puerto, "/api/capturas?max=0").Total != filas; ++i)
            QThread::msleep(10);
        const double lleno = ResidenteKiB();
        state.counters["fila_KiB"] = filas ? (lleno - antes) / filas : 0;
        state.counters["residente_MiB"] = lleno / 1024;
        for (const auto& [nombre, ruta] :
             {std::pair{"pagina", QByteArray("/api/capturas")},
              std::pair{"todo", "/api/capturas?max=" + QByteArray::number(filas)}}) {
            std::vector<double> ms;
            qint64 bytes = 0;
            for (int i = 0; i < 5; ++i) {
                t.start();
                bytes = Pedir(puerto, ruta).Bytes;
                ms.push_back(t.nsecsElapsed() / 1e6);
            }
            std::sort(ms.begin(), ms.end());
            state.counters[std::string("get_") + nombre + "_ms"] = ms[2];
            state.counters[std::string("get_") + nombre + "_KB"] = bytes / 1e3;
        }
        // The page made for the requests is let go two seconds after the last one.
        QThread::msleep(2500);
        Pedir(puerto, "/api/capturas?max=0");
        state.counters["tras_get_MiB"] = (ResidenteKiB() - lleno) / 1024;
        state.PauseTiming();
        b.F.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Filas)
    ->Arg(0)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
