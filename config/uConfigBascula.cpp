/*
 * Moves the operator's settings between an object's fields and an INI file, and lends the same
 * whole-file read and replace helpers to other settings code. Loading turns the file's bytes into
 * a TIniFile and copies the keys it finds into the fields. Saving reads the file again, edits the
 * keys in memory and replaces the file in one step. The two directions need different readers: a
 * load may take an unreadable file as empty, but a save that did so would overwrite it with these
 * keys alone.
 */
#include "uConfigBascula.h"

#include <string_view>

#include "FileIo.h"
#include "IniFile.h"
#include "escapes.h"

namespace {

constexpr std::u16string_view Comunicacion = u"Comunicacion";
constexpr std::u16string_view Bascula = u"Bascula";

std::filesystem::path FileBesideExecutable() {
    // When the executable's path is unknown, parent_path() is empty too and the result is the bare
    // file name, looked up in the working directory.
    return ExecutablePath().parent_path() / "bascula_config.ini";
}

std::string PathText(const std::filesystem::path& Path) {
    // u8string() gives UTF-8 on every platform, where string() would follow the code page on
    // Windows; its char8_t elements need copying into a std::string.
    const std::u8string u8 = Path.u8string();
    return std::string(u8.begin(), u8.end());
}

// A request command needs its control characters ("P\r\n", "\x02P\x03"), which a value line
// cannot hold: they are stored as the escapes the polling box shows. The reader trims blanks
// at both ends and takes off one pair of enclosing quotes, so those are escaped too.
String ComandoParaArchivo(std::u16string_view Comando) {
    // Control characters go first, so a final CR LF is already an escape when the ends are
    // examined.
    String v = EscaparControles(Comando);
    auto escapar = [&v](std::size_t i) { v.replace(i, 1, EscaparHex(v[i])); };
    if (!v.empty() && v.front() == u' ')
        escapar(0);
    // The end is looked up again because the first escape may have lengthened the text. A command
    // of one space is handled above, so this test sees the end of its escape.
    if (!v.empty() && v.back() == u' ')
        escapar(v.size() - 1);
    // Escaping the first quote is enough to break the pair, and the last one then reads back as
    // itself. The length test spares a lone quote, which is front and back at once but encloses
    // nothing.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        escapar(0);
    return v;
}

} // namespace

std::vector<std::uint8_t> LeerArchivoConfig(const std::filesystem::path& Archivo) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (ReadFileBytes(Archivo, MaxConfigFileBytes, bytes, error) != TReadResult::Ok)
        bytes.clear();
    return bytes;
}

std::vector<std::uint8_t> LeerArchivoConfigParaGuardar(const std::filesystem::path& Archivo) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    switch (ReadFileBytes(Archivo, MaxConfigFileBytes, bytes, error)) {
    case TReadResult::Ok:
        return bytes;
    case TReadResult::Missing:
        return {};
    case TReadResult::TooLarge:
        // This call throws and never returns, so the case does not run on into Failed.
        ErrorEscrituraConfig(Archivo, "el archivo existente supera " +
                                          std::to_string(MaxConfigFileBytes) +
                                          " bytes y no parece un archivo de configuración");
    case TReadResult::Failed:
        break;
    }
    ErrorEscrituraConfig(Archivo, "no se pudo leer el archivo existente (" + error + ")");
}

void GuardarArchivoConfig(const std::filesystem::path& Archivo,
                          std::span<const std::uint8_t> Bytes) {
    std::string error;
    if (!ReplaceFileBytes(Archivo, Bytes, error))
        ErrorEscrituraConfig(Archivo, error);
}

void ErrorEscrituraConfig(const std::filesystem::path& Archivo, const std::string& Motivo) {
    throw EConfigWriteError("No se pudo escribir el archivo de configuración " + PathText(Archivo) +
                            ": " + Motivo);
}

// Constructing reads nothing: the fields hold the defaults of their declarations until Load or a
// setter changes them.
TBasculaConfig::TBasculaConfig() : FConfigFile(FileBesideExecutable()) {}

