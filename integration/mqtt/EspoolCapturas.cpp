#include "EspoolCapturas.h"

#include "ArchivoDisco.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>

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
    QFile f;
    bool existe = false;
    QString motivo;
    if (!AbrirParaLeer(f, Nombre(FArchivo), existe, motivo)) {
        if (!existe)
            return true;
        Error = QStringLiteral("No se puede leer la cola de capturas %1: %2")
                    .arg(Nombre(FArchivo), motivo);
        return false;
    }
    while (!f.atEnd()) {
        const QByteArray linea = f.readLine().trimmed();
        const QJsonObject o = QJsonDocument::fromJson(linea).object();
        if (o.contains(u"confirmada")) {
            const QString id = o.value(u"confirmada").toString();
            std::erase_if(FPendientes, [&](const TCapturaPendiente& p) { return p.Id == id; });
        } else if (o.value(u"id").isString()) {
            FPendientes.push_back({o.value(u"id").toString(), linea, -1, true});
        }
    }
    f.close();
    return Reescribir(Error);
}

bool TEspoolCapturas::Agregar(const QString& Id, const QByteArray& Carga, QString& Error) {
    FPendientes.push_back({Id, Carga, -1, false});
    return Reintentar(Error);
}

bool TEspoolCapturas::Reintentar(QString& Error) {
    // In the order taken, so that a restart sends them in that order.
    for (TCapturaPendiente& p : FPendientes) {
        if (p.EnDisco)
            continue;
        if (!Escribir(p.Carga, Error))
            return false;
        p.EnDisco = true;
    }
    return true;
}

int TEspoolCapturas::SoloEnMemoria() const {
    return static_cast<int>(std::count_if(FPendientes.begin(), FPendientes.end(),
                                          [](const TCapturaPendiente& p) { return !p.EnDisco; }));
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
    QString motivo;
    if (!AbrirParaAnadir(FFile, Nombre(FArchivo), motivo)) {
        Error = QStringLiteral("No se puede escribir la cola de capturas %1: %2")
                    .arg(Nombre(FArchivo), motivo);
        return false;
    }
    return true;
}

bool TEspoolCapturas::Escribir(const QByteArray& Linea, QString& Error) {
    if (!Abrir(Error))
        return false;
    // Like the capture log: on the disk before the capture counts as kept.
    const qint64 antes = FFile.size();
    QString motivo;
    if (!EscribirEnDisco(FFile, Linea + '\n', motivo)) {
        Error = QStringLiteral("No se puede escribir la cola de capturas %1: %2")
                    .arg(Nombre(FArchivo), motivo);
        // Half a line would be dropped on loading, and would glue the next one to it.
        FFile.resize(antes);
        FFile.close();
        return false;
    }
    return true;
}

bool TEspoolCapturas::Reescribir(QString& Error) {
    FFile.close();
    FConfirmadas = 0;
    if (FPendientes.empty()) {
        // Removing a link removes the link, never what it points at.
        QFile::remove(Nombre(FArchivo));
        const QFileInfo queda(Nombre(FArchivo));
        if (!queda.exists() && !queda.isSymLink())
            return true;
    }
    // The new file is renamed over whatever stands there: a link planted in its
    // place is replaced, not written through.
    QSaveFile f(Nombre(FArchivo));
    f.setDirectWriteFallback(false);
    if (f.open(QIODevice::WriteOnly)) {
        for (const TCapturaPendiente& p : FPendientes)
            f.write(p.Carga + '\n');
        if (f.commit()) {
            for (TCapturaPendiente& p : FPendientes)
                p.EnDisco = true;
            return true;
        }
    }
    Error = QStringLiteral("No se puede escribir la cola de capturas %1: %2")
                .arg(Nombre(FArchivo), f.errorString());
    return false;
}
