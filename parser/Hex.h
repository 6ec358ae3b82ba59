// Checksums sent as two hexadecimal characters.
#pragma once

// Value of a hexadecimal digit (either case), or -1.
constexpr int ValorHex(char16_t c) {
    return c >= u'0' && c <= u'9'   ? c - u'0'
           : c >= u'A' && c <= u'F' ? c - u'A' + 10
           : c >= u'a' && c <= u'f' ? c - u'a' + 10
                                    : -1;
}

// The byte two hexadecimal characters spell, or -1.
constexpr int ByteHex(char16_t Alto, char16_t Bajo) {
    const int a = ValorHex(Alto);
    const int b = ValorHex(Bajo);
    return a < 0 || b < 0 ? -1 : a * 16 + b;
}
