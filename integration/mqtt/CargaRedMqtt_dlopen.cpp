#include <QFileInfo>
#include <dlfcn.h>
#include <filesystem>

#include "RedMqtt.h"

namespace {

QString Falta(const QString& Detalle) {
    return QStringLiteral("MQTT no disponible: no se puede cargar el módulo %1 (%2)")
        .arg(QString::fromUtf8(ArchivoRedMqtt), Detalle);
}

// Where the module is: the package's private folder beside the program's own
// (/usr/bin and /usr/lib/pesalink), the program's folder, then the run path the
// build gives its programs.
QStringList RutasPrograma() {
    std::error_code e;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", e);
    QStringList rutas;
    if (!e) {
        const QString dir = QString::fromStdString(exe.parent_path().string());
        rutas << dir + QStringLiteral("/../lib/pesalink/") + QString::fromUtf8(ArchivoRedMqtt)
              << dir + u'/' + QString::fromUtf8(ArchivoRedMqtt);
    }
    rutas << QString::fromUtf8(ArchivoRedMqtt);
    return rutas;
}

} // namespace

const TRedMqtt* CargarRedMqtt(const QStringList& Rutas, QString& Error) {
    QString detalle = QStringLiteral("no está instalado");
    for (const QString& ruta : Rutas) {
        const bool conCarpeta = ruta.contains(u'/');
        if (conCarpeta && !QFileInfo::exists(ruta))
            continue;
        void* h = dlopen(QFile::encodeName(ruta).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            detalle = QString::fromLocal8Bit(dlerror());
            // A file that is there and does not load is the fault to tell; a bare
            // name not found just means the program's folders had none.
            if (conCarpeta)
                break;
            continue;
        }
        using TEntrada = const TRedMqtt* (*)();
        auto entrada = reinterpret_cast<TEntrada>(dlsym(h, "pesalink_red_mqtt"));
        const TRedMqtt* red = entrada ? entrada() : nullptr;
        if (red && red->Version == VersionRedMqtt)
            return red;
        dlclose(h);
        Error = QStringLiteral("MQTT no disponible: %1 no es el módulo MQTT de esta versión de "
                               "Pesalink")
                    .arg(ruta);
        return nullptr;
    }
    Error = Falta(detalle);
    return nullptr;
}

const TRedMqtt* RedMqtt(QString& Error) {
    // Once: the module stays for the life of the program, and so does a failure
    // (an installation does not mend itself while the program runs).
    static QString fallo;
    static const TRedMqtt* const red = CargarRedMqtt(RutasPrograma(), fallo);
    if (!red)
        Error = fallo;
    return red;
}
