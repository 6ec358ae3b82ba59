// The XDG autostart entry: pesalink.desktop in $XDG_CONFIG_HOME/autostart, or
// ~/.config/autostart when that is not set.
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

#include "ArranqueSistema.h"

namespace {

QString Archivo() {
    // Honours XDG_CONFIG_HOME, as the session that reads the folder does.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/pesalink.desktop");
}

// An Exec argument as the desktop entry format wants it: quoted, with its
// reserved characters escaped, and % doubled.
QString ArgumentoExec(const QString& Ruta) {
    QString r;
    for (QChar c : Ruta) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            r += QStringLiteral("\\\\");
        if (c == u'%')
            r += u'%';
        r += c;
    }
    return u'"' + r + u'"';
}

// The reverse of ArgumentoExec, for the one argument it writes; a value written by
// hand without quotes is taken up to its first space.
QString RutaExec(const QString& Exec) {
    if (!Exec.startsWith(u'"'))
        return Exec.section(u' ', 0, 0);
    QString r;
    for (qsizetype i = 1; i < Exec.size(); ++i) {
        const QChar c = Exec[i];
        if (c == u'"')
            break;
        if (c == u'\\' && Exec.mid(i, 2) == QStringLiteral("\\\\") && i + 2 < Exec.size()) {
            r += Exec[i + 2];
            i += 2;
            continue;
        }
        if (c == u'%' && i + 1 < Exec.size() && Exec[i + 1] == u'%')
            ++i;
        r += c;
    }
    return r;
}

} // namespace

QString TArranqueSistema::Destino() const {
    QFile f(Archivo());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString linea = in.readLine().trimmed();
        if (linea.startsWith(QStringLiteral("Exec=")))
            return RutaExec(linea.mid(5).trimmed());
    }
    return {};
}

bool TArranqueSistema::Escribir(QString& Error) const {
    const QString archivo = Archivo();
    if (!QDir().mkpath(QFileInfo(archivo).path())) {
        Error = QStringLiteral("No se pudo crear la carpeta %1.").arg(QFileInfo(archivo).path());
        return false;
    }
    QSaveFile f(archivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        Error = QStringLiteral("No se pudo escribir %1: %2").arg(archivo, f.errorString());
        return false;
    }
    QTextStream out(&f);
    out << "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Pesalink\n"
        << QString::fromUtf8("Comment=Peso en vivo de la báscula, al iniciar la sesión\n")
        << "Exec=" << ArgumentoExec(FPrograma) << "\n"
        << "Icon=pesalink\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
    out.flush();
    if (!f.commit()) {
        Error = QStringLiteral("No se pudo escribir %1: %2").arg(archivo, f.errorString());
        return false;
    }
    return true;
}

bool TArranqueSistema::Quitar(QString& Error) const {
    QFile f(Archivo());
    if (!f.exists() || f.remove())
        return true;
    Error = QStringLiteral("No se pudo borrar %1: %2").arg(f.fileName(), f.errorString());
    return false;
}
