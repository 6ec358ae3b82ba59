#include "VigiaEnlace.h"

#include <algorithm>

TVigiaEnlace::TVigiaEnlace(TVentana Ventana, QObject* Padre)
    : QObject(Padre), FVentana(std::move(Ventana)) {
    FSilencio.setSingleShot(true);
    connect(&FSilencio, &QTimer::timeout, this, &TVigiaEnlace::VigilarSilencio);
    FIntento.setSingleShot(true);
    connect(&FIntento, &QTimer::timeout, this, &TVigiaEnlace::Turno);
}

void TVigiaEnlace::Ajustar(int SinDatosSegundos, bool Reconectar) {
    FSinDatosMs = std::clamp(SinDatosSegundos, 0, 24 * 3600) * 1000;
    FReconectarAjuste = Reconectar;
    if (FEstado != TEnlace::Conectado && FEstado != TEnlace::SinDatos)
        return;
    if (FSinDatosMs == 0) {
        FSilencio.stop();
        if (FEstado == TEnlace::SinDatos)
            Poner(TEnlace::Conectado);
    } else {
        VigilarSilencio();
    }
}

void TVigiaEnlace::Conectado(const QString& Puerto) {
    FPuerto = Puerto;
    FIntento.stop();
    FIntentoEnCurso = false;
    FEsperaMs = PrimerIntentoMs;
    // Silence counts from the opening: a line that never brings a byte is silent too.
    FUltimoDato.start();
    if (FSinDatosMs > 0)
        FSilencio.start(FSinDatosMs);
    Poner(TEnlace::Conectado);
}

void TVigiaEnlace::Desconectado() {
    FSilencio.stop();
    FIntento.stop();
    FIntentoEnCurso = false;
    FReconectar = false;
    Poner(TEnlace::Desconectado);
}

void TVigiaEnlace::Perdido(const QString& Puerto) {
    FPuerto = Puerto;
    FSilencio.stop();
    FReconectar = FReconectarAjuste;
    FEsperaMs = PrimerIntentoMs;
    if (FReconectar)
        FIntento.start(FEsperaMs);
    Poner(TEnlace::Perdida);
}

void TVigiaEnlace::Datos() {
    FUltimoDato.start();
    if (FEstado == TEnlace::SinDatos) {
        FSilencio.start(FSinDatosMs);
        Poner(TEnlace::Conectado);
    }
}

void TVigiaEnlace::VigilarSilencio() {
    if (FSinDatosMs == 0 || (FEstado != TEnlace::Conectado && FEstado != TEnlace::SinDatos))
        return;
    // Batches do not restart the timer (a stream brings fifty a second): when it
    // ends, it looks how long ago the last one came, and waits for the rest.
    const qint64 callado = FUltimoDato.elapsed();
    if (callado >= FSinDatosMs) {
        Poner(TEnlace::SinDatos);
        return;
    }
    FSilencio.start(int(FSinDatosMs - callado));
}

void TVigiaEnlace::Turno() {
    if (!Reconectando() || FIntentoEnCurso)
        return;
    // A device that is not there is looked for again soon: a USB adapter plugged
    // back in is read within seconds however long it was away. Only a device
    // that is there and still does not open (a Bluetooth port whose link cannot
    // be made) makes the next try wait longer.
    if (FVentana.Presente && !FVentana.Presente()) {
        FEsperaMs = PrimerIntentoMs;
        FIntento.start(FEsperaMs);
        return;
    }
    FIntentoEnCurso = true;
    FVentana.Intentar();
}

void TVigiaEnlace::FinIntento(bool Abierto) {
    if (!FIntentoEnCurso)
        return;
    FIntentoEnCurso = false;
    if (Abierto || !Reconectando())
        return;
    FEsperaMs = std::min(FEsperaMs * 2, MaxIntentoMs);
    FIntento.start(FEsperaMs);
}

void TVigiaEnlace::Poner(TEnlace Estado) {
    if (Estado == FEstado)
        return;
    FEstado = Estado;
    if (OnEstado)
        OnEstado(FEstado);
}
