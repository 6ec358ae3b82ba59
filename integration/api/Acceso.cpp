/*
 * Decides from raw header values whether a request may be served; the functions keep no state.
 */
#include "Acceso.h"

bool HostLocal(QByteArrayView Host, quint16 Puerto) {
    QByteArrayView nombre = Host;
    const qsizetype dos = Host.lastIndexOf(':');
    // A colon inside brackets is part of an IPv6 address: "[::1]" ends in ":1]" and stays whole,
    // while "[::1]:8080" ends in ":8080", whose number must equal Puerto.
    if (dos >= 0 && !Host.sliced(dos).contains(']')) {
        if (Host.sliced(dos + 1) != QByteArray::number(Puerto))
            return false;
        nombre = Host.first(dos);
    }
    const QByteArray minus = nombre.toByteArray().toLower();
    return minus == "127.0.0.1" || minus == "localhost" || minus == "[::1]";
}

bool OrigenPermitido(QByteArrayView Origen, const QStringList& Origenes, QByteArrayView Host) {
    if (Origen.isEmpty())
        return false;
    const QString origen = QString::fromUtf8(Origen);
    if (Origenes.contains(origen, Qt::CaseSensitive))
        return true;
    return !Host.isEmpty() && Origen == QByteArray("http://") + Host.toByteArray();
}

bool TokenValido(QByteArrayView Presentado, QByteArrayView Esperado) {
    if (Esperado.isEmpty())
        return false;
    // Walk the whole presented token whatever happens, so the time says nothing.
    unsigned diferencia = Presentado.size() != Esperado.size();
    // A length mismatch has already set diferencia, so a token that merely repeats the expected
    // one still fails. The modulo keeps the index in range and relies on Esperado not being empty,
    // checked above.
    for (qsizetype i = 0; i < Presentado.size(); ++i) {
        const char esperado = Esperado[i % Esperado.size()];
        diferencia |= static_cast<unsigned char>(Presentado[i] ^ esperado);
    }
    return diferencia == 0;
}

QByteArray TokenBearer(QByteArrayView Autorizacion) {
    const QByteArrayView prefijo("bearer ");
    if (Autorizacion.size() <= prefijo.size() ||
        Autorizacion.first(prefijo.size()).toByteArray().toLower() != prefijo)
        return {};
    return Autorizacion.sliced(prefijo.size()).trimmed().toByteArray();
}
