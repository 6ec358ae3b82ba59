// Feeds random pieces of text to the parser under every protocol value, with
// operator actions in between, and checks what must hold after every call. Under the
// automatic reading and under each family's protocol the buffer may hold a record
// still waiting for its end (a Toledo frame for its checksum, an NCI answer for its
// status line, a "=" frame for the next one's "="), never more than 64 characters; a state event never says "weight";
// only a reading that cuts by the families' framing checks Toledo checksums and
// refuses frames, and only a family's protocol finds frames of its family.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "uBasculaParser.h"

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

void CheckInvariants(const TBasculaParser& p) {
    const String& b = p.Buffer();
    Check(b.size() <= 64);
    const TProtocoloBascula pr = p.Protocolo();
    if (pr != TProtocoloBascula::pbAuto && !EsProtocoloDeFamilia(pr)) {
        Check(b.find(u'\r') == String::npos && b.find(u'\n') == String::npos);
        Check(p.TramasRechazadas() == 0);
        Check(p.TramasDeLaFamilia() == 0);
    }
    Check(p.TramasDeLaFamilia() <= p.Tramas());
    Check(p.HistorialCount() >= 0 && p.HistorialCount() <= 10);
    Check(std::isfinite(p.UltimoPesoBruto()));
    Check(std::isfinite(p.UltimoPesoNeto()));
    Check(std::isfinite(p.TaraManual()));
    for (double w : p.HistorialPesos())
        Check(std::isfinite(w));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    TBasculaParser p;
    p.SetProtocolo(static_cast<TProtocoloBascula>(data[0]));
    p.SetDecimales(static_cast<int>(data[1] % 12) - 2);
    p.SetDecimalesTrama(static_cast<int>(data[1] / 12 % 9) - 2);
    std::size_t events = 0;
    p.OnPeso = [&](TBasculaParser*, double neto, double bruto, double tara, bool, const String&,
                   const String&) {
        Check(std::isfinite(neto) && std::isfinite(bruto) && std::isfinite(tara));
        // What the window shows adds up: gross less tare is net.
        const double escala = std::max({std::fabs(neto), std::fabs(bruto), std::fabs(tara), 1.0});
        Check(std::fabs(bruto - tara - neto) <= 1e-9 * escala);
        ++events;
    };
    p.OnEstado = [&](TBasculaParser* sender, TEstadoPeso e, const String& trama) {
        Check(sender == &p && e != TEstadoPeso::Peso && !trama.empty());
        Check(sender->Estado() == e);
    };
    p.OnRawData = [&](TBasculaParser*, const String& raw, const String& hex) {
        Check(!raw.empty());
        Check(hex.size() >= raw.size() * 3 - 1);
    };
    std::size_t i = 2;
    while (i < size) {
        // One control byte: low bits pick an action, the rest a piece length.
        const std::uint8_t ctl = data[i++];
        switch (ctl & 0x7) {
        case 0:
            p.HacerTara();
            break;
        case 1:
            p.PonerCero();
            break;
        case 2:
            p.BorrarTara();
            break;
        case 3:
            p.Reset();
            break;
        default: {
            const std::size_t len = std::min<std::size_t>(size - i, (ctl >> 3) + 1u);
            String piece;
            piece.reserve(len);
            // Odd control bytes widen pairs into characters above 0xFF.
            for (std::size_t k = 0; k < len; ++k)
                piece.push_back(static_cast<char16_t>(data[i + k]));
            if ((ctl & 0x7) == 7 && len >= 2)
                piece[0] = static_cast<char16_t>(data[i] << 8 | data[i + 1]);
            i += len;
            p.FeedData(piece);
        }
        }
        CheckInvariants(p);
    }
    return 0;
}
