// The baud-rate scan and the listing of paired Bluetooth devices.
#include <QComboBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QThread>

#include "OperacionDiagnostico.h"
#include "frm_MainBascula.h"
#include "uSerialComm.h"

namespace {

// Finds out how to reach the scale: one button tries line settings until bytes arrive, the other
// lists the paired Bluetooth devices and points out a likely adapter. The scan reopens FSerial for
// each combination, listens through EsperarDatos, then sends two requests, and copies the first
// combination that yields bytes to the selectors. The listing writes to the terminal and reloads
// the port selector before it reports. Both hold a TOperacionDiagnostico while they run and return
// if it is not active.
QString Q(const String& s) {
    return QString::fromStdU16String(s);
}
QString T(const char* s) {
    return QString::fromUtf8(s);
}

struct TCombinacion {
    std::int32_t Baudios;
    std::uint8_t Bits;
    TParityType Paridad;
};

// The usual speeds first; at each, the two character formats scales use most.
constexpr TCombinacion kCombinaciones[] = {
    {9600, 8, TParityType::ptNone},   {9600, 7, TParityType::ptEven},
    {4800, 8, TParityType::ptNone},   {4800, 7, TParityType::ptEven},
    {2400, 8, TParityType::ptNone},   {2400, 7, TParityType::ptEven},
    {19200, 8, TParityType::ptNone},  {19200, 7, TParityType::ptEven},
    {1200, 8, TParityType::ptNone},   {1200, 7, TParityType::ptEven},
    {115200, 8, TParityType::ptNone}, {115200, 7, TParityType::ptEven},
};

// Words in a paired device's line that point to the scale's adapter.
constexpr const char16_t* kPalabrasAdaptador[] = {u"SH-B35", u"DSD", u"BASCULA"};

// The listing's own notes (nothing paired, Bluetooth unavailable) are no device:
// they are neither counted nor searched for the adapter's name.
bool EsDispositivo(const String& Linea) {
    // The first note is compared whole, the second only up to its opening parenthesis, because
    // details follow there. Both texts must stay the same as those the listing produces, or a note
    // would be counted as a device.
    return Linea != u"(No se detectaron dispositivos Bluetooth emparejados)" &&
           !Linea.starts_with(u"Aviso: Bluetooth no disponible o desactivado en este equipo (");
}

} // namespace

