/*
 * Builds an OpenSSL client context from the given options and turns what went wrong in a handshake
 * into Spanish words. Crear loads the authorities, then the client certificate and its key, then
 * sets the host to check, and returns null when a file cannot be used. During the handshake
 * OpenSSL calls into TLlamadasTls, which finds the object through the context and stores the first
 * verification error, the first fatal alert and whether it completed. Motivo reads those fields
 * afterwards, so it must be asked before the object is dropped.
 */
#include "ContextoTls.h"

#include <QFile>
#include <cstring>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "AlmacenRaices.h"

namespace {

struct TBorrarBio {
    void operator()(BIO* B) const { BIO_free(B); }
};
using TBio = std::unique_ptr<BIO, TBorrarBio>;

// The file read whole, so a path in any script works on every platform.
bool LeerArchivo(const QString& Ruta, const QString& Que, QByteArray& Datos, QString& Error) {
    QFile f(Ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("no se puede abrir %1 %2").arg(Que, Ruta);
        return false;
    }
    Datos = f.readAll();
    return true;
}

// The BIO reads the array in place without copying, so Datos must outlive it and stay unchanged.
TBio Memoria(const QByteArray& Datos) {
    return TBio(BIO_new_mem_buf(Datos.constData(), static_cast<int>(Datos.size())));
}

bool CargarCa(SSL_CTX* Ctx, const QString& Ruta, QString& Error) {
    const QString que = QStringLiteral("el archivo de la CA");
    QByteArray datos;
    if (!LeerArchivo(Ruta, que, datos, Error))
        return false;
    // Borrowed from the context, so it is not freed here.
    X509_STORE* almacen = SSL_CTX_get_cert_store(Ctx);
    int n = 0;
    TBio bio = Memoria(datos);
    while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(almacen, x) == 1)
            ++n;
        // The store takes its own reference, so this one is released whether or not the add
        // worked.
        X509_free(x);
    }
    ERR_clear_error(); // the end of the file reads as an error
    // One usable certificate is enough; a file with none is an error rather than an empty trust
    // list.
    if (n > 0)
        return true;
    Error = QStringLiteral("%1 %2 no contiene certificados PEM").arg(que, Ruta);
    return false;
}

// OpenSSL's passphrase callback: it returns the length copied, with no terminator, or -1 to give
// up. A phrase longer than Tam is refused, not cut. Having a callback at all matters, since
// without one OpenSSL would ask on the terminal.
int DarFrase(char* Buf, int Tam, int, void* Frase) {
    const auto* f = static_cast<const QByteArray*>(Frase);
    if (f->isEmpty() || f->size() > Tam)
        return -1;
    std::memcpy(Buf, f->constData(), static_cast<size_t>(f->size()));
    return static_cast<int>(f->size());
}

