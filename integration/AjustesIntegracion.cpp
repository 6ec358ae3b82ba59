/*
 * Carries the integration settings (automatic capture, API, MQTT, link watching, start-up,
 * keyboard output) between a TAjustesIntegracion and one INI section, and makes new API tokens. On
 * loading, a missing key leaves its setting alone, after which three numbers are brought within
 * limits. Three secrets take a detour through LeerSecreto and GuardarSecreto, so the INI holds
 * what GuardarSecreto returned for them. Saving depends on its order: read the file, store the
 * secrets, edit the keys, replace the file.
 */
#include "AjustesIntegracion.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <string_view>

#include "IniFile.h"
#include "Secretos.h"
#include "uConfigBascula.h"

namespace {

constexpr std::u16string_view Seccion = u"Integracion";

QString Q(const String& s) {
    return QString::fromStdU16String(s);
}

void LeerTexto(const TIniFile& Ini, std::u16string_view Clave, QString& Valor) {
    // A key that is present but empty clears Valor; only a missing key keeps the earlier text.
    if (String v; Ini.ReadString(Seccion, Clave, v))
        Valor = Q(v);
}

// Written with a point; a comma (typed by hand in a Spanish file) reads the same.
void LeerNumero(const TIniFile& Ini, std::u16string_view Clave, double& Valor) {
    String v;
    if (!Ini.ReadString(Seccion, Clave, v))
        return;
    bool ok = false;
    const double d = Q(v).replace(u',', u'.').toDouble(&ok);
    if (ok)
        Valor = d;
}

} // namespace

