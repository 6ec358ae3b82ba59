// Capture history, clipboard and CSV export.
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>

#include "AvisoVisor.h"
#include "FormatoCsv.h"
#include "FormatoHora.h"
#include "GuardarArchivo.h"
#include "Integracion.h"
#include "ListaHistorial.h"
#include "VigiaEnlace.h"
#include "frm_MainBascula.h"
#include "uBasculaParser.h"
#include "uConfigBascula.h"

namespace {

constexpr int kColumnas = TModeloHistorial::Columnas;

QString Q(const String& s) {
    return QString::fromStdU16String(s);
}

} // namespace

// Checks run from the link to the reading, and the first that fails gives the reason; an empty
// string means a capture may go ahead. The reasons start in lower case because btnCapturarClick
// puts them after "No capturado: ", while RechazoCaptura raises the first letter itself.
QString TfrmMainBascula::MotivoSinCapturar() const {
    // Since connecting the parser holds zeros nobody weighed.
    if (FSinLectura)
        return QString::fromUtf8("aún no se ha recibido ningún peso.");
    // The link comes before the parser, which still holds its last weight when data stops: its
    // state alone would let an old reading through.
    switch (FVigia->Estado()) {
    case TEnlace::SinDatos:
        return QString::fromUtf8("la báscula no envía datos.");
    case TEnlace::Perdida:
        return QString::fromUtf8("se perdió la conexión con la báscula.");
    case TEnlace::Conectado:
    case TEnlace::Desconectado:
        break;
    }
    // There is no default: a state added to TEstadoPeso and not listed here would reach the empty
    // result and be captured as a weight.
    switch (FParser->Estado()) {
    case TEstadoPeso::Sobrecarga:
        return QString::fromUtf8("la báscula indica sobrecarga.");
    case TEstadoPeso::BajoCero:
        return QString::fromUtf8("la báscula indica peso bajo cero.");
    case TEstadoPeso::Error:
        return QString::fromUtf8("la báscula indica un error.");
    case TEstadoPeso::NoEsPeso:
        return QString::fromUtf8("la báscula no muestra un peso.");
    case TEstadoPeso::FormatoNoReconocido:
        return QString::fromUtf8("las tramas recibidas no se pueden leer con seguridad.");
    case TEstadoPeso::Peso:
        break;
    }
    return {};
}

