// Opening and closing the line, the connection looks, port errors, the modem lines.
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QRegularExpression>
#include <QTime>
#include <QTimer>

#include "AperturaDiferida.h"
#include "Controles.h"
#include "Integracion.h"
#include "VigiaEnlace.h"
#include "frm_MainBascula.h"
#include "uBasculaParser.h"
#include "uSerialComm.h"

namespace {

QString Q(const String& s) { return QString::fromStdU16String(s); }

// The parse fills 64 bits, so a number too large for an int is refused instead of being cut by the
// cast: "4294967297" would otherwise come out as 1. Text that is no number gives siNo too.
int EnteroO(const QString& texto, int siNo) {
    long long v = 0;
    if (!TryStrToInt(texto.toStdU16String(), v) || v < INT32_MIN || v > INT32_MAX)
        return siNo;
    return static_cast<int>(v);
}

// The locale's time separator, read from its short time format ("HH:mm", "H.mm").
QString SeparadorHora() {
    // In "HH:mm" the search stops at 0, the loop skips both hour letters to index 2 and the colon
    // there is the answer; "H.mm" gives the point at index 1.
    const QString f = QLocale().timeFormat(QLocale::ShortFormat);
    const qsizetype h = f.indexOf(QRegularExpression(QStringLiteral("[hH]")));
    if (h >= 0) {
        qsizetype i = h;
        while (i < f.size() && (f[i] == u'h' || f[i] == u'H'))
            ++i;
        // A letter or a quote after the hours opens a piece of text, as in "HH'h'mm"; that format,
        // and one without hours, falls back to the colon.
        if (i < f.size() && !f[i].isLetter() && f[i] != u'\'')
            return QString(f[i]);
    }
    return QStringLiteral(":");
}

QColor Color(unsigned rgb) { return QColor::fromRgb(rgb); }

} // namespace

// One button with three meanings, tried in this order: close an open port, give up a reconnection,
// or open the port the boxes describe. It returns no result, so EjecutarTestComunicacion, which
// also calls it, asks FSerial->Connected() afterwards.
void TfrmMainBascula::btnConectarClick() {
    if (FSerial->Connected()) {
        tmrPolling->stop();
        FSerial->Close();
        return;
    }
    if (FVigia->Reconectando()) {
        // The lost port was being tried again: the operator ends that.
        FApertura->Cancelar();
        // The port is not open here, so the window is painted by hand: EnlaceCambiado changes no
        // control for Desconectado, and without this call the button would still read DESCONECTAR
        // and the boxes stay disabled.
        ActualizarEstadoConexion(false, u"Desconectado de " + FSerial->PortName() + u".");
        FVigia->Desconectado();
        return;
    }
    // Keeps the text before the first space: "COM3 Serie" gives "COM3". An empty box gives an
    // empty name.
    const QString nombre = cbPuertos->currentText().section(u' ', 0, 0);
    if (nombre.isEmpty()) {
        Dialogos().Mensaje(QString::fromUtf8("Por favor selecciona un puerto COM válido."));
        return;
    }
    // Connecting is choosing: the port shown is the setting from now on.
    FPuertoGuardadoAusente.clear();
    GuardarAntesDeConectar();

    FSerial->SetPortName(nombre.toStdU16String());
    FSerial->SetBaudRate(EnteroO(cbBaudRate->currentText(), 9600));
    FSerial->SetDataBits(cbDataBits->currentIndex() == 0 ? 7 : 8);
    // Each index is the entry's place in the box, so a reordered box needs these cases changed
    // with it. No selection (-1) takes the default.
    switch (cbParidad->currentIndex()) {
    case 1: FSerial->SetParity(TParityType::ptOdd); break;
    case 2: FSerial->SetParity(TParityType::ptEven); break;
    case 3: FSerial->SetParity(TParityType::ptMark); break;
    case 4: FSerial->SetParity(TParityType::ptSpace); break;
    default: FSerial->SetParity(TParityType::ptNone); break;
    }
    switch (cbStopBits->currentIndex()) {
    case 1: FSerial->SetStopBits(TStopBitsType::sbtOnePointFive); break;
    case 2: FSerial->SetStopBits(TStopBitsType::sbtTwo); break;
    default: FSerial->SetStopBits(TStopBitsType::sbtOne); break;
    }
    switch (cbControlFlujo->currentIndex()) {
    case 1: FSerial->SetFlowControl(TFlowControlType::fctRtsCts); break;
    case 2: FSerial->SetFlowControl(TFlowControlType::fctXonXoff); break;
    default: FSerial->SetFlowControl(TFlowControlType::fctNone); break;
    }

    // Needs the box's entries in the order of TProtocoloBascula. Reabrir repeats these three
    // steps, also before its Open, so the first bytes of a session meet the chosen protocol and a
    // parser that starts afresh.
    FParser->SetProtocolo(static_cast<TProtocoloBascula>(cbProtocolo->currentIndex()));
    FParser->Reset();
    OlvidarLectura();

    // A save that failed is told once the port is open (or could not be), not before.
    const bool abierto = FSerial->Open();
    MostrarCajaPendiente();
    if (!abierto)
        return;
    ActualizarLineasModem();
    if (chkPolling->isChecked())
        IniciarSondeo();
}

