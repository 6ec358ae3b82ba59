// The capture log's cost (a plain program: figures, not assertions). Prints, for a
// folder on the disk the temporary folder is on:
// - the time of one capture appended to a day's file already holding N rows (the
//   file's last row is read for its number, the row written and flushed to the
//   disk), median and 95th percentile over the run;
// - the time to write a backlog of 10,000 rows that waited in memory.
// Usage: registro_capturas [rows=2000] [folder=a new temporary one]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "RegistroCapturas.h"

namespace {

QStringList Fila(int N) {
    return {QString::number(N), "2026-12-15", "10:00:00", "12.345", "0.000", "12.345", "kg",
            "Estable"};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int filas = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    QTemporaryDir tmp;
    const QString carpeta = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();

    TRegistroCapturas r;
    r.SetCarpeta(carpeta);
    const QDate dia(2026, 12, 15);
    std::vector<qint64> us;
    us.reserve(static_cast<std::size_t>(filas));
    QString error;
    for (int i = 1; i <= filas; ++i) {
        QElapsedTimer t;
        t.start();
        if (!r.Agregar(dia, Fila(i), error)) {
            std::fprintf(stderr, "no se pudo escribir: %s\n", qPrintable(error));
            return 1;
        }
        us.push_back(t.nsecsElapsed() / 1000);
    }
    std::sort(us.begin(), us.end());
    std::printf("one capture appended (%d rows): median %lld us, p95 %lld us\n", filas,
                static_cast<long long>(us[us.size() / 2]),
                static_cast<long long>(us[us.size() * 95 / 100]));

    // A backlog: the folder away while 10,000 captures are taken, then back.
    const QString otra = carpeta + QStringLiteral("/atraso");
    r.SetCarpeta(otra);
    for (int i = 1; i <= TRegistroCapturas::MaxEnEspera; ++i)
        r.Agregar(dia.addDays(1), Fila(i), error);
    QDir().mkpath(otra);
    QElapsedTimer t;
    t.start();
    const bool ok = r.Reintentar(error);
    std::printf("backlog of %d rows written: %s in %lld ms\n", TRegistroCapturas::MaxEnEspera,
                ok ? "all" : "not all", static_cast<long long>(t.elapsed()));
    return ok ? 0 : 1;
}
