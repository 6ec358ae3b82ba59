// The window's side of the integration: what it lends to it and what it hands it.
#include <QCheckBox>
#include <QPlainTextEdit>

#include "Controles.h"
#include "Integracion.h"
#include "ListaHistorial.h"
#include "PaginaIntegracion.h"
#include "VigiaEnlace.h"
#include "frm_MainBascula.h"
#include "uConfigBascula.h"
#include "uSerialComm.h"

void TfrmMainBascula::CrearIntegracion() {
    TIntegracion::TVentana v;
    v.Cero = [this] { btnCeroClick(); };
    v.Tara = [this] { btnTaraClick(); };
    v.BorrarTara = [this] { btnBorrarTaraClick(); };
    v.Capturar = [this] { btnCapturarClick(); };
    v.Rechazo = [this] { return RechazoOrdenExterna(); };
    v.RechazoCaptura = [this] {
        // A sentence of its own in the API's answer.
        QString motivo = MotivoSinCapturar();
        if (!motivo.isEmpty())
            motivo[0] = motivo[0].toUpper();
        return motivo;
    };
    v.Linea = [this](const QString& Texto) { AgregarLinea(memTerminal, Texto); };
    v.Historial = [this] {
        const TModeloHistorial& m = *lvHistorial->Modelo();
        QList<TCaptura> r;
        r.reserve(m.rowCount());
        for (int i = 0; i < m.rowCount(); ++i)
            r << m.Captura(i);
        return r;
    };
    v.Aviso = [this](const QString& Clave, const QString& Texto) { Avisar(Clave, Texto); };
    FIntegracion = std::make_unique<TIntegracion>(FConfig->ConfigFilePath(), std::move(v));

    TPaginaIntegracion::TVentana p;
    p.ElegirCarpeta = [this](const QString& Inicial) {
        return Dialogos().ElegirCarpeta(QString::fromUtf8("Carpeta del registro de pesadas"),
                                        Inicial);
    };
    p.Pregunta = [this](const QString& Texto) { return Dialogos().Pregunta(Texto); };
    p.Guardar = [this] { btnGuardarAjustesClick(); };
    FPaginaIntegracion = new TPaginaIntegracion(tsIntegracion, *FIntegracion, std::move(p));
    FIntegracion->OnEstado = [this] { FPaginaIntegracion->ActualizarEstado(); };
    FIntegracion->Cargar();
    FPaginaIntegracion->CargarEnPantalla(FIntegracion->Ajustes());
    CrearVigia();
    AjustarEstacion();
}

void TfrmMainBascula::GuardarIntegracion() {
    FIntegracion->Guardar(FPaginaIntegracion->DesdePantalla(FIntegracion->Ajustes()));
    AjustarEstacion();
    // Shows the token made for an API enabled without one.
    FPaginaIntegracion->CargarEnPantalla(FIntegracion->Ajustes());
}

QString TfrmMainBascula::RechazoOrdenExterna() const {
    // The simulator stands in for a connected scale.
    if (!FSerial->Connected() && !chkSimulador->isChecked())
        return QString::fromUtf8("El puerto serie no está conectado.");
    // The weight on display is an old one: acting on it would pass it off as current.
    if (FSerial->Connected() && FVigia->Estado() == TEnlace::SinDatos)
        return QString::fromUtf8("La báscula no envía datos.");
    return {};
}
