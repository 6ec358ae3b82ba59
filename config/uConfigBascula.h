// The operator's settings and their INI file beside the executable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "text.h"

// Raised by Save when the file cannot be written; what() is UTF-8 text in Spanish that names
// the file and gives the system's reason.
class EConfigWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The settings file as a whole, shared by every part that keeps a section in it.
// A real file is well under 1 KB; past this cap it is not one.
constexpr std::size_t MaxConfigFileBytes = 1024 * 1024;
// The file's bytes for reading keys: empty when it is missing, unreadable or too large.
std::vector<std::uint8_t> LeerArchivoConfig(const std::filesystem::path& Archivo);
// The file's bytes before rewriting it: empty when missing. One that exists but cannot be
// read, or is too large, is left alone: throws EConfigWriteError.
std::vector<std::uint8_t> LeerArchivoConfigParaGuardar(const std::filesystem::path& Archivo);
// Replaces the file whole (temporary file, flush, rename); throws EConfigWriteError.
void GuardarArchivoConfig(const std::filesystem::path& Archivo,
                          std::span<const std::uint8_t> Bytes);
// The write error for that file, with the system's (or our) reason.
[[noreturn]] void ErrorEscrituraConfig(const std::filesystem::path& Archivo,
                                       const std::string& Motivo);

class TBasculaConfig {
  public:
    TBasculaConfig();                                          // file beside the executable
    explicit TBasculaConfig(std::filesystem::path ConfigFile); // tests and tools

    // Fields whose key is in the file take its value; the rest keep theirs. A missing file, one
    // that cannot be read (a folder, no permission) or one over 1 MB counts as a file without
    // keys, and nothing is created.
    void Load();
    // Updates the fifteen keys in the file, keeping every other line as it is. The new contents
    // go to a temporary file that is flushed and renamed over the old one, so on failure the
    // old file is untouched; throws EConfigWriteError then. A text is stored up to its first
    // line break, which is all the file can hold in one value; PollingCommand alone is stored
    // with its control characters as escapes ("P\r\n"), so it reads back exactly.
    void Save();

    const std::filesystem::path& ConfigFilePath() const { return FConfigFile; }

    const String& Port() const { return FPort; }
    void SetPort(const String& v) { FPort = v; }
    const String& BluetoothDeviceName() const { return FBluetoothDeviceName; }
    void SetBluetoothDeviceName(const String& v) { FBluetoothDeviceName = v; }
    int BaudRate() const { return FBaudRate; }
    void SetBaudRate(int v) { FBaudRate = v; }
    int DataBits() const { return FDataBits; }
    void SetDataBits(int v) { FDataBits = v; }
    int Parity() const { return FParity; }
    void SetParity(int v) { FParity = v; }
    int StopBits() const { return FStopBits; }
    void SetStopBits(int v) { FStopBits = v; }
    int FlowControl() const { return FFlowControl; }
    void SetFlowControl(int v) { FFlowControl = v; }
    int Protocolo() const { return FProtocolo; }
    void SetProtocolo(int v) { FProtocolo = v; }
    bool PollingEnabled() const { return FPollingEnabled; }
    void SetPollingEnabled(bool v) { FPollingEnabled = v; }
    const String& PollingCommand() const { return FPollingCommand; }
    void SetPollingCommand(const String& v) { FPollingCommand = v; }
    // The file held a PollingCommand: the operator's request, which no default replaces.
    bool PollingCommandGuardado() const { return FPollingCommandGuardado; }
    int PollingIntervalMs() const { return FPollingIntervalMs; }
    void SetPollingIntervalMs(int v) { FPollingIntervalMs = v; }
    bool AutoConnect() const { return FAutoConnect; }
    void SetAutoConnect(bool v) { FAutoConnect = v; }
    const String& Unidad() const { return FUnidad; }
    void SetUnidad(const String& v) { FUnidad = v; }
    int Decimales() const { return FDecimales; }
    void SetDecimales(int v) { FDecimales = v; }
    // Decimals of frames that send digits without a point; -1: each format's default.
    int DecimalesTrama() const { return FDecimalesTrama; }
    void SetDecimalesTrama(int v) { FDecimalesTrama = v; }
    bool Simulacion() const { return FSimulacion; }
    void SetSimulacion(bool v) { FSimulacion = v; }

  private:
    std::filesystem::path FConfigFile;
    String FPort = u"COM1";
    String FBluetoothDeviceName = u"DSD TECH SH-B35";
    int FBaudRate = 9600;
    int FDataBits = 8;
    int FParity = 0;
    int FStopBits = 0;
    int FFlowControl = 0;
    int FProtocolo = 0;
    bool FPollingEnabled = false;
    String FPollingCommand = u"P\r\n";
    bool FPollingCommandGuardado = false;
    int FPollingIntervalMs = 300;
    bool FAutoConnect = false;
    String FUnidad = u"kg";
    int FDecimales = 3;
    int FDecimalesTrama = -1;
    bool FSimulacion = false;
};
