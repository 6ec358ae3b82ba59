// Naming the scale's format after the automatic test, and the family's request as the
// polling command.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QThread>

#include "EsperaRespuesta.h"
#include "Familia.h"
#include "JuezFamilia.h"
#include "frm_MainBascula.h"
#include "uConfigBascula.h"

namespace {

QString T(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

// Keeps feeding the judge until it has Tramas frames or the limit passes: the first
// bytes that end a wait are seldom a whole frame.
void TfrmMainBascula::EscucharFormato(std::uint32_t LimiteMs, unsigned long Tramas) {
    const TPasosEspera pasos{&TickMs, [] { QCoreApplication::processEvents(); },
                             [] { QThread::msleep(20); }};
    EsperarRespuesta(pasos, LimiteMs, [&] { return FJuez->Tramas() >= Tramas; });
}

void TfrmMainBascula::NombrarFormato(bool Sondeo) {
    FJuzgando = false;
    const auto linea = [this](const QString& s) { AgregarLinea(memDiagnostico, s); };
    const TJuezFamilia::TVeredicto v = FJuez->Veredicto();
    linea(T("[i] Formato de las tramas recibidas:"));
    if (v.Tramas == 0) {
        linea(T("   [-] No llegó ninguna trama completa; no se puede reconocer el formato."));
        return;
    }
    if (!v.Reconocida) {
        // The automatic reading may not read them either: then they are read by nothing.
        if (FParser->Protocolo() == TProtocoloBascula::pbAuto &&
            FParser->Estado() == TEstadoPeso::FormatoNoReconocido) {
            linea(T("   [-] Ninguna familia conocida: 0 de %1 tramas, y no se pueden leer con "
                    "seguridad. Elija el protocolo de su indicador.")
                      .arg(v.Tramas));
            return;
        }
        linea(T("   [-] Ninguna familia conocida: 0 de %1 tramas. Se leen con \"%2\".")
                  .arg(v.Tramas)
                  .arg(cbProtocolo->itemText(0)));
        return;
    }
    const int indice = static_cast<int>(v.Protocolo);
    const QString nombre = QString::fromStdU16String(FamiliaDe(v.Protocolo)->Nombre);
    linea(
        T("   [+] Coinciden con \"%1\": %2 de %3 tramas.").arg(nombre).arg(v.Leidas).arg(v.Tramas));
    if (cbProtocolo->currentIndex() == indice) {
        linea(T("   -> Es el protocolo seleccionado."));
        return;
    }
    const QString pregunta =
        T("Las tramas recibidas coinciden con el protocolo \"%1\" (%2 de %3 tramas).\n\n"
          "¿Quieres seleccionar ese protocolo?")
            .arg(nombre)
            .arg(v.Leidas)
            .arg(v.Tramas);
    if (!Dialogos().Pregunta(pregunta)) {
        linea(T("   -> Se mantiene el protocolo \"%1\".").arg(cbProtocolo->currentText()));
        return;
    }
    const String sondeo = TextoPollingCmd(); // selecting a family may offer its request
    cbProtocolo->setCurrentIndex(indice);
    FParser->SetProtocolo(v.Protocolo);
    linea(T("   -> Protocolo seleccionado: \"%1\".").arg(nombre));
    // Polling set by the test's request: the family's own request fits it better (an
    // NCI scale answers "?" to anything but W).
    const String peticion = PeticionDeFamilia(v.Protocolo);
    if (Sondeo && !peticion.empty() && peticion != sondeo)
        SetTextoPollingCmd(peticion); // the test says so in the log
}

void TfrmMainBascula::OfrecerPeticionDeFamilia() {
    if (!FConfig || FPeticionOfrecida || FConfig->PollingCommandGuardado() ||
        !chkPolling->isChecked())
        return;
    const String peticion =
        PeticionDeFamilia(static_cast<TProtocoloBascula>(cbProtocolo->currentIndex()));
    // Only over the default request: one the operator typed stays.
    if (peticion.empty() || TextoPollingCmd() != u"P\r\n")
        return;
    SetTextoPollingCmd(peticion);
    FPeticionOfrecida = true;
}
