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
#include "JuezFamilia.h"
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

// A state that is no weight: the label's colour, and the digits dimmed.
constexpr QRgb kColorAlarma = 0xFF5A36;
constexpr QRgb kColorNoEsPeso = 0xFFA500;
constexpr QRgb kColorAtenuado = 0x4A5560;

// What the digits, gross and tare show in place of a number.
const QString kSinNumero = QStringLiteral("---");

QString TextoEstado(TEstadoPeso Estado) {
    switch (Estado) {
    case TEstadoPeso::Sobrecarga:
        return QString::fromUtf8("\u25B2 SOBRECARGA");
    case TEstadoPeso::BajoCero:
        return QString::fromUtf8("\u25BC BAJO CERO");
    case TEstadoPeso::Error:
        return QString::fromUtf8("\u2716 ERROR B\u00C1SCULA");
    case TEstadoPeso::FormatoNoReconocido:
        return QStringLiteral("FORMATO NO RECONOCIDO");
    case TEstadoPeso::NoEsPeso:
    case TEstadoPeso::Peso:
        break;
    }
    return QStringLiteral("NO ES PESO");
}

} // namespace

void TfrmMainBascula::SerialRxString(TSerialPort*, const String& Text) {
    FRitmoPintado.Llegada();
    PonerLedRx(QColor::fromRgb(0x5EC522));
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
    if (FJuzgando)
        FJuez->Recibir(Text);
    FParser->FeedData(Text);
}

void TfrmMainBascula::tmrLedRxOffTimer() {
    PonerLedRx(QColor::fromRgb(0x346516));
    tmrLedRxOff->stop();
}

void TfrmMainBascula::PonerLedRx(const QColor& Color) {
    if (shpLedRx->Brush() == Color)
        return;
    shpLedRx->SetBrush(Color);
    // A scale sending a few frames a second blinks it: each change is painted as it
    // comes, or "off" would wait for the next batch, which turns it on again. In a
    // stream it stays on and changes nothing, so the pacing holds. Going off comes
    // with no batch: its repaint leaves the pace alone, so the next batch, due about
    // then, is painted with it instead of by a timer of its own.
    FRitmoPintado.PintarYa(Color != QColor::fromRgb(0x346516));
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
    FAvisoFormato = FAvisoFormato && FParser->Estado() == TEstadoPeso::FormatoNoReconocido;
    // An operator's tare or zero while the scale shows no weight keeps that state shown.
    // Zero or tare before anything was read since connecting act on the parser and the
    // scale, but make no reading to show or serve: the parser holds only zeros.
    if (FSinLectura && FOrdenLocal)
        return;
    const TPesoPorMostrar peso{PesoNeto, PesoBruto, Tara, Estable, Unidad, FParser->Estado()};
    FSinLectura = false;
    if (FEnLote)
        FPesoPorMostrar = peso;
    else
        MostrarPeso(peso);
    InformarLectura(peso, TramaOriginal);
}

void TfrmMainBascula::ParserEstado(TBasculaParser*, TEstadoPeso Estado,
                                   const String& TramaOriginal) {
    const bool formato = Estado == TEstadoPeso::FormatoNoReconocido;
    // With the received lines, and bounded as they are: a flood of unknown frames
    // says it once a run, and never grows the terminal past its thousand lines.
    if (formato && !FAvisoFormato)
        FTerminalRx->Agregar(QString::fromUtf8("[INFO] Tramas recibidas que no se pueden leer "
                                               "con seguridad: elija el protocolo de su "
                                               "indicador o pulse TEST COMUNICACIÓN"));
    FAvisoFormato = formato;
    const TPesoPorMostrar peso{FParser->UltimoPesoNeto(), FParser->UltimoPesoBruto(),
                               FParser->UltimaTara(),     false,
                               FParser->Unidad(),         Estado};
    FSinLectura = false;
    if (FEnLote)
        FPesoPorMostrar = peso;
    else
        MostrarPeso(peso);
    InformarLectura(peso, TramaOriginal);
}

void TfrmMainBascula::InformarLectura(const TPesoPorMostrar& Peso, const String& TramaOriginal) {
    TLectura l;
    l.HayPeso = true;
    l.Neto = Peso.Neto;
    l.Bruto = Peso.Bruto;
    l.Tara = Peso.Tara;
    l.Unidad = Q(Peso.Unidad);
    l.Estable = Peso.Estable;
    switch (Peso.Estado) {
    case TEstadoPeso::Peso:
        l.Estado = TEstadoLectura::Normal;
        break;
    case TEstadoPeso::Sobrecarga:
        l.Estado = TEstadoLectura::Sobrecarga;
        break;
    case TEstadoPeso::BajoCero:
        l.Estado = TEstadoLectura::BajoCero;
        break;
    case TEstadoPeso::Error:
        l.Estado = TEstadoLectura::Error;
        break;
    case TEstadoPeso::NoEsPeso:
        l.Estado = TEstadoLectura::NoEsPeso;
        break;
    case TEstadoPeso::FormatoNoReconocido:
        l.Estado = TEstadoLectura::FormatoNoReconocido;
        break;
    }
    l.Trama = Q(Trim(TramaOriginal));
    l.Recibida = FEnLote;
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
    // A state is no weight: no number is shown for it, not even the last one.
    const bool numeros = Peso.Estado == TEstadoPeso::Peso;
    const QString neto = numeros ? formato(Peso.Neto) : kSinNumero;
    PonerTexto(lblPesoDigital, neto);
    PonerTexto(lblUnidad, unidad);
    FBandeja->Peso(neto + u' ' + unidad);
    PonerTexto(lblBruto, QStringLiteral("BRUTO: ") + (numeros ? formato(Peso.Bruto) : kSinNumero) +
                             u' ' + unidad);
    PonerTexto(lblTara, QStringLiteral("TARA: ") + (numeros ? formato(Peso.Tara) : kSinNumero) +
                            u' ' + unidad);
    if (Peso.Estado != TEstadoPeso::Peso) {
        PonerTexto(lblStatusEstabilidad, TextoEstado(Peso.Estado));
        // Neither a count nor an unknown format is the scale's alarm.
        const bool alarma =
            Peso.Estado != TEstadoPeso::NoEsPeso && Peso.Estado != TEstadoPeso::FormatoNoReconocido;
        ColorTexto(lblStatusEstabilidad, QColor::fromRgb(alarma ? kColorAlarma : kColorNoEsPeso));
        ColorTexto(lblPesoDigital, QColor::fromRgb(kColorAtenuado));
    } else if (Peso.Estable) {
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

void TfrmMainBascula::OlvidarLectura() {
    FSinLectura = true;
    FPesoPorMostrar.reset();
    FPesoMostrado.reset();
    const QString unidad = Q(FParser->Unidad());
    PonerTexto(lblPesoDigital, kSinNumero);
    ColorTexto(lblPesoDigital, QColor::fromRgb(kColorAtenuado));
    PonerTexto(lblBruto, QStringLiteral("BRUTO: ") + kSinNumero + u' ' + unidad);
    PonerTexto(lblTara, QStringLiteral("TARA: ") + kSinNumero + u' ' + unidad);
    PonerTexto(lblStatusEstabilidad, QStringLiteral("---"));
    ColorTexto(lblStatusEstabilidad, QColor::fromRgb(0x808080));
    FBandeja->Peso(kSinNumero + u' ' + unidad);
    FIntegracion->SinLectura();
}
