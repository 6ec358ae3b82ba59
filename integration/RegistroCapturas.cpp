#include "RegistroCapturas.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include "ArchivoDisco.h"
#include "FormatoCsv.h"

namespace {

// Rows written in one go when a backlog is caught up: a disk with a little room
// takes a few rows even if not all.
constexpr std::size_t MaxPorEscritura = 100;

// The number that opens a row ("12;2026-..."), -1 when the line is no row.
qint64 NumeroDeFila(QByteArrayView Linea) {
    const qsizetype fin = Linea.indexOf(';');
    if (fin <= 0)
        return -1;
    bool ok = false;
    const qint64 n = Linea.first(fin).toLongLong(&ok);
    return ok && n >= 0 ? n : -1;
}

// The last row number in Texto, -1 when no line of it is a row.
qint64 UltimoNumero(QByteArrayView Texto) {
    while (!Texto.isEmpty()) {
        while (Texto.endsWith('\n') || Texto.endsWith('\r'))
            Texto.chop(1);
        const qsizetype inicio = Texto.lastIndexOf('\n') + 1;
        if (const qint64 n = NumeroDeFila(Texto.sliced(inicio)); n >= 0)
            return n;
        Texto.truncate(inicio);
    }
    return -1;
}

// The file's last row number (0 when it has none yet), and whether its last
// line was left without its end by a crash.
bool LeerFinal(QFile& F, qint64& Ultimo, bool& Cortada, QString& Error) {
    Ultimo = 0;
    Cortada = false;
    const qint64 tamano = F.size();
    if (tamano == 0)
        return true;
    const qint64 cola = std::min<qint64>(tamano, 4096);
    if (!F.seek(tamano - cola)) {
        Error = F.errorString();
        return false;
    }
    const QByteArray fin = F.read(cola);
    if (fin.size() != cola) {
        Error = F.errorString();
        return false;
    }
    Cortada = !fin.endsWith('\n');
    qint64 n = UltimoNumero(fin);
    // Rows are short: only a file with a long run of other lines at its end gets here.
    if (n < 0 && tamano > cola && F.seek(0))
        n = UltimoNumero(F.readAll());
    Ultimo = std::max<qint64>(n, 0);
    return true;
}

} // namespace

void TRegistroCapturas::SetCarpeta(const QString& Carpeta) {
    FCarpeta = Carpeta.trimmed();
    if (FCarpeta.isEmpty())
        FEnEspera.clear();
}

QString TRegistroCapturas::NombreArchivo(const QDate& Dia) {
    return QStringLiteral("pesadas_%1.csv").arg(Dia.toString(u"yyyyMMdd"));
}

bool TRegistroCapturas::Agregar(const QDate& Dia, const QStringList& Celdas, QString& Error) {
    FDescartada = false;
    if (FCarpeta.isEmpty())
        return true;
    if (EnEspera() >= MaxEnEspera) {
        // What waits is written first, so the file keeps the order of the captures.
        Reintentar(Error);
        if (EnEspera() >= MaxEnEspera) {
            Error = QStringLiteral("ya esperan %1 capturas sin escribir (%2)")
                        .arg(MaxEnEspera)
                        .arg(Error);
            FDescartada = true;
            return false;
        }
    }
    FEnEspera.push_back({Dia, Celdas});
    Reintentar(Error);
    // Written when no row of its day is waiting any more: its own is then written too.
    for (const TFila& f : FEnEspera)
        if (f.Dia == Dia)
            return false;
    Error.clear();
    return true;
}

bool TRegistroCapturas::Reintentar(QString& Error) {
    Error.clear();
    // A day whose file refuses keeps its rows, in order; another day's file may
    // still take its own.
    QSet<QDate> rehusados;
    std::size_t i = 0;
    while (i < FEnEspera.size()) {
        const QDate dia = FEnEspera[i].Dia;
        if (rehusados.contains(dia)) {
            ++i;
            continue;
        }
        std::size_t fin = i + 1;
        while (fin < FEnEspera.size() && fin - i < MaxPorEscritura && FEnEspera[fin].Dia == dia)
            ++fin;
        QString motivo;
        if (Escribir(i, fin, motivo)) {
            FEnEspera.erase(FEnEspera.begin() + static_cast<std::ptrdiff_t>(i),
                            FEnEspera.begin() + static_cast<std::ptrdiff_t>(fin));
            continue;
        }
        rehusados.insert(dia);
        if (Error.isEmpty())
            Error = motivo;
        ++i;
    }
    return FEnEspera.empty();
}

bool TRegistroCapturas::Escribir(std::size_t Desde, std::size_t Hasta, QString& Error) {
    QFile f;
    if (!AbrirParaAnadir(f, QDir(FCarpeta).filePath(NombreArchivo(FEnEspera[Desde].Dia)), Error))
        return false;
    qint64 ultimo = 0;
    bool cortada = false;
    if (!LeerFinal(f, ultimo, cortada, Error))
        return false;
    const qint64 antes = f.size();
    QByteArray datos;
    // A file that a crash left empty still gets its header; a line it cut short
    // is ended, so the next row starts a line of its own.
    if (antes == 0)
        datos = CabeceraCsv();
    else if (cortada)
        datos = "\r\n";
    for (std::size_t i = Desde; i < Hasta; ++i) {
        QStringList celdas = FEnEspera[i].Celdas;
        if (!celdas.isEmpty())
            celdas[0] = QString::number(++ultimo);
        datos += FilaCsv(celdas);
    }
    if (!EscribirEnDisco(f, datos, Error)) {
        // A row half written would be a torn line: the file goes back to what it was.
        f.resize(antes);
        return false;
    }
    return true;
}
