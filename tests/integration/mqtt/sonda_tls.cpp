// The publisher in a program of its own, to be run as a Windows program under Wine
// against a broker of the host (tls_wine.sh): connects over TLS with the given
// files, takes one capture, prints each state and ends once it is connected and
// the capture is out, or once the connection is refused.
//   sonda_tls <spool> <port> <topic> <ca> <cert> <key> <passphrase> [--raiz <ca.pem>]
// An empty argument leaves that setting out. --raiz puts that CA into the
// user's root store first (tls_wine.sh takes it out), so the system's store is
// what trusts the broker.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>
#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>
#endif

#include "Fixturas.h"
#include "PublicadorMqtt.h"

namespace {

QByteArray Der(const QString& Pem) {
    QFile f(Pem);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray b64;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (!l.startsWith("-----"))
            b64 += l.trimmed();
    return QByteArray::fromBase64(b64);
}

#ifdef _WIN32
// Into the current user's ROOT store, as the certificate manager would put it.
bool EnRaices(const QByteArray& Der) {
    HCERTSTORE s =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
    if (!s)
        return false;
    const bool ok = CertAddEncodedCertificateToStore(
        s, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(Der.constData()),
        static_cast<DWORD>(Der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(s, 0);
    return ok;
}
#else
bool EnRaices(const QByteArray&) {
    return false;
}
#endif

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 8 && !(a.size() == 10 && a[8] == QStringLiteral("--raiz"))) {
        std::fprintf(stderr, "uso: sonda_tls <spool> <puerto> <tema> <ca> <cert> <key> <frase> "
                             "[--raiz <ca.pem>]\n");
        return 2;
    }
    const QByteArray raiz = a.size() == 10 ? Der(a[9]) : QByteArray();
    if (a.size() == 10 && (raiz.isEmpty() || !EnRaices(raiz))) {
        std::fprintf(stderr, "no se pudo poner la CA en el almacén raíz\n");
        return 2;
    }
    TPublicadorMqtt p(a[1].toStdString());
    TAjustesMqtt m = AjustesLocales(static_cast<quint16>(a[2].toUInt()), a[3]);
    m.Tls = true;
    m.CaFile = a[4];
    m.CertFile = a[5];
    m.KeyFile = a[6];
    m.ClaveKey = a[7];
    int fin = 1;
    p.OnEstado = [&](const QString& e) {
        std::printf("%s\n", e.toUtf8().constData());
        std::fflush(stdout);
        if (e.startsWith(QStringLiteral("Conectado"))) {
            fin = 0;
            QTimer::singleShot(1500, &app, &QCoreApplication::quit); // the capture goes out
        } else if (e.startsWith(QStringLiteral("Sin conexión"))) {
            fin = 0;
            app.quit();
        }
    };
    p.Iniciar(m);
    p.Conexion(TEnlace::Conectado);
    p.Captura(UnaCaptura(1));
    QTimer::singleShot(30000, &app, &QCoreApplication::quit);
    app.exec();
    p.OnEstado = nullptr;
    p.Detener();
    return fin;
}
