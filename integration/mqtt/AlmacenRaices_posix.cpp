/*
 * Points a TLS context at OpenSSL's default certificate locations, with failure told in Spanish.
 */
#include "AlmacenRaices.h"

#include <openssl/ssl.h>

bool CargarRaicesSistema(SSL_CTX* Ctx, QString& Error) {
    if (SSL_CTX_set_default_verify_paths(Ctx) == 1)
        return true;
    Error = QStringLiteral("no se pudo leer el almacén de certificados del sistema");
    return false;
}
