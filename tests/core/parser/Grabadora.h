// Records what a parser reports, in order, for the parser tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "uBasculaParser.h"

struct TLectura {
    double neto = 0;
    double bruto = 0;
    double tara = 0;
    bool estable = false;
    String unidad;
    String trama;
};

struct TCruda {
    String texto;
    String hex;
};

struct TGrabadora {
    std::vector<TLectura> lecturas;
    std::vector<TCruda> crudas;
    std::string orden; // 'R' per raw-data event, 'P' per weight event

    explicit TGrabadora(TBasculaParser& p) {
        p.OnPeso = [this, &p](TBasculaParser* sender, double neto, double bruto, double tara,
                              bool estable, const String& unidad, const String& trama) {
            EXPECT_EQ(sender, &p);
            lecturas.push_back({neto, bruto, tara, estable, unidad, trama});
            orden += 'P';
        };
        p.OnRawData = [this, &p](TBasculaParser* sender, const String& texto, const String& hex) {
            EXPECT_EQ(sender, &p);
            crudas.push_back({texto, hex});
            orden += 'R';
        };
    }

    std::vector<String> Tramas() const {
        std::vector<String> r;
        for (const auto& l : lecturas)
            r.push_back(l.trama);
        return r;
    }
};

// Feeds one frame with its line end and returns the reading it produced, if any.
inline std::optional<TLectura> Leer(TBasculaParser& p, TGrabadora& g, const String& trama) {
    const std::size_t antes = g.lecturas.size();
    p.FeedData(trama + u"\r\n");
    if (g.lecturas.size() == antes)
        return std::nullopt;
    EXPECT_EQ(g.lecturas.size(), antes + 1);
    return g.lecturas.back();
}

inline std::string U8(const String& s) {
    return ToUtf8(s);
}
