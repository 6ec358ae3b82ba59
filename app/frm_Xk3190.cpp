// The XK3190 protocols' settings between the file, the panel beside the protocol
// selector and the parser.
#include <QComboBox>

#include "AjustesXk3190.h"
#include "PanelXk3190.h"
#include "SelectorProtocolo.h"
#include "frm_MainBascula.h"
#include "uBasculaParser.h"
#include "uConfigBascula.h"

void TfrmMainBascula::CargarOpcionesXk3190EnPantalla() {
    // The same loaded set goes to the panel and the parser, so the two agree until the panel is
    // next edited.
    TOpcionesXk3190 o;
    CargarOpcionesXk3190(FConfig->ConfigFilePath(), o);
    pnlXk3190->Mostrar(o);
    pnlXk3190->SegunProtocolo(ProtocoloElegido(cbProtocolo));
    FParser->SetOpcionesXk3190(o);
}

void TfrmMainBascula::GuardarOpcionesXk3190DesdePantalla() {
    GuardarOpcionesXk3190(FConfig->ConfigFilePath(), pnlXk3190->Opciones());
}

void TfrmMainBascula::OpcionesXk3190Cambiadas() {
    const TOpcionesXk3190 nuevas = pnlXk3190->Opciones();
    // Must run before the parser takes the new options: its old ones tell whether the box still
    // holds the request they produce. A command that differs, such as one typed by hand, is kept.
    if (TextoPollingCmd() == PeticionXk3190(FParser->OpcionesXk3190()))
        SetTextoPollingCmd(PeticionXk3190(nuevas));
    FParser->SetOpcionesXk3190(nuevas);
}

bool TfrmMainBascula::OrdenXk3190SegunFlujo() {
    TOpcionesXk3190 o = pnlXk3190->Opciones();
    // False means the order was already SegunFlujo and nothing was touched; true means panel and
    // parser were both switched, without saving to the file here.
    if (o.Orden == TOrdenIgual::SegunFlujo)
        return false;
    o.Orden = TOrdenIgual::SegunFlujo;
    pnlXk3190->Mostrar(o);
    FParser->SetOpcionesXk3190(o);
    return true;
}