// The client certificate (followed by its chain, if the file holds one) and its key.
bool CargarCliente(SSL_CTX* Ctx, const TOpcionesTls& O, QString& Error) {
    const QString queCert = QStringLiteral("el certificado de cliente");
    QByteArray cert;
    if (!LeerArchivo(O.CertFile, queCert, cert, Error))
        return false;
    TBio bio = Memoria(cert);
    // The first certificate in the file must be the client's own. The loop below goes on from
    // where this read stopped and takes the rest as its chain.
    X509* hoja = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
    if (!hoja || SSL_CTX_use_certificate(Ctx, hoja) != 1) {
        // Freeing null is allowed, so both failures share this path.
        X509_free(hoja);
        ERR_clear_error();
        Error = QStringLiteral("%1 %2 no es un certificado PEM").arg(queCert, O.CertFile);
        return false;
    }
    X509_free(hoja);
    while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
        SSL_CTX_add0_chain_cert(Ctx, x); // owned by the context from here
    ERR_clear_error();

    // One file may hold both: the PEM reader skips the certificate blocks until it meets a key.
    const QString ruta = O.KeyFile.isEmpty() ? O.CertFile : O.KeyFile;
    const QString queKey = QStringLiteral("la clave privada");
    QByteArray key;
    if (!LeerArchivo(ruta, queKey, key, Error))
        return false;
    QByteArray frase = O.ClaveKey.toUtf8();
    TBio bioKey = Memoria(key);
    EVP_PKEY* k = PEM_read_bio_PrivateKey(bioKey.get(), nullptr, DarFrase, &frase);
    frase.fill('\0');
    ERR_clear_error();
    if (!k) {
        // Encrypted PEM keys carry this word in their header, which tells a missing or wrong
        // phrase from a file that is no key.
        if (key.contains("ENCRYPTED"))
            Error = O.ClaveKey.isEmpty()
                        ? QStringLiteral("%1 %2 está protegida con una frase y no se ha dado")
                              .arg(queKey, ruta)
                        : QStringLiteral("la frase de %1 %2 no es correcta").arg(queKey, ruta);
        else
            Error = QStringLiteral("%1 %2 no es una clave PEM").arg(queKey, ruta);
        return false;
    }
    // Compares the key with the certificate loaded above, so the certificate has to go in first.
    const bool usada = SSL_CTX_use_PrivateKey(Ctx, k) == 1 && SSL_CTX_check_private_key(Ctx) == 1;
    EVP_PKEY_free(k);
    ERR_clear_error();
    if (!usada) {
        Error = QStringLiteral("%1 %2 no corresponde al certificado de cliente").arg(queKey, ruta);
        return false;
    }
    return true;
}

} // namespace

// OpenSSL's callbacks reach the object through the context's application data.
struct TLlamadasTls {
    static TContextoTls* De(const SSL* S) {
        return static_cast<TContextoTls*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(S)));
    }
    // Only takes notes: Ok is returned unchanged, so OpenSSL's verdict stands. The first error is
    // kept, as later ones may merely follow from it.
    static int Verificar(int Ok, X509_STORE_CTX* X) {
        if (!Ok) {
            const auto* s = static_cast<const SSL*>(
                X509_STORE_CTX_get_ex_data(X, SSL_get_ex_data_X509_STORE_CTX_idx()));
            if (TContextoTls* c = s ? De(s) : nullptr; c && c->FVerificacion == 0)
                c->FVerificacion = X509_STORE_CTX_get_error(X);
        }
        return Ok;
    }
    static void Informar(const SSL* S, int Donde, int Valor) {
        TContextoTls* c = De(S);
        if (!c)
            return;
        // Valor holds the level in its high byte and the alert in the low one. A fatal handshake
        // failure arrives as 0x0228: level 2, alert 40, stored as 41 so that 0 can mean none.
        if ((Donde & SSL_CB_READ_ALERT) && (Valor >> 8) == SSL3_AL_FATAL && c->FAlerta == 0)
            c->FAlerta = (Valor & 0xff) + 1;
        if (Donde & SSL_CB_HANDSHAKE_DONE)
            c->FNegociado = true;
    }
};

// The connection may hold its own reference to the context and outlive this object. With the
// application data cleared, De gives null and both callbacks leave the object alone.
TContextoTls::~TContextoTls() {
    if (FCtx) {
        SSL_CTX_set_app_data(FCtx, nullptr);
        SSL_CTX_free(FCtx);
    }
}

