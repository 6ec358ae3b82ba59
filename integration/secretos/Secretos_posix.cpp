// The secrets live in one JSON object in a file beside the settings, mode 0600.
// A file that others can read or write, or that belongs to someone else, is not
// trusted (as ssh treats a private key): its secrets are not used, and the next save
// replaces it with a private file holding only what is saved then.
#include "Secretos.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Marca = QStringLiteral("archivo");

std::filesystem::path ArchivoSecretos(const std::filesystem::path& ConfigFile) {
    std::filesystem::path p = ConfigFile;
    return p.replace_extension(".secretos");
}

QString Nombre(const std::filesystem::path& P) {
    return QString::fromStdString(P.string());
}

QString ErrorSistema(int Err) {
    return QString::fromLocal8Bit(std::strerror(Err));
}

// Reads the secrets file; an absent file is an empty set. False (with Error) when
// it cannot be read or must not be trusted.
bool Leer(const std::filesystem::path& Archivo, QJsonObject& Secretos, QString& Error) {
    Secretos = {};
    // Non-blocking: a FIFO planted in its place must not hang the start.
    const int fd = ::open(Archivo.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        Error = QStringLiteral("No se puede leer el archivo de secretos %1: %2")
                    .arg(Nombre(Archivo), ErrorSistema(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Error = QStringLiteral("El archivo de secretos %1 no es un archivo normal: no se usa. "
                               "Vuelva a escribir la contraseña.")
                    .arg(Nombre(Archivo));
        return false;
    }
    if (st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0) {
        ::close(fd);
        Error =
            QStringLiteral("El archivo de secretos %1 pueden leerlo o cambiarlo otros usuarios: "
                           "no se usa. Vuelva a escribir la contraseña.")
                .arg(Nombre(Archivo));
        return false;
    }
    QByteArray datos;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        datos.append(buf, n);
    ::close(fd);
    Secretos = QJsonDocument::fromJson(datos).object();
    return true;
}

bool Escribir(const std::filesystem::path& Archivo, const QJsonObject& Secretos, QString& Error) {
    if (Secretos.isEmpty()) {
        if (::unlink(Archivo.c_str()) != 0 && errno != ENOENT) {
            Error = QStringLiteral("No se puede borrar el archivo de secretos %1: %2")
                        .arg(Nombre(Archivo), ErrorSistema(errno));
            return false;
        }
        return true;
    }
    // mkstemp creates the file 0600 before a byte is in it; rename then swaps it in
    // whole, so the secrets are never readable by others, not even for a moment.
    std::string temporal = Archivo.string() + ".XXXXXX";
    const int fd = ::mkstemp(temporal.data());
    if (fd < 0) {
        Error = QStringLiteral("No se puede escribir el archivo de secretos %1: %2")
                    .arg(Nombre(Archivo), ErrorSistema(errno));
        return false;
    }
    const QByteArray datos = QJsonDocument(Secretos).toJson(QJsonDocument::Compact);
    int err = 0;
    const auto paso = [&err](bool Bien) {
        if (!Bien && err == 0)
            err = errno;
        return Bien;
    };
    bool ok = paso(::fchmod(fd, 0600) == 0);
    for (qsizetype hecho = 0; ok && hecho < datos.size();) {
        const ssize_t n = ::write(fd, datos.constData() + hecho, datos.size() - hecho);
        ok = paso(n > 0);
        hecho += n;
    }
    ok = ok && paso(::fsync(fd) == 0);
    ok = paso(::close(fd) == 0) && ok;
    ok = ok && paso(::rename(temporal.c_str(), Archivo.c_str()) == 0);
    if (!ok) {
        Error = QStringLiteral("No se puede escribir el archivo de secretos %1: %2")
                    .arg(Nombre(Archivo), ErrorSistema(err));
        ::unlink(temporal.c_str());
        return false;
    }
    return true;
}

} // namespace

bool GuardarSecreto(const std::filesystem::path& ConfigFile, const QString& Nombre,
                    const QString& Valor, QString& ValorEnIni, QString& Error) {
    const std::filesystem::path archivo = ArchivoSecretos(ConfigFile);
    QJsonObject secretos;
    QString ignorado;
    if (!Leer(archivo, secretos, ignorado))
        secretos = {}; // untrusted or unreadable: start a private file afresh
    if (Valor.isEmpty())
        secretos.remove(Nombre);
    else
        secretos[Nombre] = Valor;
    if (!Escribir(archivo, secretos, Error))
        return false;
    ValorEnIni = Valor.isEmpty() ? QString() : Marca;
    return true;
}

QString LeerSecreto(const std::filesystem::path& ConfigFile, const QString& Nombre,
                    const QString& ValorEnIni, QString* Error) {
    if (ValorEnIni.isEmpty())
        return {};
    if (ValorEnIni.startsWith(QStringLiteral("dpapi:"))) {
        if (Error)
            *Error = QStringLiteral("La contraseña se guardó cifrada en otro sistema (Windows): "
                                    "vuelva a escribirla.");
        return {};
    }
    if (ValorEnIni != Marca)
        return ValorEnIni;
    QJsonObject secretos;
    QString error;
    if (!Leer(ArchivoSecretos(ConfigFile), secretos, error)) {
        if (Error)
            *Error = error;
        return {};
    }
    return secretos.value(Nombre).toString();
}