void CargarAjustesIntegracion(const std::filesystem::path& Archivo, TAjustesIntegracion& A,
                              TSecretosLeidos* Secretos) {
    const std::vector<std::uint8_t> bytes = LeerArchivoConfig(Archivo);
    // This return also skips the limits applied further down, so the caller's values stay exactly
    // as passed.
    if (bytes.empty())
        return;
    const TIniFile ini(bytes);
    // Reading into a local makes a missing key and an empty one look alike: both leave Valor as it
    // was, whereas LeerTexto on the field itself would clear it.
    const auto secreto = [&](std::u16string_view Clave, QString& Valor) {
        QString guardado;
        LeerTexto(ini, Clave, guardado);
        if (guardado.isEmpty())
            return;
        QString error;
        // The key name is passed along with the stored text. GuardarSecreto gets the same names
        // when saving, so a key must be renamed on both sides.
        Valor = LeerSecreto(Archivo, Q(String(Clave)), guardado, &error);
        if (Secretos) {
            // The report gathers all three secrets: EnClaro stays true once one sets it, and Error
            // keeps the first message. Neither is reset here, so the caller passes a fresh object.
            Secretos->EnClaro = Secretos->EnClaro || SecretoEnClaro(guardado);
            if (Secretos->Error.isEmpty())
                Secretos->Error = error;
        }
    };
    ini.ReadBool(Seccion, u"AutoCapture", A.AutoCapture);
    LeerNumero(ini, u"AutoCaptureMin", A.AutoCaptureMin);
    LeerTexto(ini, u"CaptureLogFolder", A.CaptureLogFolder);
    ini.ReadBool(Seccion, u"ApiEnabled", A.ApiEnabled);
    ini.ReadInteger(Seccion, u"ApiPort", A.ApiPort);
    secreto(u"ApiToken", A.ApiToken);
    LeerTexto(ini, u"ApiOrigins", A.ApiOrigins);
    ini.ReadBool(Seccion, u"ApiAllInterfaces", A.ApiAllInterfaces);
    ini.ReadBool(Seccion, u"MqttEnabled", A.MqttEnabled);
    LeerTexto(ini, u"MqttHost", A.MqttHost);
    ini.ReadInteger(Seccion, u"MqttPort", A.MqttPort);
    LeerTexto(ini, u"MqttTopic", A.MqttTopic);
    LeerTexto(ini, u"MqttUser", A.MqttUser);
    secreto(u"MqttPassword", A.MqttPassword);
    ini.ReadBool(Seccion, u"MqttTls", A.MqttTls);
    LeerTexto(ini, u"MqttCaFile", A.MqttCaFile);
    LeerTexto(ini, u"MqttCertFile", A.MqttCertFile);
    LeerTexto(ini, u"MqttKeyFile", A.MqttKeyFile);
    secreto(u"MqttKeyPassword", A.MqttKeyPassword);
    ini.ReadBool(Seccion, u"VigilarEnlace", A.VigilarEnlace);
    ini.ReadInteger(Seccion, u"SinDatosSegundos", A.SinDatosSegundos);
    // The floor applies to whatever the field holds now, from the file or from the caller: -5
    // becomes 0.
    A.SinDatosSegundos = std::max(0, A.SinDatosSegundos);
    ini.ReadBool(Seccion, u"Reconectar", A.Reconectar);
    ini.ReadBool(Seccion, u"IniciarConSistema", A.IniciarConSistema);
    ini.ReadBool(Seccion, u"IniciarMinimizado", A.IniciarMinimizado);
    ini.ReadBool(Seccion, u"MinimizarBandeja", A.MinimizarBandeja);
    ini.ReadInteger(Seccion, u"HistorialMax", A.HistorialMax);
    // At least one row remains: HistorialMax=0 loads as 1.
    A.HistorialMax = std::max(1, A.HistorialMax);
    TAjustesTeclado& t = A.Teclado;
    // Valor is overwritten even when the key is missing, because the calls below share one
    // variable and must not see the previous key's text. The result tells a missing key from an
    // empty one.
    const auto clave = [&ini](std::u16string_view Clave, QString& Valor) {
        String v;
        const bool hay = ini.ReadString(Seccion, Clave, v);
        Valor = Q(v);
        return hay;
    };
    QString v;
    ini.ReadBool(Seccion, u"Teclado", t.Activo);
    if (clave(u"TecladoDisparo", v))
        t.Disparo = LeerDisparo(v);
    // An empty NombreTecla result rejects the text and keeps the earlier key; otherwise the form
    // it returns is kept, not the file's spelling.
    if (clave(u"TecladoTecla", v) && !NombreTecla(v).isEmpty())
        t.Tecla = NombreTecla(v);
    // One key carries two settings, the separator and the unit flag; TextoFormato joins them again
    // on saving.
    if (clave(u"TecladoFormato", v))
        LeerFormato(v, t.Separador, t.ConUnidad);
    if (clave(u"TecladoAntes", v))
        LeerTeclaExtra(v, t.Antes);
    if (clave(u"TecladoDespues", v))
        LeerTeclaExtra(v, t.Despues);
    ini.ReadInteger(Seccion, u"TecladoPausaMs", t.PausaMs);
    t.PausaMs = std::clamp(t.PausaMs, 0, TAjustesTeclado::PausaMaxima);
}