// F5 and the integration's Capturar order end here too, so a refusal goes to FAviso and the
// terminal instead of a box that waits for an answer.
void TfrmMainBascula::btnCapturarClick() {
    if (const QString motivo = MotivoSinCapturar(); !motivo.isEmpty()) {
        QApplication::beep();
        FAviso->Mostrar(QStringLiteral("No capturado: ") + motivo);
        AgregarLinea(memTerminal, QStringLiteral("[CAPTURA] No capturado: ") + motivo);
        return;
    }
    const QDate fecha = QDate::currentDate();
    // The clock is read again for the time, as the row shows two separate readings.
    const QTime hora = QTime::currentTime();
    TModeloHistorial& modelo = *lvHistorial->Modelo();
    const int numero = modelo.SiguienteNumero();
    const QString unidad = Q(FParser->Unidad());
    // The cells must follow the model's column order. One too many does not compile, but one too
    // few leaves an empty last cell without warning. The date is padded with zeros: 7 March 2025
    // gives 2025-03-07.
    const QString celdas[kColumnas] = {
        QString::number(numero),
        QStringLiteral("%1-%2-%3")
            .arg(fecha.year(), 4, 10, QChar(u'0'))
            .arg(fecha.month(), 2, 10, QChar(u'0'))
            .arg(fecha.day(), 2, 10, QChar(u'0')),
        HoraConSegundos(hora),
        FormatearPeso(FParser->UltimoPesoNeto()),
        FormatearPeso(FParser->UltimaTara()),
        FormatearPeso(FParser->UltimoPesoBruto()),
        unidad,
        FParser->Estable() ? QStringLiteral("Estable") : QStringLiteral("Inestable"),
    };
    // The same reading again, as numbers beside the formatted cells, with the decimals in force at
    // this moment because the setting can change later.
    TCaptura c;
    c.Numero = numero;
    c.Momento = QDateTime(fecha, hora);
    c.Neto = FParser->UltimoPesoNeto();
    c.Tara = FParser->UltimaTara();
    c.Bruto = FParser->UltimoPesoBruto();
    c.Unidad = unidad;
    c.Estable = FParser->Estable();
    c.Decimales = FConfig->Decimales();
    c.Celdas = QStringList(std::begin(celdas), std::end(celdas));
    modelo.Agregar(c);
    // A station capturing for months keeps only the newest rows; the capture log
    // keeps them all.
    const int maximo = FIntegracion->Ajustes().HistorialMax;
    // Recortar has to stay on the left of &&: it must run at each capture, and with the flag
    // tested first trimming would end after the first notice.
    if (modelo.Recortar(maximo) > 0 && !FAvisoHistorialMax) {
        FAvisoHistorialMax = true;
        AgregarLinea(memTerminal,
                     QString::fromUtf8("[CAPTURA] El historial guarda las últimas %1 capturas: "
                                       "las más antiguas salen de la lista (el registro de "
                                       "capturas las conserva todas).")
                         .arg(maximo));
    }
    // Row and total are read after trimming, so the last index is valid and the total counts the
    // rows still listed, not the captures made.
    lvHistorial->scrollTo(modelo.index(modelo.rowCount() - 1, 0));
    PonerTexto(lblTotalCapturas, QStringLiteral("Total capturas: %1").arg(modelo.rowCount()));
    QApplication::beep();
    AgregarLinea(memTerminal, QStringLiteral("[CAPTURA] Guardado: %1 %2 (Neto)")
                                  .arg(FormatearPeso(FParser->UltimoPesoNeto()), unidad));
    // Handed over last, when the list that the integration reads through Historial already holds
    // this row.
    FIntegracion->Captura(c);
}

// Copies the label's text as displayed, without the unit; only the message adds it.
void TfrmMainBascula::btnCopiarClick() {
    const QString peso = lblPesoDigital->text();
    QApplication::clipboard()->setText(peso);
    Dialogos().Mensaje(QStringLiteral("Peso copiado al portapapeles: ") + peso + u' ' +
                       lblUnidad->text());
}

void TfrmMainBascula::btnExportarCSVClick() {
    const int filas = lvHistorial->rowCount();
    if (filas == 0) {
        Dialogos().Mensaje(QStringLiteral("No hay registros en el historial para exportar."));
        return;
    }
    const auto ruta =
        Dialogos().GuardarArchivo(dlgSaveCSV, NombreCsvPropuesto(QDateTime::currentDateTime()));
    // No path means no file was chosen, and the export ends without a message.
    if (!ruta)
        return;

    QList<QStringList> texto;
    texto.reserve(filas);
    for (int f = 0; f < filas; ++f)
        texto << lvHistorial->Modelo()->Celdas(f);
    // The full path is for the messages only; writing uses the path as the dialog gave it.
    const QString completa = QDir::toNativeSeparators(QFileInfo(*ruta).absoluteFilePath());
    QString error;
    if (!GuardarArchivoCompleto(*ruta, ConstruirCsv(texto), error)) {
        // Both texts go in one arg call, which replaces the markers in a single pass: a folder
        // named "%2" in the path is not taken for the error's place.
        Dialogos().Error(
            QStringLiteral("No se pudo escribir el archivo \"%1\". %2").arg(completa, error));
        return;
    }
    Dialogos().Mensaje(QStringLiteral("Historial exportado correctamente a: ") + completa);
}

void TfrmMainBascula::btnLimpiarHistorialClick() {
    if (!Dialogos().Pregunta(
            QString::fromUtf8("¿Deseas vaciar el historial de pesadas capturadas?")))
        return;
    lvHistorial->Modelo()->Vaciar();
    // Lets the notice about the limit appear again once the emptied list fills up.
    FAvisoHistorialMax = false;
    PonerTexto(lblTotalCapturas, QStringLiteral("Total capturas: 0"));
    FIntegracion->HistorialVaciado();
}