// On a hit it returns with the port open at the settings found. If nothing answers, the port ends
// up closed, even if it was connected before the scan.
void TfrmMainBascula::btnAutoBaudClick() {
    TOperacionDiagnostico operacion(*this);
    if (!operacion.Activa())
        return;
    const auto linea = [this](const QString& s) { AgregarLinea(memDiagnostico, s); };
    // Keeps the port name and drops the label after it: "COM5 [Bluetooth SPP]" gives "COM5".
    const QString nombre = cbPuertos->currentText().section(u' ', 0, 0);

    linea(QString(52, u'='));
    linea(T("INICIANDO ESCANEO AUTOMÁTICO DE VELOCIDADES (AUTO-BAUD)"));
    linea(QString(52, u'='));

    if (FSerial->Connected())
        FSerial->Close();
    FSerial->SetPortName(nombre.toStdU16String());

    // A wake-up request for scales that only answer when asked; bytes arriving
    // during the short sleep are counted by the event run after it.
    const auto despertar = [this](const String& cmd) {
        FSerial->SendString(cmd);
        QThread::msleep(150);
        QCoreApplication::processEvents();
    };

    // A silent combination costs 600 + 150 + 150 = 900 ms, so all twelve take about 11 seconds
    // plus the time to open the port.
    for (const TCombinacion& c : kCombinaciones) {
        FSerial->SetBaudRate(c.Baudios);
        FSerial->SetDataBits(c.Bits);
        FSerial->SetParity(c.Paridad);
        FSerial->SetStopBits(TStopBitsType::sbtOne);
        const int bits = c.Bits;
        const int paridad = static_cast<int>(c.Paridad);
        linea(T("Probando: %1 baudios, %2 bits, Paridad=%3...")
                  .arg(c.Baudios)
                  .arg(bits)
                  .arg(paridad));
        // A combination that cannot be opened is skipped; there is nothing to close.
        if (!FSerial->Open())
            continue;
        // Read after opening, so only bytes received with this combination count.
        const std::int64_t antes = FSerial->TotalBytesReceived();
        EsperarDatos(antes, 600);
        if (FSerial->TotalBytesReceived() <= antes)
            despertar(u"P\r\n");
        if (FSerial->TotalBytesReceived() <= antes)
            despertar(u"\r");
        if (FSerial->TotalBytesReceived() > antes) {
            linea(T("¡¡DATOS DETECTADOS A %1 BAUDIOS (Bits: %2, Paridad: %3)!!")
                      .arg(c.Baudios)
                      .arg(bits)
                      .arg(paridad));
            cbBaudRate->setCurrentText(QString::number(c.Baudios));
            // Entry 0 is 7 bits and entry 1 is 8, the same mapping GuardarConfigDesdePantalla
            // reads back. A hit at 4800 with 7 bits thus selects "4800" and entry 0. The parity
            // selector follows the order of TParityType, so its index is the enum value.
            cbDataBits->setCurrentIndex(bits == 7 ? 0 : 1);
            cbParidad->setCurrentIndex(paridad);
            Dialogos().Mensaje(T("¡Configuración correcta detectada y aplicada en pantalla!"));
            return;
        }
        // Closed so that the next combination is applied by a fresh Open().
        FSerial->Close();
    }

    linea(QString(52, u'-'));
    linea(T("[-] No se recibieron bytes en ninguna velocidad probada."));
    linea(T("REVISIÓN CRÍTICA:"));
    linea(T("1. Comprueba si la báscula requiere pulsar la tecla PRINT / ENVIAR en su teclado."));
    linea(T("2. Comprueba si el cable requiere adaptador cruzado (Null-Modem TX/RX)."));
    linea(
        T("3. Comprueba en el menú del visor de la báscula que la salida RS232 esté habilitada."));
}

void TfrmMainBascula::btnEscanearBluetoothClick() {
    TOperacionDiagnostico operacion(*this);
    if (!operacion.Activa())
        return;
    std::vector<String> lista;
    FOpciones.ListarBluetooth(lista);

    AgregarLinea(memTerminal, T("=== Dispositivos Bluetooth Emparejados en Windows ==="));
    // Points into lista, which must not change until the message below has used it.
    const String* reconocido = nullptr;
    int dispositivos = 0;
    for (const String& l : lista) {
        AgregarLinea(memTerminal, T("  - ") + Q(l));
        if (!EsDispositivo(l))
            continue;
        ++dispositivos;
        // The search words are in capitals, so the line is raised to capitals first: "Bascula 2"
        // matches BASCULA. The original spelling is kept for the message.
        const String mayusculas = UpperAZ(l);
        for (const char16_t* palabra : kPalabrasAdaptador) {
            if (mayusculas.find(palabra) != String::npos) {
                reconocido = &l; // the last matching device wins
                break;
            }
        }
    }

    // Done before the message, which sends the operator to this selector. CargarPuertos selects
    // the saved port, or the first entry if that one is absent, whatever was selected before.
    CargarPuertos();

    if (reconocido) {
        Dialogos().Mensaje(T("¡Dispositivo detectado!: ") + Q(*reconocido) +
                           T("\r\nRevisa los puertos marcados con [Bluetooth SPP] en el selector "
                             "para conectar."));
    } else {
        Dialogos().Mensaje(
            T("Dispositivos Bluetooth encontrados: %1\r\nDetalles añadidos a la pestaña "
              "Terminal.\r\n\r\nNota: Para que el adaptador DSD TECH SH-B35 cree un puerto COM, "
              "debe estar previamente emparejado en la Configuración de Bluetooth de Windows (PIN "
              "habitual: 9046).")
                .arg(dispositivos));
    }
}
