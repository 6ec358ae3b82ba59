// The body of GET /api/peso. Clients poll it thousands of times a second while
// the reading changes at the scale's rate, so its JSON is made once per reading;
// a request only writes in how old the reading is by then.
#pragma once

#include "Lectura.h"

#include <QByteArray>

class TPesoJson {
  public:
    void Poner(const TLectura& L);
    const TLectura& Lectura() const { return FLectura; }
    // What LecturaJson says of the reading at AhoraMs (milliseconds since the epoch).
    QByteArray Cuerpo(qint64 AhoraMs);

  private:
    void Hacer();

    TLectura FLectura;
    bool FHecho = false;
    QByteArray FAntes;   // up to the age, or the whole body when it has none
    QByteArray FDespues; // after the age
    bool FConEdad = false;
    qint64 FHoraMs = 0;
};
