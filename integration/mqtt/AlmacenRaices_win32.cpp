#include "AlmacenRaices.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <windows.h>
// After windows.h, which it needs; after OpenSSL's headers, whose names it shadows.
#include <wincrypt.h>

bool CargarRaicesSistema(SSL_CTX* Ctx, QString& Error) {
    // OpenSSL knows no Windows store: each root certificate is copied in, as DER.
    HCERTSTORE almacen = CertOpenSystemStoreW(0, L"ROOT");
    if (!almacen) {
        Error = QStringLiteral("no se pudo abrir el almacén de certificados raíz de Windows "
                               "(error %1)")
                    .arg(GetLastError());
        return false;
    }
    X509_STORE* destino = SSL_CTX_get_cert_store(Ctx);
    int copiados = 0;
    PCCERT_CONTEXT c = nullptr;
    while ((c = CertEnumCertificatesInStore(almacen, c)) != nullptr) {
        const unsigned char* p = c->pbCertEncoded;
        X509* x = d2i_X509(nullptr, &p, static_cast<long>(c->cbCertEncoded));
        if (!x)
            continue; // a certificate OpenSSL cannot read cannot be trusted by it either
        if (X509_STORE_add_cert(destino, x) == 1)
            ++copiados;
        X509_free(x);
    }
    CertCloseStore(almacen, 0);
    if (copiados > 0)
        return true;
    Error = QStringLiteral("el almacén de certificados raíz de Windows está vacío");
    return false;
}
