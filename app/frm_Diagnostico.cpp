// Command probes and the automatic communication test.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QThread>

#include "Controles.h"
#include "EsperaRespuesta.h"
#include "FormatoHora.h"
#include "JuezFamilia.h"
#include "OperacionDiagnostico.h"
#include "frm_MainBascula.h"
#include "uSerialComm.h"

namespace {

QString Q(const String& s) {
    return QString::fromStdU16String(s);
}
QString T(const char* s) {
    return QString::fromUtf8(s);
}

struct TPeticion {
    const char16_t* Cmd;
    const char* Descripcion;
};

// What the test asks a silent scale, in this order. The first text differs from
// the P probe's on purpose: it names more makers.
constexpr TPeticion kPeticionesTest[] = {
    {u"P\r\n", "P + CRLF (Estándar Gram, Baxtran, Dibal)"},
    {u"\r", "CR (Retorno de carro simple)"},
    {u"W\r\n", "W + CRLF (Weight Query)"},
    {u"SI\r\n", "SI + CRLF (Mettler Toledo / Sartorius)"},
    {u"Q\r\n", "Q + CRLF (Query)"},
    {u"READ\r\n", "READ + CRLF"},
};

const QString kDobleRaya = QString(56, u'=');
const QString kRaya = QString(56, u'-');

} // namespace

// Returns at the first byte beyond TotalAntes or once LimiteMs has gone, without saying which:
// callers compare the count themselves. Clicks are handled during the wait as well, which is why
// both callers below hold a TOperacionDiagnostico before they start.
void TfrmMainBascula::EsperarDatos(std::int64_t TotalAntes, std::uint32_t LimiteMs) {
    // Bytes are counted only when the receive thread's hand-over runs here, so the
    // wait must let events run between its short sleeps.
    const TPasosEspera pasos{&TickMs, [] { QCoreApplication::processEvents(); },
                             [] { QThread::msleep(20); }};
    EsperarRespuesta(pasos, LimiteMs, [&] { return FSerial->TotalBytesReceived() > TotalAntes; });
}

void TfrmMainBascula::ProbarComando(const String& Cmd, const String& Descripcion) {
    TOperacionDiagnostico operacion(*this);
    if (!operacion.Activa())
        return;
    if (!FSerial->Connected()) {
        Dialogos().Mensaje(T("Conecta primero el puerto COM."));
        return;
    }
    // Trim takes the line end off the command, so "P\r\n" does not break the log line.
    AgregarLinea(memDiagnostico,
                 T(">> Probando comando %1 (%2)...").arg(Q(Descripcion), Q(Trim(Cmd))));
    // The counter is a running total, so an answer is measured as a difference: 1200 before and
    // 1219 after means 19 bytes. Any byte counts here; the test below also asks FJuez whether it
    // carried a weight.
    const std::int64_t antes = FSerial->TotalBytesReceived();
    FSerial->SendString(Cmd);
    EsperarDatos(antes, 500);
    const std::int64_t recibidos = FSerial->TotalBytesReceived() - antes;
    if (recibidos > 0) {
        AgregarLinea(memDiagnostico,
                     T("   [+] ¡RESPUESTA DETECTADA! Se recibieron %1 bytes.").arg(recibidos));
        AgregarLinea(memDiagnostico, T("   [+] Si deseas lecturas periódicas, usa este comando "
                                       "(%1) con Sondeo (Polling) activo.")
                                         .arg(Q(Descripcion)));
        // Passes through EscaparControles, so the edit box shows the line end as escapes and
        // TextoPollingCmd reads back the same command.
        SetTextoPollingCmd(Cmd);
        chkPolling->setChecked(true);
    } else {
        AgregarLinea(memDiagnostico, T("   [-] Sin respuesta a este comando."));
    }
}

// The four probe buttons send requests the test also sends; Q and READ have no button here.
void TfrmMainBascula::btnProbarPClick() {
    ProbarComando(u"P\r\n", u"P + CRLF (Común Gram/Baxtran)");
}

void TfrmMainBascula::btnProbarCRClick() {
    ProbarComando(u"\r", u"CR (Retorno de carro simple)");
}

void TfrmMainBascula::btnProbarWClick() {
    ProbarComando(u"W\r\n", u"W + CRLF (Weight Query)");
}

void TfrmMainBascula::btnProbarSIClick() {
    ProbarComando(u"SI\r\n", u"SI + CRLF (Mettler Toledo / Sartorius)");
}

