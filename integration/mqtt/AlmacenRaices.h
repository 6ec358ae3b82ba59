// The certificate authorities the computer trusts, put into a TLS context: the
// Windows "ROOT" store there, OpenSSL's system store (the distribution's CA
// bundle, or SSL_CERT_FILE / SSL_CERT_DIR) elsewhere. One file per platform.
#pragma once

#include <QString>

typedef struct ssl_ctx_st SSL_CTX;

// False with the reason in Spanish when no authority could be loaded.
bool CargarRaicesSistema(SSL_CTX* Ctx, QString& Error);
