#include "ConexionHttp.h"

#include <QTcpSocket>

namespace {

// Qt stops reading from the kernel once this much waits unread: a client cannot
// make us hold more than a request and a bit.
constexpr qint64 MaxLecturaPendiente = MaxCabeceraHttp + MaxCuerpoHttp + 4096;
// Responses a pipelining client has not read yet: past this we stop reading its
// requests until it catches up.
constexpr qint64 MaxEscrituraPendiente = 256 * 1024;
// After refusing, keep reading and discarding for a moment so the client sees the
// answer instead of a reset.
constexpr int DespedidaMs = 2000;

} // namespace

TConexionHttp::TConexionHttp(QTcpSocket* Socket, TEnlace Enlace, QObject* Padre)
    : QObject(Padre), FSocket(Socket), FEnlace(std::move(Enlace)) {
    FSocket->setParent(this);
    FSocket->setReadBufferSize(MaxLecturaPendiente);
    FPlazo.setSingleShot(true);
    FPlazo.setInterval(PlazoPeticionMs);
    FDespedida.setSingleShot(true);
    FDespedida.setInterval(DespedidaMs);
    connect(FSocket, &QTcpSocket::readyRead, this, &TConexionHttp::Procesar);
    connect(FSocket, &QTcpSocket::bytesWritten, this, &TConexionHttp::Procesar);
    connect(FSocket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    connect(&FPlazo, &QTimer::timeout, this, &TConexionHttp::TiempoAgotado);
    connect(&FDespedida, &QTimer::timeout, FSocket, &QTcpSocket::abort);
    FPlazo.start();
}

QString TConexionHttp::Cliente() const {
    return FSocket->peerAddress().toString();
}

void TConexionHttp::Terminar() {
    if (FSocket)
        FSocket->abort();
    deleteLater();
}

void TConexionHttp::Rehusar(const TRespuestaHttp& R) {
    Cerrar(R);
}

void TConexionHttp::Procesar() {
    if (FCerrando) {
        FSocket->skip(FSocket->bytesAvailable());
        return;
    }
    while (FSocket->bytesToWrite() <= MaxEscrituraPendiente) {
        const qint64 disponibles = FSocket->bytesAvailable();
        if (disponibles == 0)
            return;
        // Peek, not read: a WebSocket upgrade must reach its new owner untouched.
        const QByteArray datos = FSocket->peek(qMin(disponibles, MaxLecturaPendiente));
        const TAnalisisHttp a = AnalizarPeticionHttp(datos);
        if (a.Estado == TAnalisisHttp::Incompleta) {
            if (!FPlazo.isActive())
                FPlazo.start();
            return;
        }
        if (a.Estado == TAnalisisHttp::Error) {
            if (FEnlace.Rechazo)
                FEnlace.Rechazo(a.Codigo, Cliente());
            Cerrar(RespuestaError(a.Codigo, MotivoEstado(a.Codigo)));
            return;
        }
        TDecisionHttp d = FEnlace.Atender(a.Peticion, *this);
        if (d.Ceder) {
            // The new owner reads the request line first: blank lines before it go.
            qsizetype blancos = 0;
            while (blancos < datos.size() && (datos[blancos] == '\r' || datos[blancos] == '\n'))
                ++blancos;
            FSocket->skip(blancos);
            FPlazo.stop();
            disconnect(FSocket, nullptr, this, nullptr);
            FSocket->setReadBufferSize(0);
            FSocket->setParent(nullptr);
            QTcpSocket* s = FSocket;
            FSocket = nullptr;
            FEnlace.Ceder(s);
            deleteLater();
            return;
        }
        FSocket->skip(a.Consumidos);
        if (!a.Peticion.MantenerAbierta())
            d.Respuesta.Cerrar = true;
        const bool sinCuerpo = a.Peticion.Metodo == "HEAD";
        Responder(d.Respuesta, sinCuerpo);
        if (d.Respuesta.Cerrar) {
            // Everything it sent was read: closing once the answer is out loses nothing.
            FPlazo.stop();
            FCerrando = true;
            FSocket->disconnectFromHost();
            return;
        }
        // The next request's clock starts now; an idle keep-alive client is let go
        // after the same time.
        FPlazo.start();
    }
}

void TConexionHttp::Responder(const TRespuestaHttp& R, bool SinCuerpo) {
    FSocket->write(Serializar(R, SinCuerpo));
}

void TConexionHttp::Cerrar(const TRespuestaHttp& R) {
    TRespuestaHttp r = R;
    r.Cerrar = true;
    Responder(r, false);
    FCerrando = true;
    FPlazo.stop();
    FSocket->skip(FSocket->bytesAvailable());
    FDespedida.start();
}

void TConexionHttp::TiempoAgotado() {
    // A client that sent part of a request hears why; an idle one is simply let go.
    if (FSocket->bytesAvailable() > 0) {
        if (FEnlace.Rechazo)
            FEnlace.Rechazo(408, Cliente());
        Cerrar(RespuestaError(408, MotivoEstado(408)));
    } else {
        FSocket->disconnectFromHost();
    }
}
