// The watched link of an unattended station: a device that goes away, a line
// that falls silent, and a lost port opened again by itself.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <QApplication>

#include "AperturaDiferida.h"
#include "ArranqueSistema.h"
#include "Bandeja.h"
#include "Controles.h"
#include "Integracion.h"
#include "VigiaEnlace.h"
#include "frm_MainBascula.h"
#include "uBasculaParser.h"
#include "uSerialComm.h"

namespace {

QString Q(const String& s) {
    return QString::fromStdU16String(s);
}

// The last weight stays in sight, dimmed: it is no longer what the scale says.
constexpr unsigned kPesoAtenuado = 0x5A5A5A;

} // namespace

void TfrmMainBascula::CrearVigia() {
    TVigiaEnlace::TVentana v;
    v.Presente = [this] { return FSerial->DevicePresent(FSerial->PortName()); };
    v.Intentar = [this] { IntentarReconexion(); };
    FVigia = std::make_unique<TVigiaEnlace>(std::move(v));
    FVigia->OnEstado = [this](TEnlace e) { EnlaceCambiado(e); };
    FApertura = new TAperturaDiferida(this);
    TBandeja::TVentana b;
    b.Mostrar = [this] { MostrarDesdeBandeja(); };
    b.Salir = [this] { Salir(); };
    FBandeja = new TBandeja(std::move(b), this);
}

void TfrmMainBascula::AjustarEstacion() {
    const TAjustesIntegracion& a = FIntegracion->Ajustes();
    FVigia->Ajustar(a.SinDatosSegundos, a.Reconectar);
    // Unbound, the port keeps today's ways: it stays open on a device that went.
    if (a.VigilarEnlace || a.Reconectar)
        FSerial->OnLinkLost = [this](TSerialPort* s, const String& m) { SerialLinkLost(s, m); };
    else
        FSerial->OnLinkLost = nullptr;
    FBandeja->SetActiva(a.MinimizarBandeja);
    // Out of sight in the tray, closing a message box must not end the program.
    QApplication::setQuitOnLastWindowClosed(!a.MinimizarBandeja);
    QString error;
    const bool arranque = TArranqueSistema(QCoreApplication::applicationFilePath())
                              .Aplicar(a.IniciarConSistema, error);
    if (!arranque)
        AgregarLinea(memTerminal, QStringLiteral("[ERROR] ") + error);
    Avisar(QStringLiteral("arranque"), arranque ? QString() : error);
}

void TfrmMainBascula::SerialLinkLost(TSerialPort*, const String& Msg) {
    tmrPolling->stop();
    AgregarLinea(memTerminal, QStringLiteral("[ERROR] ") + Q(Msg));
    FVigia->Perdido(Q(FSerial->PortName()));
}

void TfrmMainBascula::EnlaceCambiado(TEnlace Estado) {
    const QString puerto = Q(FSerial->PortName());
    FIntegracion->Conexion(Estado, puerto);
    FBandeja->Estado(Estado, puerto);
    const auto cabecera = [this](unsigned Circulo, const QString& Texto, unsigned Color) {
        shpEstadoConexion->SetBrush(QColor::fromRgb(Circulo));
        PonerTexto(lblEstadoConexion, Texto);
        ColorTexto(lblEstadoConexion, QColor::fromRgb(Color));
    };
    const auto atenuar = [this] {
        PonerTexto(lblStatusEstabilidad, QStringLiteral("---"));
        ColorTexto(lblStatusEstabilidad, QColor::fromRgb(0x808080));
        ColorTexto(lblPesoDigital, QColor::fromRgb(kPesoAtenuado));
        // The next reading paints its colours again, whatever its weight.
        FPesoMostrado.reset();
    };
    switch (Estado) {
    case TEnlace::Conectado:
        // Back from a silence; the digits brighten with the reading that ended it.
        cabecera(0x5EC522, QStringLiteral("CONECTADO (") + puerto + u')', 0x346516);
        break;
    case TEnlace::SinDatos:
        cabecera(0xE3A008, QStringLiteral("SIN DATOS (") + puerto + u')', 0x8A5A00);
        atenuar();
        break;
    case TEnlace::Perdida:
        ActualizarEstadoConexion(false, {});
        cabecera(0xD93025, QString::fromUtf8("CONEXIÓN PERDIDA (") + puerto + u')', 0xB3261E);
        atenuar();
        if (FVigia->Reconectando()) {
            // Still the station's port: DESCONECTAR stops the trying.
            btnConectar->setText(QStringLiteral("DESCONECTAR"));
            ColorTexto(btnConectar, QColor::fromRgb(0xFF0000));
            for (QWidget* w : {static_cast<QWidget*>(cbPuertos), static_cast<QWidget*>(cbBaudRate),
                               static_cast<QWidget*>(btnRefrescarPuertos),
                               static_cast<QWidget*>(btnEscanearBluetooth)})
                w->setEnabled(false);
        }
        break;
    case TEnlace::Desconectado:
        break;
    }
}

void TfrmMainBascula::IntentarReconexion() {
    // A diagnostic owns the port while it runs: the try waits for a later turn.
    if (OperacionEnCurso()) {
        FVigia->FinIntento(false);
        return;
    }
    FApertura->Iniciar(*FSerial, FSerial->PortName(),
                       [this](TSerialDevice d) { Reabrir(std::move(d)); });
}

void TfrmMainBascula::Reabrir(TSerialDevice Device) {
    if (!Device.Opened() || !FVigia->Reconectando() || OperacionEnCurso()) {
        FVigia->FinIntento(false);
        return;
    }
    FParser->SetProtocolo(static_cast<TProtocoloBascula>(cbProtocolo->currentIndex()));
    FParser->Reset();
    OlvidarLectura();
    bool abierto = false;
    {
        FReabriendo = true;
        struct TFin {
            bool& B;
            ~TFin() { B = false; }
        } fin{FReabriendo};
        abierto = FSerial->Open(std::move(Device));
    }
    if (!abierto) {
        FVigia->FinIntento(false);
        return;
    }
    AgregarLinea(memTerminal,
                 QStringLiteral("[INFO] Reconectado a ") + Q(FSerial->PortName()) + u'.');
    ActualizarLineasModem();
    if (chkPolling->isChecked())
        IniciarSondeo();
}
