// Zero, tare, terminal commands, polling, simulator and saving the settings.
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTimer>

#include "AvisoVisor.h"
#include "EsperaRespuesta.h"
#include "TerminalDiferido.h"
#include "TextoVisible.h"
#include "frm_MainBascula.h"
#include "uBasculaParser.h"
#include "uSerialComm.h"

namespace {

QString Q(const String& s) {
    return QString::fromStdU16String(s);
}

// One simulated indicator frame: "US,GS,+%8.3fkg\r\n" or its "ST" twin, with the
// operator's decimal separator.
QString TramaSimulada(bool Estable, double Peso) {
    // QString::number ignores the C library's locale, which Qt sets from the
    // environment; the separator comes from the operator's settings instead.
    QString peso = QString::number(Peso, 'f', 3).rightJustified(8, u' ');
    peso.replace(u'.', QLocale().decimalPoint());
    return (Estable ? QStringLiteral("ST,GS,+") : QStringLiteral("US,GS,+")) + peso +
           QStringLiteral("kg\r\n");
}

// Marks the parser's events while it runs as the operator's own, not the scale's.
struct TOrdenLocal {
    bool& Marca;
    explicit TOrdenLocal(bool& M) : Marca(M) { Marca = true; }
    ~TOrdenLocal() { Marca = false; }
    TOrdenLocal(const TOrdenLocal&) = delete;
    TOrdenLocal& operator=(const TOrdenLocal&) = delete;
};

} // namespace

void TfrmMainBascula::btnCeroClick() {
    {
        const TOrdenLocal orden(FOrdenLocal);
        FParser->PonerCero();
    }
    if (FSerial->Connected())
        FSerial->SendString(u"Z\r\n");
}

void TfrmMainBascula::btnTaraClick() {
    {
        const TOrdenLocal orden(FOrdenLocal);
        FParser->HacerTara();
    }
    if (FSerial->Connected())
        FSerial->SendString(u"T\r\n");
}

void TfrmMainBascula::btnBorrarTaraClick() {
    {
        const TOrdenLocal orden(FOrdenLocal);
        FParser->BorrarTara();
    }
    // The window's tare is gone, the scale's stays on display: the key seems to do
    // nothing unless the operator is told where that tare lives.
    if (FParser->TaraEnBascula()) {
        const QString texto =
            QString::fromUtf8("La báscula mantiene su tara: bórrala en la báscula.");
        FAviso->Mostrar(texto);
        AgregarLinea(memTerminal, QStringLiteral("[INFO] ") + texto);
    }
}

void TfrmMainBascula::btnEnviarComandoClick() {
    if (!FSerial->Connected()) {
        Dialogos().Mensaje(QString::fromUtf8("El puerto serie no está conectado."));
        return;
    }
    const QString texto = edtComando->text();
    if (texto.isEmpty())
        return;
    FSerial->SendString(texto.toStdU16String() + u"\r\n");
    // Logged even when the write failed: the operator sees what was attempted.
    AgregarLinea(memTerminal, QStringLiteral("[TX] ") + texto);
}

void TfrmMainBascula::btnLimpiarTerminalClick() {
    FTerminalRx->Descartar();
    memTerminal->clear();
}

void TfrmMainBascula::tmrPollingTimer() {
    if (!FSerial->Connected())
        return;
    const String cmd = TextoPollingCmd();
    if (cmd.empty() || !FRetencionSondeo.PuedeEnviar(TickMs()))
        return;
    const bool ok = FSerial->SendString(cmd);
    if (FRetencionSondeo.Enviado(ok, TickMs()))
        AgregarLinea(memTerminal, QString::fromUtf8("[INFO] La línea serie no acepta datos: el "
                                                    "sondeo se reintentará cada 5 segundos."));
}

String TfrmMainBascula::TextoPollingCmd() const {
    return DesescaparControles(edtPollingCmd->text()).toStdU16String();
}

void TfrmMainBascula::SetTextoPollingCmd(const String& Texto) {
    edtPollingCmd->setText(EscaparControles(Q(Texto)));
}

void TfrmMainBascula::chkSimuladorClick() {
    if (chkSimulador->isChecked()) {
        tmrSimulador->start();
        AgregarLinea(memTerminal, QString::fromUtf8("[INFO] Modo simulación activado."));
    } else {
        tmrSimulador->stop();
        AgregarLinea(memTerminal, QString::fromUtf8("[INFO] Modo simulación desactivado."));
    }
}

void TfrmMainBascula::tmrSimuladorTimer() {
    // Wraps instead of overflowing; at four ticks a second that takes 17 years.
    FSimulacionOscilacion =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(FSimulacionOscilacion) + 1u);
    if (FSimulacionOscilacion % 6 == 0) {
        const int d = FOpciones.SorteoSimulador();
        FSimulacionPeso += d * 0.005;
        if (FSimulacionPeso < 0)
            FSimulacionPeso = 0;
    }
    const bool estable = FSimulacionOscilacion % 4 == 0;
    FParser->FeedData(TramaSimulada(estable, FSimulacionPeso).toStdU16String());
}

void TfrmMainBascula::btnGuardarAjustesClick() {
    // A file that cannot be written throws here and the top-level handler shows it,
    // so the success message never follows a failed save.
    GuardarConfigDesdePantalla();
    GuardarIntegracion();
    FAvisoGuardarAlConectar = false;
    Avisar(QStringLiteral("ajustes"), QString());
    Dialogos().Mensaje(QString::fromUtf8("Configuración guardada correctamente."));
}