void GuardarAjustesIntegracion(const std::filesystem::path& Archivo, const TAjustesIntegracion& A) {
    // Read before anything is stored: a file that cannot be read is left alone.
    TIniFile ini(LeerArchivoConfigParaGuardar(Archivo));

    // The protected values first: what the file holds for them depends on where they went.
    // An empty one is forgotten where it was kept.
    const auto secreto = [&](const QString& Nombre, const QString& Valor) {
        QString enIni, motivo;
        // The first failure ends the save: if MqttPassword is refused, MqttKeyPassword is not
        // tried and GuardarArchivoConfig is never reached.
        if (!GuardarSecreto(Archivo, Nombre, Valor, enIni, motivo))
            ErrorEscrituraConfig(Archivo, motivo.toStdString());
        return enIni;
    };
    const QString token = secreto(QStringLiteral("ApiToken"), A.ApiToken);
    const QString clave = secreto(QStringLiteral("MqttPassword"), A.MqttPassword);
    const QString frase = secreto(QStringLiteral("MqttKeyPassword"), A.MqttKeyPassword);

    const auto texto = [&ini](std::u16string_view Clave, const QString& Valor) {
        ini.WriteString(Seccion, Clave, Valor.toStdU16String());
    };
    ini.WriteBool(Seccion, u"AutoCapture", A.AutoCapture);
    // QString::number writes a point in every locale. Fifteen significant digits drop binary
    // noise, so 0.1 + 0.2 is stored as 0.3.
    texto(u"AutoCaptureMin", QString::number(A.AutoCaptureMin, 'g', 15));
    texto(u"CaptureLogFolder", A.CaptureLogFolder);
    ini.WriteBool(Seccion, u"ApiEnabled", A.ApiEnabled);
    ini.WriteInteger(Seccion, u"ApiPort", A.ApiPort);
    // The local goes in, not A.ApiToken: writing the field would put the secret itself in the
    // file, whatever GuardarSecreto had returned.
    texto(u"ApiToken", token);
    texto(u"ApiOrigins", A.ApiOrigins);
    ini.WriteBool(Seccion, u"ApiAllInterfaces", A.ApiAllInterfaces);
    ini.WriteBool(Seccion, u"MqttEnabled", A.MqttEnabled);
    texto(u"MqttHost", A.MqttHost);
    ini.WriteInteger(Seccion, u"MqttPort", A.MqttPort);
    texto(u"MqttTopic", A.MqttTopic);
    texto(u"MqttUser", A.MqttUser);
    texto(u"MqttPassword", clave);
    ini.WriteBool(Seccion, u"MqttTls", A.MqttTls);
    texto(u"MqttCaFile", A.MqttCaFile);
    texto(u"MqttCertFile", A.MqttCertFile);
    texto(u"MqttKeyFile", A.MqttKeyFile);
    texto(u"MqttKeyPassword", frase);
    ini.WriteBool(Seccion, u"VigilarEnlace", A.VigilarEnlace);
    // Written as it stands, since the limits are applied on loading: a -5 saved here is read back
    // as 0.
    ini.WriteInteger(Seccion, u"SinDatosSegundos", A.SinDatosSegundos);
    ini.WriteBool(Seccion, u"Reconectar", A.Reconectar);
    ini.WriteBool(Seccion, u"IniciarConSistema", A.IniciarConSistema);
    ini.WriteBool(Seccion, u"IniciarMinimizado", A.IniciarMinimizado);
    ini.WriteBool(Seccion, u"MinimizarBandeja", A.MinimizarBandeja);
    ini.WriteInteger(Seccion, u"HistorialMax", A.HistorialMax);
    const TAjustesTeclado& t = A.Teclado;
    ini.WriteBool(Seccion, u"Teclado", t.Activo);
    // The keyboard options are stored as text, and each Texto function must write what its Leer
    // counterpart accepts, or the choice is lost at the next load.
    texto(u"TecladoDisparo", TextoDisparo(t.Disparo));
    texto(u"TecladoTecla", t.Tecla);
    texto(u"TecladoFormato", TextoFormato(t.Separador, t.ConUnidad));
    texto(u"TecladoAntes", TextoTeclaExtra(t.Antes));
    texto(u"TecladoDespues", TextoTeclaExtra(t.Despues));
    ini.WriteInteger(Seccion, u"TecladoPausaMs", t.PausaMs);

    GuardarArchivoConfig(Archivo, ini.Bytes());
}

QString NuevoTokenApi() {
    // Eight 32-bit numbers make 32 bytes, or 256 random bits. Base64 turns them into 44
    // characters, the last a "=" that is dropped, so a token has 43.
    std::array<quint32, 8> r{};
    // system() draws from the operating system's generator, so there is no seed in the program
    // from which a token could be worked out.
    QRandomGenerator::system()->fillRange(r.data(), r.size());
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(r.data()), sizeof(r))
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
