#include "FormaTrama.h"

#include <cstdint>
#include <cstring>

#include "Decimal.h"

namespace {

// Frames longer than this are rare and are not kept, so the copy stays small.
constexpr std::size_t kLargoMax = 64;

// Up to this many digits the value is below 2^53 and one division reads it exactly.
constexpr std::size_t kCifrasMax = 15;

constexpr bool EsCifra(char16_t c) {
    return static_cast<unsigned>(c - u'0') < 10;
}

// Four characters at a time, as 16-bit lanes of a word; a lane's answer is its top bit.
constexpr std::uint64_t kUnos = 0x0001000100010001ULL;
constexpr std::uint64_t kAltos = 0x8000800080008000ULL;
constexpr std::uint64_t kBajos = ~kAltos;

// Lanes holding '0' to '9'. Each lane is cut below 0x8000 first, so no sum carries
// into the next lane; a lane that had its top bit is no digit anyway.
constexpr std::uint64_t LanesCifra(std::uint64_t x) {
    const std::uint64_t b = x & kBajos;
    return (b + (0x8000 - u'0') * kUnos) & ~(b + (0x8000 - u'9' - 1) * kUnos) & ~x & kAltos;
}

constexpr std::uint64_t LanesNoCero(std::uint64_t x) {
    return (((x & kBajos) + kBajos) | x) & kAltos;
}

// Same text but for digits: where the two differ, both hold a digit.
bool MismaForma(const char16_t* a, const char16_t* b, std::size_t n) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        if (x != y && (LanesNoCero(x ^ y) & ~(LanesCifra(x) & LanesCifra(y))) != 0)
            return false;
    }
    for (; i < n; ++i)
        if (a[i] != b[i] && !(EsCifra(a[i]) && EsCifra(b[i])))
            return false;
    return true;
}

} // namespace

bool TFormaTrama::Releer(std::u16string_view Trama, double& Peso, TPalabras& Palabras) {
    const std::size_t n = Trama.size();
    const char16_t* const a = Trama.data();
    if (n != FTexto.size() || n == 0 || !MismaForma(a, FTexto.data(), n)) {
        if (FFallos < 2)
            ++FFallos;
        return false;
    }
    FFallos = 0;

    std::uint64_t mantisa = 0;
    for (std::size_t i = FInicio; i < FSeparador; ++i)
        mantisa = mantisa * 10 + static_cast<unsigned>(a[i] - u'0');
    for (std::size_t i = FSeparador + 1; i < FFin; ++i)
        mantisa = mantisa * 10 + static_cast<unsigned>(a[i] - u'0');
    const double valor = static_cast<double>(mantisa) / FDivisor;
    Peso = FNegativo ? -valor : valor;
    Palabras = FPalabras;
    return true;
}

bool TFormaTrama::Guardar(std::u16string_view Trama, std::size_t Inicio, std::size_t Fin,
                          std::size_t Separador, bool Negativo, const TPalabras& Palabras) {
    if (!FTexto.empty() && FFallos < 2)
        return false;
    const std::size_t cifras = Fin - Inicio - (Separador < Fin ? 1 : 0);
    if (Trama.size() > kLargoMax || cifras > kCifrasMax) {
        FTexto.clear();
        return false;
    }
    FTexto.assign(Trama);
    FInicio = Inicio;
    FFin = Fin;
    FSeparador = Separador < Fin ? Separador : Fin;
    FDivisor = kPotenciasDeDiez[FSeparador < Fin ? Fin - FSeparador - 1 : 0];
    FNegativo = Negativo;
    FPalabras = Palabras;
    return true;
}
