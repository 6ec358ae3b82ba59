/*
 * Passes the client's calls on to the function table that RedMqtt returns, along with the worker
 * core FNucleo that Abrir gave back. Without a table or a core, Publicar answers false, Cortar and
 * Despedir do nothing, and EsperarFin answers true.
 */
#include "ClienteMqtt.h"

#include "RedMqtt.h"

bool TClienteMqtt::Disponible(QString& Error) {
    return RedMqtt(Error) != nullptr;
}

TClienteMqtt::TClienteMqtt(const TAjustesMqtt& A, const QString& TemaEstado, QObject* Contexto,
                           TEventosClienteMqtt Eventos, std::shared_ptr<TNucleoMqtt> Anterior,
                           std::chrono::milliseconds Sana) {
    QString error;
    FRed = RedMqtt(error);
    // FRed stays null when the module cannot be loaded, and FNucleo with it; the other methods
    // test FNucleo before they touch FRed.
    if (FRed)
        FNucleo = FRed->Abrir(A, TemaEstado, Contexto, std::move(Eventos), std::move(Anterior), Sana);
}

TClienteMqtt::~TClienteMqtt() {
    if (FNucleo)
        FRed->Soltar(*FNucleo);
}

bool TClienteMqtt::EsperarFin(const std::shared_ptr<TNucleoMqtt>& Nucleo,
                              std::chrono::milliseconds Limite) {
    QString error;
    // Static, so there is no FRed here: the table is asked for again.
    const TRedMqtt* red = Nucleo ? RedMqtt(error) : nullptr;
    return !red || red->EsperarFin(Nucleo, Limite);
}

bool TClienteMqtt::Publicar(int Gen, const QString& Tema, const QByteArray& Carga, int Qos,
                            bool Retener, int* Mid) {
    return FNucleo && FRed->Publicar(*FNucleo, Gen, Tema, Carga, Qos, Retener, Mid);
}

void TClienteMqtt::Cortar(int Gen, const QString& Motivo) {
    if (FNucleo)
        FRed->Cortar(*FNucleo, Gen, Motivo);
}

void TClienteMqtt::Despedir(const QString& Tema, const QByteArray& Carga) {
    if (FNucleo)
        FRed->Despedir(*FNucleo, Tema, Carga);
}
