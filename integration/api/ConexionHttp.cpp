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
    : QObject(Padre), Socket_(Socket), Enlace_(std::move(Enlace)) {
    Socket_->setParent(this);
    Socket_->setReadBufferSize(MaxLecturaPendiente);
    Plazo_.setSingleShot(true);
    Plazo_.setInterval(PlazoPeticionMs);
    Despedida_.setSingleShot(true);
    Despedida_.setInterval(DespedidaMs);
    connect(Socket_, &QTcpSocket::readyRead, this, &TConexionHttp::Procesar);
    connect(Socket_, &QTcpSocket::bytesWritten, this, &TConexionHttp::Procesar);
    connect(Socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    connect(&Plazo_, &QTimer::timeout, this, &TConexionHttp::TiempoAgotado);
    connect(&Despedida_, &QTimer::timeout, Socket_, &QTcpSocket::abort);
    Plazo_.start();
}

QString TConexionHttp::Cliente() const {
    return Socket_->peerAddress().toString();
}

void TConexionHttp::Terminar() {
    if (Socket_)
        Socket_->abort();
    deleteLater();
}

void TConexionHttp::Rehusar(const TRespuestaHttp& R) {
    Cerrar(R);
}

void TConexionHttp::Procesar() {
    if (Cerrando_) {
        Socket_->skip(Socket_->bytesAvailable());
        return;
    }
    while (Socket_->bytesToWrite() <= MaxEscrituraPendiente) {
        const qint64 disponibles = Socket_->bytesAvailable();
        if (disponibles == 0)
            return;
        // Peek, not read: a WebSocket upgrade must reach its new owner untouched.
        const QByteArray datos = Socket_->peek(qMin(disponibles, MaxLecturaPendiente));
        const TAnalisisHttp a = AnalizarPeticionHttp(datos);
        if (a.Estado == TAnalisisHttp::Incompleta) {
            if (!Plazo_.isActive())
                Plazo_.start();
            return;
        }
        if (a.Estado == TAnalisisHttp::Error) {
            if (Enlace_.Rechazo)
                Enlace_.Rechazo(a.Codigo, Cliente());
            Cerrar(RespuestaError(a.Codigo, MotivoEstado(a.Codigo)));
            return;
        }
        TDecisionHttp d = Enlace_.Atender(a.Peticion, *this);
        if (d.Ceder) {
            // The new owner reads the request line first: blank lines before it go.
            qsizetype blancos = 0;
            while (blancos < datos.size() && (datos[blancos] == '\r' || datos[blancos] == '\n'))
                ++blancos;
            Socket_->skip(blancos);
            Plazo_.stop();
            disconnect(Socket_, nullptr, this, nullptr);
            Socket_->setReadBufferSize(0);
            Socket_->setParent(nullptr);
            QTcpSocket* s = Socket_;
            Socket_ = nullptr;
            Enlace_.Ceder(s);
            deleteLater();
            return;
        }
        Socket_->skip(a.Consumidos);
        if (!a.Peticion.MantenerAbierta())
            d.Respuesta.Cerrar = true;
        const bool sinCuerpo = a.Peticion.Metodo == "HEAD";
        Responder(d.Respuesta, sinCuerpo);
        if (d.Respuesta.Cerrar) {
            // Everything it sent was read: closing once the answer is out loses nothing.
            Plazo_.stop();
            Cerrando_ = true;
            Socket_->disconnectFromHost();
            return;
        }
        // The next request's clock starts now; an idle keep-alive client is let go
        // after the same time.
        Plazo_.start();
    }
}

void TConexionHttp::Responder(const TRespuestaHttp& R, bool SinCuerpo) {
    Socket_->write(Serializar(R, SinCuerpo));
}

void TConexionHttp::Cerrar(const TRespuestaHttp& R) {
    TRespuestaHttp r = R;
    r.Cerrar = true;
    Responder(r, false);
    Cerrando_ = true;
    Plazo_.stop();
    Socket_->skip(Socket_->bytesAvailable());
    Despedida_.start();
}

void TConexionHttp::TiempoAgotado() {
    // A client that sent part of a request hears why; an idle one is simply let go.
    if (Socket_->bytesAvailable() > 0) {
        if (Enlace_.Rechazo)
            Enlace_.Rechazo(408, Cliente());
        Cerrar(RespuestaError(408, MotivoEstado(408)));
    } else {
        Socket_->disconnectFromHost();
    }
}
