/*
 * Mirrors a queue of captures in memory and in a log file. Cargar replays the log into FPendientes
 * and then rewrites it; afterwards Agregar and Confirmar change the deque first and record the
 * change through Escribir, which syncs every line to disk. Cargar discards what is in memory, so
 * it belongs before the first Agregar. FFile stays open between appends and is closed before the
 * file is replaced.
 */
#include "EspoolCapturas.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Goes through UTF-16 so that accents in a path do not depend on the local code page.
QString Nombre(const std::filesystem::path& P) {
    return QString::fromStdU16String(P.u16string());
}

// Past this many acknowledgement lines behind a backlog that never empties, the
// file is rewritten so it does not grow without end.
constexpr int MaxConfirmadas = 1000;

} // namespace

TEspoolCapturas::TEspoolCapturas(std::filesystem::path Archivo) : FArchivo(std::move(Archivo)) {
    FFile.setFileName(Nombre(FArchivo));
}

bool TEspoolCapturas::Cargar(QString& Error) {
    FFile.close();
    FPendientes.clear();
    FConfirmadas = 0;
    QFile f(Nombre(FArchivo));
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("No se puede leer la cola de capturas %1: %2")
                    .arg(Nombre(FArchivo), f.errorString());
        return false;
    }
    while (!f.atEnd()) {
        const QByteArray linea = f.readLine().trimmed();
        const QJsonObject o = QJsonDocument::fromJson(linea).object();
        // Replayed in file order: capture A, capture B, confirmada A leaves only B. A torn line
        // parses to an empty object, matches neither branch and is dropped.
        if (o.contains(u"confirmada")) {
            const QString id = o.value(u"confirmada").toString();
            std::erase_if(FPendientes, [&](const TCapturaPendiente& p) { return p.Id == id; });
        } else if (o.value(u"id").isString()) {
            FPendientes.push_back({o.value(u"id").toString(), linea, -1});
        }
    }
    f.close();
    return Reescribir(Error);
}

bool TEspoolCapturas::Agregar(const QString& Id, const QByteArray& Carga, QString& Error) {
    // Kept even if the write fails, so the capture can still be sent in this run; Captura takes it
    // from the back of the deque.
    FPendientes.push_back({Id, Carga, -1});
    return Escribir(Carga, Error);
}

bool TEspoolCapturas::Confirmar(QString Id, QString& Error) {
    const auto it = std::find_if(FPendientes.begin(), FPendientes.end(),
                                 [&](const TCapturaPendiente& p) { return p.Id == Id; });
    if (it == FPendientes.end())
        return true;
    FPendientes.erase(it);
    if (FPendientes.empty()) {
        FConfirmadas = 0;
        if (!FFile.isOpen() && !Abrir(Error))
            return false;
        // Truncating replaces the acknowledgement line, since no line in the file matters any
        // more.
        if (!FFile.resize(0)) {
            Error = QStringLiteral("No se puede vaciar la cola de capturas %1: %2")
                        .arg(Nombre(FArchivo), FFile.errorString());
            return false;
        }
        return true;
    }
    // Both limits must be passed: with 10 pending the rewrite comes at acknowledgement 1001, with
    // 600 pending at 1201. The confirmed capture has already left the deque, so the rewrite omits
    // it.
    if (++FConfirmadas > MaxConfirmadas && FConfirmadas > 2 * static_cast<int>(FPendientes.size()))
        return Reescribir(Error);
    QJsonObject o;
    o[u"confirmada"] = Id;
    return Escribir(QJsonDocument(o).toJson(QJsonDocument::Compact), Error);
}

bool TEspoolCapturas::Abrir(QString& Error) {
    if (FFile.isOpen())
        return true;
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Append)) {
        Error = QStringLiteral("No se puede escribir la cola de capturas %1: %2")
                    .arg(Nombre(FArchivo), FFile.errorString());
        return false;
    }
    return true;
}

// Down to the disk, as the capture log: a capture the broker has not acknowledged
// must survive a power cut.
bool TEspoolCapturas::SincronizarDisco() {
#ifdef Q_OS_WIN
    return _commit(FFile.handle()) == 0;
#else
    return fsync(FFile.handle()) == 0;
#endif
}

bool TEspoolCapturas::Escribir(const QByteArray& Linea, QString& Error) {
    if (!Abrir(Error))
        return false;
    // The order matters: write may only fill Qt's buffer, flush hands it to the system, and the
    // sync forces it to disk.
    if (FFile.write(Linea + '\n') != Linea.size() + 1 || !FFile.flush() || !SincronizarDisco()) {
        Error = QStringLiteral("No se puede escribir la cola de capturas %1: %2")
                    .arg(Nombre(FArchivo), FFile.errorString());
        FFile.close();
        return false;
    }
    return true;
}

bool TEspoolCapturas::Reescribir(QString& Error) {
    // An append handle left open could go on writing to the file that was replaced.
    FFile.close();
    FConfirmadas = 0;
    if (FPendientes.empty() && FFile.remove())
        return true;
    QSaveFile f(Nombre(FArchivo));
    if (f.open(QIODevice::WriteOnly)) {
        for (const TCapturaPendiente& p : FPendientes)
            f.write(p.Carga + '\n');
        if (f.commit())
            return true;
    }
    Error = QStringLiteral("No se puede escribir la cola de capturas %1: %2")
                .arg(Nombre(FArchivo), f.errorString());
    return false;
}
