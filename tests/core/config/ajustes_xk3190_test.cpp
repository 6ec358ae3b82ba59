// The [XK3190] section: what the user tells the XK3190 protocols survives a restart,
// a value no indicator offers is not taken, and the rest of the file stays.
#include <gtest/gtest.h>

#include "AjustesXk3190.h"
#include "TempDir.h"

namespace {

// Loads over a default-built struct, so a key that is absent or refused shows up in the comparison
// as its default.
TOpcionesXk3190 Cargadas(const std::filesystem::path& ini) {
    TOpcionesXk3190 o;
    CargarOpcionesXk3190(ini, o);
    return o;
}

} // namespace

TEST(AjustesXk3190, SeGuardanYSeLeen) {
    TTempDir d;
    const auto ini = d.Path() / "Pesalink.ini";
    WriteBytes(ini, "[Bascula]\r\nProtocolo=14\r\n");
    TOpcionesXk3190 o;
    // All four values differ from the defaults (Invertido, false, 1, 2); a field lost in saving or
    // loading would come back as its default and fail the comparison.
    o.Orden = TOrdenIgual::Normal;
    o.A22 = true;
    o.Direccion = 12;
    o.Decimales = 3;
    GuardarOpcionesXk3190(ini, o);
    EXPECT_EQ(Cargadas(ini), o);
    const std::string texto = ReadBytes(ini);
    EXPECT_NE(texto.find("[Bascula]\r\nProtocolo=14\r\n"), std::string::npos) << texto;
    // One unbroken search string, so the key names, their order and the CRLF line ends are checked
    // too.
    EXPECT_NE(
        texto.find("[XK3190]\r\nOrdenIgual=1\r\nA22=1\r\nDireccion=12\r\nDecimalesSinPunto=3"),
        std::string::npos)
        << texto;
}

// Addresses 0 and 27 fall back to 1 while 26 is kept; decimals -1 and 7 fall back to 2 while 0 is
// kept.
TEST(AjustesXk3190, ValoresFueraDeLoQueOfreceUnIndicador) {
    const struct {
        const char* ini;
        TOpcionesXk3190 esperadas;
    } casos[] = {
        {"", {}},
        {"[XK3190]\r\nOrdenIgual=3\r\nDireccion=0\r\nDecimalesSinPunto=7\r\n", {}},
        {"[XK3190]\r\nOrdenIgual=2\r\n", {TOrdenIgual::SegunFlujo, false, 1, 2}},
        {"[XK3190]\r\nOrdenIgual=-1\r\nDireccion=27\r\nDecimalesSinPunto=-1\r\nA22=x\r\n", {}},
        {"[XK3190]\r\nDireccion=26\r\nDecimalesSinPunto=0\r\n",
         {TOrdenIgual::Invertido, false, 26, 0}},
        {"[XK3190]\r\nOrdenIgual=1\r\n", {TOrdenIgual::Normal, false, 1, 2}},
    };
    for (const auto& c : casos) {
        // A new folder for each case, so no case reads the file of the one before.
        TTempDir d;
        const auto ini = d.Path() / "Pesalink.ini";
        WriteBytes(ini, c.ini);
        EXPECT_EQ(Cargadas(ini), c.esperadas) << c.ini;
    }
    // No file: the manual's defaults.
    TTempDir d;
    EXPECT_EQ(Cargadas(d.Path() / "falta.ini"), TOpcionesXk3190{});
}