// Paints the controls for an open or a closed port and logs Msg unless it is empty. It tells
// neither FVigia nor the polling timer; callers do that. EnlaceCambiado calls it for a lost port
// with an empty Msg, then paints its own heading over this one.
void TfrmMainBascula::ActualizarEstadoConexion(bool Connected, const String& Msg) {
    if (Connected) {
        shpEstadoConexion->SetBrush(Color(0x5EC522));
        PonerTexto(lblEstadoConexion, QStringLiteral("CONECTADO (") + Q(FSerial->PortName()) + u')');
        ColorTexto(lblEstadoConexion, Color(0x346516));
        btnConectar->setText(QStringLiteral("DESCONECTAR"));
        ColorTexto(btnConectar, Color(0xFF0000));
    } else {
        shpEstadoConexion->SetBrush(Color(0x695547));
        PonerTexto(lblEstadoConexion, QStringLiteral("DESCONECTADO"));
        ColorTexto(lblEstadoConexion, Color(0x695547));
        btnConectar->setText(QStringLiteral("CONECTAR"));
        ColorTexto(btnConectar, Color(0x008000));
    }
    for (QWidget* w : {static_cast<QWidget*>(cbPuertos), static_cast<QWidget*>(cbBaudRate),
                       static_cast<QWidget*>(btnRefrescarPuertos)})
        w->setEnabled(!Connected);
    // A diagnostic run opens and closes the port; the listing waits until it ends.
    btnEscanearBluetooth->setEnabled(!Connected && !OperacionEnCurso());
    if (Connected) {
        tmrMonitorModem->start();
    } else {
        PonerTexto(lblStatusEstabilidad, QStringLiteral("---"));
        ColorTexto(lblStatusEstabilidad, Color(0x808080));
        FPesoMostrado.reset();
        // Grey until the next batch: the pending "off" tick would paint it dark green.
        tmrLedRxOff->stop();
        shpLedRx->SetBrush(Color(0x808080));
        PonerTexto(lblBytesRx, QStringLiteral("Bytes RX: 0"));
        PonerTexto(lblStatusCTS, QStringLiteral("CTS: --"));
        PonerTexto(lblStatusDSR, QStringLiteral("DSR: --"));
        // Without this, a port reopened with the same line states would match the old pair in
        // ActualizarLineasModem, which would return early and leave the dashes in place.
        FLineasMostradas.reset();
        tmrMonitorModem->stop();
    }
    if (!Msg.empty()) {
        const QString sep = SeparadorHora();
        const QTime t = QTime::currentTime();
        // Pads each number to two digits: 9, 5 and 3 with a point as separator give "09.05.03".
        const QString hora = QStringLiteral("%1%2%3%4%5")
                                 .arg(t.hour(), 2, 10, QChar(u'0'))
                                 .arg(sep)
                                 .arg(t.minute(), 2, 10, QChar(u'0'))
                                 .arg(sep)
                                 .arg(t.second(), 2, 10, QChar(u'0'));
        AgregarLinea(memTerminal, u'[' + hora + QStringLiteral("] ") + Q(Msg));
    }
}

// The window is painted before FVigia hears of the change, so that whatever EnlaceCambiado paints
// in answer stays on top. FVigia is empty until CrearVigia has run; a change before that only
// paints.
void TfrmMainBascula::SerialStatusChange(TSerialPort*, bool Connected, const String& Msg) {
    ActualizarEstadoConexion(Connected, Msg);
    // The watch and the integration follow the port.
    if (!FVigia)
        return;
    if (Connected)
        FVigia->Conectado(Q(FSerial->PortName()));
    else
        FVigia->Desconectado();
}

// Reabrir holds FReabriendo true while it is inside FSerial->Open and reports that failure to
// FVigia->FinIntento instead. Other errors reach both logs and a message box.
void TfrmMainBascula::SerialError(TSerialPort*, const String& ErrorMsg) {
    // A reconnection that fails tries again later; nobody is there to answer a box.
    if (FReabriendo)
        return;
    AgregarLinea(memTerminal, QStringLiteral("[ERROR] ") + Q(ErrorMsg));
    AgregarLinea(memDiagnostico, QStringLiteral("[ERROR] ") + Q(ErrorMsg));
    Dialogos().Mensaje(Q(ErrorMsg));
}

void TfrmMainBascula::btnRefrescarPuertosClick() {
    CargarPuertos();
    Dialogos().Mensaje(
        QString::fromUtf8("Búsqueda completada. Se detectaron %1 puerto(s) serie disponibles.")
            .arg(cbPuertos->count()));
}

// Runs on each monitor tick and right after an opening. A failed read is shown like a closed port,
// with dashes. The call returns four lines together; ring and rlsd are not shown.
void TfrmMainBascula::ActualizarLineasModem() {
    bool cts = false, dsr = false, ring = false, rlsd = false;
    if (FSerial->Connected() && FSerial->GetModemStatus(cts, dsr, ring, rlsd)) {
        // Most ticks find the lines as they were: an idle open port then costs the
        // read alone, not two texts and two palettes.
        const std::pair lineas{cts, dsr};
        // An empty FLineasMostradas equals no pair, so the first read after a reset is painted.
        if (FLineasMostradas == lineas)
            return;
        FLineasMostradas = lineas;
        const auto pintar = [this](QLabel* l, const char* linea, bool activa) {
            PonerTexto(l, QString::fromLatin1(linea) +
                              (activa ? QStringLiteral(": ACTIVO (ON)")
                                      : QStringLiteral(": INACTIVO (OFF)")));
            ColorTexto(l, activa ? QColor(0, 128, 0) : QColor(128, 0, 0));
        };
        pintar(lblStatusCTS, "CTS", cts);
        pintar(lblStatusDSR, "DSR", dsr);
    } else {
        FLineasMostradas.reset();
        PonerTexto(lblStatusCTS, QStringLiteral("CTS: --"));
        PonerTexto(lblStatusDSR, QStringLiteral("DSR: --"));
    }
}

void TfrmMainBascula::tmrMonitorModemTimer() { ActualizarLineasModem(); }
