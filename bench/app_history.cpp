// The capture history at the size an operator may reach in a long shift:
// 10,000 captures into the visible list, then the CSV export of all of them.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include "ListaHistorial.h"
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

#include "Controles.h"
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

    TBanco() {
        TfrmOpciones o;
        o.ConfigFile = Dir.filePath(QStringLiteral("bascula_config.ini")).toStdString();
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
