// Who may talk to the API: the Host a loopback-only server answers to, the
// browser origins allowed, and the token.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

// Host header names of this machine's loopback, with the port we listen on or none.
// Anything else, on a loopback-only server, is a page that rebound its DNS name to us.
bool HostLocal(QByteArrayView Host, quint16 Puerto);

// An origin is allowed when listed exactly, or when it is the server's own origin
// (the page at "/" calling back, seen through the Host header).
bool OrigenPermitido(QByteArrayView Origen, const QStringList& Origenes, QByteArrayView Host);

// Compares a presented token with the configured one in time that does not depend
// on where they differ. An empty configured token matches nothing.
bool TokenValido(QByteArrayView Presentado, QByteArrayView Esperado);

// The token of "Authorization: Bearer <token>", or empty.
QByteArray TokenBearer(QByteArrayView Autorizacion);
