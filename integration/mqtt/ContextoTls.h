// The TLS context of one connection to the broker: the broker's certificate is
// verified against the given CA file or, without one, the authorities the computer
// trusts, and must name the host; a client certificate is presented when given.
// What the handshake learnt (the verification error, the broker's alert) is kept
// for the words of a failure.
#pragma once

#include <QString>
#include <memory>

typedef struct ssl_ctx_st SSL_CTX;

struct TOpcionesTls {
    QString Host;
    QString CaFile;   // empty: the system's authorities
    QString CertFile; // empty: no client certificate
    QString KeyFile;  // empty: the key is in CertFile
    QString ClaveKey; // the key file's passphrase, if it has one
};

class TContextoTls {
  public:
    ~TContextoTls();
    TContextoTls(const TContextoTls&) = delete;
    TContextoTls& operator=(const TContextoTls&) = delete;

    // Null with Error in Spanish when the files cannot be used.
    static std::unique_ptr<TContextoTls> Crear(const TOpcionesTls& O, QString& Error);

    // The context (this object keeps a reference; the user takes its own).
    SSL_CTX* Ctx() const { return FCtx; }
    // Why the last connection failed, in Spanish; empty when TLS learnt nothing.
    // Aceptada: the broker had accepted the connection.
    QString Motivo(bool Aceptada) const;

  private:
    TContextoTls() = default;
    SSL_CTX* FCtx = nullptr;
    long FVerificacion = 0;  // the first X509_V_ERR_* of the broker's chain
    int FAlerta = 0;         // the fatal alert the broker sent, plus one
    bool FNegociado = false; // the handshake was completed
    QString FHost;
    bool FConCertificado = false;
    friend struct TLlamadasTls;
};