// Works in four stages: open the port, raise and read the hardware lines, listen for a scale that
// sends by itself, then try the requests until one brings a weight. Stages one, three and four can
// end the test; the hardware lines only add notes to the log. FJuez judges what arrives while
// FJuzgando is true.
void TfrmMainBascula::EjecutarTestComunicacion() {
    TOperacionDiagnostico operacion(*this);
    if (!operacion.Activa())
        return;
    const auto linea = [this](const QString& s) { AgregarLinea(memDiagnostico, s); };

    // Cleared after the guard, so a call that is refused leaves the running test's log alone.
    memDiagnostico->clear();
    linea(kDobleRaya);
    linea(T("TEST DE COMUNICACIÓN CON BÁSCULA - DSD TECH SH-B35"));
    const QDateTime ahora = QDateTime::currentDateTime();
    linea(T("Fecha y hora: ") + ahora.date().toString(QStringLiteral("yyyy-MM-dd")) + u' ' +
          HoraConSegundos(ahora.time()));
    linea(kDobleRaya);

    // 1: the port
    if (!FSerial->Connected()) {
        linea(T("[1/4] Abriendo puerto serie ") + cbPuertos->currentText() + T(" a ") +
              cbBaudRate->currentText() + T(" baudios..."));
        // Goes through the button's own path, so the test opens the port with the settings in the
        // boxes, as a click would; success is read from Connected() below.
        btnConectarClick();
    }
    if (!FSerial->Connected()) {
        linea(T("[-] ERROR: No se pudo abrir el puerto serie. Comprueba que el SH-B35 esté "
                "emparejado."));
        return;
    }
    linea(T("[+] Puerto serie abierto correctamente."));

    // 2: hardware lines
    linea(T("[2/4] Verificando líneas de control de hardware..."));
    // Raised before the listening: a device that waits for these lines could otherwise stay silent
    // and be taken for one that needs a request.
    FSerial->SetLineDTR(true);
    FSerial->SetLineRTS(true);
    linea(T("   -> Líneas DTR y RTS puestas en ALTO (alimentación / señal lista)."));
    bool cts = false, dsr = false, ring = false, rlsd = false;
    // A failed read is passed over: these lines give hints, and a three-wire cable works without
    // them.
    if (FSerial->GetModemStatus(cts, dsr, ring, rlsd)) {
        const auto palabra = [](bool b) {
            return b ? QStringLiteral("True") : QStringLiteral("False");
        };
        linea(T("   -> Señales recibidas de la báscula: CTS=%1, DSR=%2")
                  .arg(palabra(cts), palabra(dsr)));
        if (cts || dsr)
            linea(T("   [+] ¡Señal eléctrica detectada! La báscula tiene conexión física con el "
                    "adaptador."));
        else
            linea(T("   [i] Nota: Las líneas CTS/DSR están inactivas (normal en cables de 3 hilos "
                    "TX/RX/GND)."));
    }

    // 3: listening
    linea(T("[3/4] Escuchando si la báscula emite en modo continuo (1.5 segundos)..."));
    std::int64_t antes = FSerial->TotalBytesReceived();
    // No events run between these lines, so the count, the judge and the flag all start from the
    // same point in the stream.
    FJuez->Reiniciar();
    FJuzgando = true;
    EsperarDatos(antes, 1500);
    if (FSerial->TotalBytesReceived() > antes) {
        // Taken before EscucharFormato, so the log reports the bytes that ended the wait, not
        // those heard afterwards.
        const std::int64_t recibidos = FSerial->TotalBytesReceived() - antes;
        // A few whole frames to tell the format by.
        EscucharFormato(1500, 5);
        linea(T("   [+] ¡ÉXITO TOTAL! La báscula está transmitiendo en modo continuo (%1 bytes "
                "recibidos).")
                  .arg(recibidos));
        linea(T("   -> Revisa el visor digital y la pestaña \"Terminal\" para ver las tramas "
                "recibidas."));
        NombrarFormato(false);
        return;
    }
    FJuzgando = false;
    linea(T("   [-] No se recibieron datos en modo continuo. La báscula puede requerir comando o "
            "pulsación."));

    // 4: requests
    linea(T("[4/4] Enviando comandos de petición de peso a la báscula..."));
    // Points into kPeticionesTest, which outlives the loop; null afterwards means that no request
    // brought a weight.
    const TPeticion* respondida = nullptr;
    bool sinPeso = false; // some request got an answer that carried no reading
    for (const TPeticion& p : kPeticionesTest) {
        antes = FSerial->TotalBytesReceived();
        // Only the answer to this request is judged.
        FJuez->Reiniciar();
        FJuzgando = true;
        FSerial->SendString(p.Cmd);
        // Six silent requests cost about 6 x 400 = 2400 ms in all.
        EsperarDatos(antes, 400);
        const std::int64_t recibidos = FSerial->TotalBytesReceived() - antes;
        if (recibidos > 0) {
            // The wait ends at the first bytes, which may be part of a frame: 8 of the 19 in
            // "ST,GS,+   1.250kg\r\n", say. Judged at once, that piece could pass for an answer
            // without a weight.
            EscucharFormato(500, 1); // the rest of the answer
            const std::int64_t todos = FSerial->TotalBytesReceived() - antes;
            // The scale's word for a request it does not know ("?") is no weight.
            if (FJuez->SinLectura()) {
                // Only remembered: a later request may still bring a weight, and then this no
                // longer matters.
                sinPeso = true;
                linea(T("   [-] Respuesta sin peso a: %1 (%2 bytes)")
                          .arg(T(p.Descripcion), QString::number(todos)));
                continue;
            }
            FJuzgando = false;
            respondida = &p;
            linea(T("   [+] ¡RESPUESTA RECIBIDA con comando: %1! (%2 bytes)")
                      .arg(T(p.Descripcion), QString::number(recibidos)));
            break;
        }
        linea(T("   [-] Sin respuesta a: ") + T(p.Descripcion));
    }

    if (respondida) {
        linea(kRaya);
        linea(T("¡BÁSCULA DETECTADA EN MODO BAJO DEMANDA!"));
        linea(T("Se ha configurado automáticamente el comando de sondeo."));
        SetTextoPollingCmd(respondida->Cmd);
        chkPolling->setChecked(true); // a family's protocol may offer its own request
        // Called outright because setChecked emits nothing when the box was already ticked, so no
        // handler could be relied on to start the polling.
        IniciarSondeo();              // a negative period throws to the top-level handler
        NombrarFormato(true);
        // Whoever put another request in the box, the log says which one polls.
        if (TextoPollingCmd() != respondida->Cmd)
            linea(T("   -> Comando de sondeo: %1").arg(edtPollingCmd->text()));
        return;
    }
    // A request answered without a weight leaves the loop body through continue, past the line
    // that ends the judging, so it is ended here.
    FJuzgando = false;

    if (sinPeso) {
        // Bytes came, so the wiring and the speed are right: the requests are the fault.
        linea(kDobleRaya);
        linea(T("DIAGNÓSTICO FINAL: LA BÁSCULA RESPONDE, PERO SIN PESO"));
        linea(kDobleRaya);
        linea(T("La báscula contesta a las peticiones, pero no con un peso: no conoce ninguna."));
        linea(T("   -> Elige su protocolo en \"Protocolo / Parser:\" o escribe en \"Comando "
                "petición:\" la petición de peso que indica su manual."));
        return;
    }

    // Reached only when neither the listening nor any of the six requests brought a byte in its
    // wait; otherwise the test has returned above.
    linea(kDobleRaya);
    linea(T("DIAGNÓSTICO FINAL: NO SE HAN RECIBIDO BYTES"));
    linea(kDobleRaya);
    // Literals with no comma between them join into one log line; an empty one gives a blank line.
    for (const char* s : {
             "Posibles causas y soluciones:",
             "1. TECLA PRINT:",
             "   Muchas básculas solo envían el peso cuando el operario pulsa la tecla \"PRINT\", "
             "\"ENVIAR\" o \"ENTER\" en el visor.",
             "   -> Prueba a pulsar PRINT ahora mientras miras la pestaña Terminal.",
             "",
             "2. CRUCE DE PINES (CABLE NULL-MODEM vs DIRECTO):",
             "   El adaptador DSD TECH SH-B35 tiene conector DB9 con pines estándar (Pin 2=RX, Pin "
             "3=TX, Pin 5=GND).",
             "   Si el visor de la báscula también tiene el Pin 2 como RX y el Pin 3 como TX "
             "(ambos "
             "son DTE), se necesita un",
             "   pequeño adaptador cruzado \"Null-Modem\" o cambiar el conector.",
             "",
             "3. VELOCIDAD Y PARIDAD DEL VISOR:",
             "   Pulsa el botón \"Escanear Velocidades (Auto-Baud)\" para probar a 4800, 2400, "
             "19200 o paridad Par (7-E-1).",
         })
        linea(T(s));
}

void TfrmMainBascula::btnEjecutarDiagnosticoClick() {
    EjecutarTestComunicacion();
}

void TfrmMainBascula::btnTestDiagnosticoClick() {
    // A click that cannot start the test must not change the page either.
    if (OperacionEnCurso())
        return;
    // Finds the page by its pointer, so the order of the tabs may change without touching this
    // loop.
    for (int i = 0; i < pgcDiagnostico->PageCount(); ++i)
        if (pgcDiagnostico->Page(i) == tsDiagnostico)
            pgcDiagnostico->SetActivePageIndex(i);
    EjecutarTestComunicacion();
}