// The early returns need no clean-up of their own: r's destructor frees the context.
std::unique_ptr<TContextoTls> TContextoTls::Crear(const TOpcionesTls& O, QString& Error) {
    std::unique_ptr<TContextoTls> r(new TContextoTls);
    r->FHost = O.Host;
    r->FConCertificado = !O.CertFile.isEmpty();
    r->FCtx = SSL_CTX_new(TLS_client_method());
    if (!r->FCtx) {
        Error = QStringLiteral("no se pudo preparar TLS");
        return nullptr;
    }
    SSL_CTX* ctx = r->FCtx;
    // The address stays valid after the return, since moving the unique_ptr does not move the
    // object.
    SSL_CTX_set_app_data(ctx, r.get());
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION);
    // A CA file replaces the system's authorities; it is not added to them.
    if (O.CaFile.isEmpty() ? !CargarRaicesSistema(ctx, Error) : !CargarCa(ctx, O.CaFile, Error))
        return nullptr;
    if (!O.CertFile.isEmpty() && !CargarCliente(ctx, O, Error))
        return nullptr;
    // Reported here because CargarCliente, the only place that reads the key, is skipped without a
    // certificate.
    if (O.CertFile.isEmpty() && !O.KeyFile.isEmpty()) {
        Error = QStringLiteral("hay clave privada pero falta el certificado de cliente");
        return nullptr;
    }
    // The certificate must name the host: an address literal as an IP entry, any
    // other as a DNS name.
    X509_VERIFY_PARAM* p = SSL_CTX_get0_param(ctx);
    const QByteArray host = O.Host.toUtf8();
    // Doubles as the test for an address: it fails on a name, and that error is cleared before the
    // DNS check is set.
    if (X509_VERIFY_PARAM_set1_ip_asc(p, host.constData()) != 1) {
        ERR_clear_error();
        // A wildcard must fill a whole label: * may match, mq* may not.
        X509_VERIFY_PARAM_set_hostflags(p, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        X509_VERIFY_PARAM_set1_host(p, host.constData(), static_cast<size_t>(host.size()));
    }
    // With SSL_VERIFY_PEER a failed check ends the handshake.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, TLlamadasTls::Verificar);
    SSL_CTX_set_info_callback(ctx, TLlamadasTls::Informar);
    return r;
}

// Our own verdict on the broker's certificate comes first: once it has failed, an alert adds
// nothing. Then the broker's fatal alert, if one was seen.
QString TContextoTls::Motivo(bool Aceptada) const {
    switch (FVerificacion) {
    case 0:
        break;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return QStringLiteral("el certificado del servidor no es de %1").arg(FHost);
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return QStringLiteral("el certificado del servidor ha caducado");
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return QStringLiteral("el certificado del servidor aún no es válido (¿fecha del equipo?)");
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return QStringLiteral("el certificado del servidor no lo firma una autoridad de confianza");
    default:
        return QStringLiteral("el certificado del servidor no es válido (error %1)")
            .arg(FVerificacion);
    }
    // Undoes the plus one: 0 becomes -1, no alert, and 41 becomes 40, SSL_AD_HANDSHAKE_FAILURE.
    switch (FAlerta - 1) {
    case -1:
        // With TLS 1.3 a broker judges the client's certificate after the handshake;
        // its alert may be lost when it closes the connection at once.
        if (FNegociado && !Aceptada)
            return FConCertificado
                       ? QStringLiteral("el servidor cortó la conexión; quizá no acepta el "
                                        "certificado de cliente")
                       : QStringLiteral("el servidor cortó la conexión; quizá exige un "
                                        "certificado de cliente");
        // Empty leaves the caller with its own reason for the failure.
        return {};
    case SSL_AD_CERTIFICATE_REQUIRED:
        return QStringLiteral("el servidor exige un certificado de cliente");
    case SSL_AD_HANDSHAKE_FAILURE:
        // What a TLS 1.2 server answers to a missing certificate, among other things.
        return FConCertificado ? QStringLiteral("el servidor rechaza la negociación TLS")
                               : QStringLiteral("el servidor rechaza la negociación TLS (¿exige un "
                                                "certificado de cliente?)");
    case SSL_AD_BAD_CERTIFICATE:
    case SSL_AD_UNKNOWN_CA:
    case SSL_AD_CERTIFICATE_UNKNOWN:
    case SSL_AD_CERTIFICATE_EXPIRED:
    case SSL_AD_CERTIFICATE_REVOKED:
    case SSL_AD_UNSUPPORTED_CERTIFICATE:
        return QStringLiteral("el servidor no acepta el certificado de cliente");
    case SSL_AD_PROTOCOL_VERSION:
        return QStringLiteral("el servidor no admite TLS 1.2 ni posterior");
    default:
        return QStringLiteral("el servidor corta la conexión TLS (alerta %1)").arg(FAlerta - 1);
    }
}
