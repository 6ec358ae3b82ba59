/*
 * Loads and stores four XK3190 options under one INI section: out-of-range integers are dropped on
 * load, and a save edits the file's current bytes so that other sections survive.
 */
#include "AjustesXk3190.h"

#include <string_view>

#include "IniFile.h"
#include "uConfigBascula.h"

namespace {

constexpr std::u16string_view Seccion = u"XK3190";

void LeerEntero(const TIniFile& Ini, std::u16string_view Clave, int Minimo, int Maximo,
                int& Valor) {
    int v = 0;
    // An out-of-range number counts as a missing key: Direccion=27 leaves the earlier address, it
    // is not cut to 26.
    if (Ini.ReadInteger(Seccion, Clave, v) && v >= Minimo && v <= Maximo)
        Valor = v;
}

} // namespace

void CargarOpcionesXk3190(const std::filesystem::path& Archivo, TOpcionesXk3190& O) {
    const std::vector<std::uint8_t> bytes = LeerArchivoConfig(Archivo);
    if (bytes.empty())
        return;
    const TIniFile ini(bytes);
    // The enum passes through an int so that the range check comes before the cast; a stored 3
    // leaves the starting value.
    int orden = static_cast<int>(O.Orden);
    LeerEntero(ini, u"OrdenIgual", 0, 2, orden);
    O.Orden = static_cast<TOrdenIgual>(orden);
    ini.ReadBool(Seccion, u"A22", O.A22);
    LeerEntero(ini, u"Direccion", 1, 26, O.Direccion);
    LeerEntero(ini, u"DecimalesSinPunto", 0, 6, O.Decimales);
}

void GuardarOpcionesXk3190(const std::filesystem::path& Archivo, const TOpcionesXk3190& O) {
    TIniFile ini(LeerArchivoConfigParaGuardar(Archivo));
    ini.WriteInteger(Seccion, u"OrdenIgual", static_cast<int>(O.Orden));
    ini.WriteBool(Seccion, u"A22", O.A22);
    ini.WriteInteger(Seccion, u"Direccion", O.Direccion);
    ini.WriteInteger(Seccion, u"DecimalesSinPunto", O.Decimales);
    GuardarArchivoConfig(Archivo, ini.Bytes());
}
