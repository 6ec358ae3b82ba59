// Received text to the LED, the byte counter, the terminal and the live display.
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

#include "Controles.h"
#include "Integracion.h"
#include "TerminalDiferido.h"
#include "frm_MainBascula.h"
#include "uBasculaParser.h"
#include "uConfigBascula.h"
#include "uSerialComm.h"

namespace {

QString Q(const String& s) {
    return QString::fromStdU16String(s);
}

void ColorTexto(QWidget* w, const QColor& c) {
    if (w->palette().color(QPalette::WindowText) == c)
        return;
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

} // namespace

void TfrmMainBascula::SerialRxString(TSerialPort*, const String& Text) {
    shpLedRx->SetBrush(QColor::fromRgb(0x5EC522));
    tmrLedRxOff->stop();
    tmrLedRxOff->start();
    PonerTexto(lblBytesRx, QStringLiteral("Bytes RX: %1").arg(FSerial->TotalBytesReceived()));
    FRetencionSondeo.DatosRecibidos();
    FParser->FeedData(Text);
}

void TfrmMainBascula::tmrLedRxOffTimer() {
    shpLedRx->SetBrush(QColor::fromRgb(0x346516));
    tmrLedRxOff->stop();
}

void TfrmMainBascula::VincularVistaHex() {
    const auto ajustar = [this] {
        FParser->SetConHex(chkVerHex->isChecked() && !chkPausarScroll->isChecked());
    };
    connect(chkVerHex, &QCheckBox::toggled, this, ajustar);
    connect(chkPausarScroll, &QCheckBox::toggled, this, ajustar);
    ajustar();
}

void TfrmMainBascula::ParserRawData(TBasculaParser*, const String& RawStr, const String& RawHex) {
    const QString visto = Q(Trim(RawStr));
    PonerTexto(lblUltimaTrama, QString::fromUtf8("ÚLTIMA TRAMA: ") + visto);
    if (chkPausarScroll->isChecked())
        return;
    const QString linea = chkVerHex->isChecked()
                              ? QStringLiteral("[RX] %1 | HEX: %2").arg(visto, Q(RawHex))
                              : QStringLiteral("[RX] ") + visto;
    FTerminalRx->Agregar(linea);
}

void TfrmMainBascula::ParserPeso(TBasculaParser*, double PesoNeto, double PesoBruto, double Tara,
                                 bool Estable, const String& Unidad, const String& TramaOriginal) {
    const QString unidad = Q(Unidad);
    PonerTexto(lblPesoDigital, FormatearPeso(PesoNeto));
    PonerTexto(lblUnidad, unidad);
    PonerTexto(lblBruto, QStringLiteral("BRUTO: ") + FormatearPeso(PesoBruto) + u' ' + unidad);
    PonerTexto(lblTara, QStringLiteral("TARA: ") + FormatearPeso(Tara) + u' ' + unidad);
    if (Estable) {
        PonerTexto(lblStatusEstabilidad, QString::fromUtf8("\u25CF ESTABLE"));
        ColorTexto(lblStatusEstabilidad, QColor::fromRgb(0x5EC522));
        ColorTexto(lblPesoDigital, QColor::fromRgb(0x80DE4A));
    } else {
        PonerTexto(lblStatusEstabilidad, QString::fromUtf8("\u25CC EN MOVIMIENTO"));
        ColorTexto(lblStatusEstabilidad, QColor::fromRgb(0xFFD700));
        ColorTexto(lblPesoDigital, QColor::fromRgb(0x15CCFA));
    }
    TLectura l;
    l.HayPeso = true;
    l.Neto = PesoNeto;
    l.Bruto = PesoBruto;
    l.Tara = Tara;
    l.Unidad = unidad;
    l.Estable = Estable;
    l.Trama = Q(Trim(TramaOriginal));
    l.Hora = QDateTime::currentDateTime();
    l.Decimales = FConfig->Decimales();
    FIntegracion->Lectura(l);
}