TBasculaConfig::TBasculaConfig(std::filesystem::path ConfigFile)
    : FConfigFile(std::move(ConfigFile)) {}

void TBasculaConfig::Load() {
    const std::vector<std::uint8_t> bytes = LeerArchivoConfig(FConfigFile);
    if (bytes.empty())
        return;
    const TIniFile ini(bytes);
    // The results of these reads are ignored because a failed one leaves its field as it was.
    ini.ReadString(Comunicacion, u"Port", FPort);
    ini.ReadString(Comunicacion, u"BluetoothDeviceName", FBluetoothDeviceName);
    ini.ReadInteger(Comunicacion, u"BaudRate", FBaudRate);
    ini.ReadInteger(Comunicacion, u"DataBits", FDataBits);
    ini.ReadInteger(Comunicacion, u"Parity", FParity);
    ini.ReadInteger(Comunicacion, u"StopBits", FStopBits);
    ini.ReadInteger(Comunicacion, u"FlowControl", FFlowControl);
    ini.ReadBool(Comunicacion, u"AutoConnect", FAutoConnect);
    ini.ReadInteger(Bascula, u"Protocolo", FProtocolo);
    ini.ReadBool(Bascula, u"PollingEnabled", FPollingEnabled);
    // A file written before the escapes holds the bare text ("P"), which reads the same.
    if (String comando; ini.ReadString(Bascula, u"PollingCommand", comando)) {
        FPollingCommand = DesescaparControles(comando);
        // Set only here, and never cleared. An empty PollingCommand key counts as stored too,
        // while Save writes the key without touching this flag.
        FPollingCommandGuardado = true;
    }
    ini.ReadInteger(Bascula, u"PollingIntervalMs", FPollingIntervalMs);
    ini.ReadString(Bascula, u"Unidad", FUnidad);
    ini.ReadInteger(Bascula, u"Decimales", FDecimales);
    ini.ReadInteger(Bascula, u"DecimalesTrama", FDecimalesTrama);
    ini.ReadBool(Bascula, u"Simulacion", FSimulacion);
}

void TBasculaConfig::Save() {
    // The file is rewritten whole, so what it already holds must be read first.
    TIniFile ini(LeerArchivoConfigParaGuardar(FConfigFile));
    ini.WriteString(Comunicacion, u"Port", FPort);
    ini.WriteString(Comunicacion, u"BluetoothDeviceName", FBluetoothDeviceName);
    ini.WriteInteger(Comunicacion, u"BaudRate", FBaudRate);
    ini.WriteInteger(Comunicacion, u"DataBits", FDataBits);
    ini.WriteInteger(Comunicacion, u"Parity", FParity);
    ini.WriteInteger(Comunicacion, u"StopBits", FStopBits);
    ini.WriteInteger(Comunicacion, u"FlowControl", FFlowControl);
    ini.WriteBool(Comunicacion, u"AutoConnect", FAutoConnect);
    ini.WriteInteger(Bascula, u"Protocolo", FProtocolo);
    ini.WriteBool(Bascula, u"PollingEnabled", FPollingEnabled);
    // WriteString stops at the first CR or LF, so without the escapes "P\r\n" would come back as
    // "P".
    ini.WriteString(Bascula, u"PollingCommand", ComandoParaArchivo(FPollingCommand));
    ini.WriteInteger(Bascula, u"PollingIntervalMs", FPollingIntervalMs);
    ini.WriteString(Bascula, u"Unidad", FUnidad);
    ini.WriteInteger(Bascula, u"Decimales", FDecimales);
    // Written once set, so a file that never had it keeps its lines as they were.
    if (int v = 0; FDecimalesTrama >= 0 || ini.ReadInteger(Bascula, u"DecimalesTrama", v))
        ini.WriteInteger(Bascula, u"DecimalesTrama", FDecimalesTrama);
    ini.WriteBool(Bascula, u"Simulacion", FSimulacion);

    // Nothing has reached the disk before this point, so an exception from the read above leaves
    // the file alone.
    GuardarArchivoConfig(FConfigFile, ini.Bytes());
}
