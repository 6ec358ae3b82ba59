#include "TextoVisible.h"

#include "escapes.h"

// One conversion for the box and the settings file: it lives in the core.
QString EscaparControles(const QString& Texto) {
    return QString::fromStdU16String(EscaparControles(std::u16string_view(
        reinterpret_cast<const char16_t*>(Texto.utf16()), static_cast<std::size_t>(Texto.size()))));
}

QString DesescaparControles(const QString& Texto) {
    return QString::fromStdU16String(DesescaparControles(std::u16string_view(
        reinterpret_cast<const char16_t*>(Texto.utf16()), static_cast<std::size_t>(Texto.size()))));
}
