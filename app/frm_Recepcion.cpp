// Received text to the LED, the byte counter, the terminal and the live display.
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTimer>
#include <utility>

#include "Bandeja.h"
#include "Controles.h"
#include "Integracion.h"
#include "TerminalDiferido.h"
#include "VigiaEnlace.h"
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
    FRitmoPintado.TextoAlPintar(lblBytesRx, QStringLiteral("Bytes RX: ") +
                                                QString::number(FSerial->TotalBytesReceived()));
    FRetencionSondeo.DatosRecibidos();
    FVigia->Datos();
    // Every reading still reaches the integration as it comes; the labels get the
    // batch's last one when the batch is done, even if a handler threw meanwhile.
    struct TFinLote {
        TfrmMainBascula& F;
        ~TFinLote() {
            F.FEnLote = false;
            if (auto p = std::exchange(F.FPesoPorMostrar, std::nullopt))
                F.MostrarPeso(*p);
            // Lines and a repaint waiting for their turn go now, with this batch's
            // changes: in a stream, neither waits for a timer of its own.
            F.FTerminalRx->Latido();
            F.FRitmoPintado.Latido();
        }
    } fin{*this};
    FEnLote = true;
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
    FRitmoPintado.TextoAlPintar(lblUltimaTrama, QString::fromUtf8("ÚLTIMA TRAMA: ") + visto);
    if (chkPausarScroll->isChecked())
        return;
    const QString linea = chkVerHex->isChecked()
                              ? QStringLiteral("[RX] %1 | HEX: %2").arg(visto, Q(RawHex))
                              : QStringLiteral("[RX] ") + visto;
    FTerminalRx->Agregar(linea);
}

void TfrmMainBascula::ParserPeso(TBasculaParser*, double PesoNeto, double PesoBruto, double Tara,
                                 bool Estable, const String& Unidad, const String& TramaOriginal) {
    const TPesoPorMostrar peso{PesoNeto, PesoBruto, Tara, Estable, Unidad};
    if (FEnLote)
        FPesoPorMostrar = peso;
    else
        MostrarPeso(peso);
    TLectura l;
    l.HayPeso = true;
    l.Neto = PesoNeto;
    l.Bruto = PesoBruto;
    l.Tara = Tara;
    l.Unidad = Q(Unidad);
    l.Estable = Estable;
    l.Trama = Q(Trim(TramaOriginal));
    l.Hora = QDateTime::currentDateTimeUtc();
    l.Decimales = FConfig->Decimales();
    FIntegracion->Lectura(l);
}

void TfrmMainBascula::MostrarPeso(const TPesoPorMostrar& Peso) {
    const TPesoMostrado mostrado{Peso, FConfig->Decimales(), QLocale().decimalPoint().at(0)};
    if (FPesoMostrado == mostrado)
        return;
    const auto formato = [&](double v) {
        return FFormatos.Formato(v, mostrado.Decimales, mostrado.Separador);
    };
    const QString unidad = Q(Peso.Unidad);
    PonerTexto(lblPesoDigital, formato(Peso.Neto));
    PonerTexto(lblUnidad, unidad);
    FBandeja->Peso(formato(Peso.Neto) + u' ' + unidad);
    PonerTexto(lblBruto, QStringLiteral("BRUTO: ") + formato(Peso.Bruto) + u' ' + unidad);
    PonerTexto(lblTara, QStringLiteral("TARA: ") + formato(Peso.Tara) + u' ' + unidad);
    if (Peso.Estable) {
        PonerTexto(lblStatusEstabilidad, QString::fromUtf8("\u25CF ESTABLE"));
        ColorTexto(lblStatusEstabilidad, QColor::fromRgb(0x5EC522));
        ColorTexto(lblPesoDigital, QColor::fromRgb(0x80DE4A));
    } else {
        PonerTexto(lblStatusEstabilidad, QString::fromUtf8("\u25CC EN MOVIMIENTO"));
        ColorTexto(lblStatusEstabilidad, QColor::fromRgb(0xFFD700));
        ColorTexto(lblPesoDigital, QColor::fromRgb(0x15CCFA));
    }
    FPesoMostrado = mostrado;
}
