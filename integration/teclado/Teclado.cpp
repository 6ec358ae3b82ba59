/*
 * Decides when a weight is typed into another program and sends it keystroke by keystroke.
 * Readings, captures, link changes and the hot key come in separately; a reason not to type ends
 * in NoTecleado, and no reason leads to Teclear. Teclear fixes the text and the destination, then
 * Paso works through them, going back to the event loop between keystrokes when a pause is set.
 * FTecleando keeps a second typing from starting meanwhile. Ajustar has to switch the output on
 * first, because it creates the FSalida that typing relies on.
 */
#include "Teclado.h"

#include <QApplication>
#include <QLocale>

#include "TextoTeclado.h"

TTeclado::TTeclado(TVentana Ventana, QObject* Padre)
    : QObject(Padre), FVentana(std::move(Ventana)) {
    FEspera.setSingleShot(true);
    connect(&FEspera, &QTimer::timeout, this, [this] { FinEspera(); });
    FPausa.setSingleShot(true);
    // The default pause is only 4 ms, so the timer needs millisecond accuracy.
    FPausa.setTimerType(Qt::PreciseTimer);
    connect(&FPausa, &QTimer::timeout, this, [this] { Paso(); });
    FEstado = QStringLiteral("Desactivado.");
}

// The callback holds this object's pointer, so it is cleared before the members it would use are
// destroyed.
TTeclado::~TTeclado() {
    if (FSalida)
        FSalida->OnTecla = nullptr;
}

void TTeclado::Ajustar(const TAjustesTeclado& A) {
    FAjustes = A;
    // A pause of 5000 becomes 1000. A negative one becomes 0, which makes Paso send everything in
    // one go.
    FAjustes.PausaMs = std::clamp(A.PausaMs, 0, TAjustesTeclado::PausaMaxima);
    if (!FAjustes.Activo) {
        if (FSalida)
            FSalida->SoltarTecla();
        FTeclaTomada.clear();
        FEspera.stop();
        PonerEstado(QStringLiteral("Desactivado."));
        return;
    }
    if (!FSalida) {
        FSalida = std::make_unique<TSalidaTeclado>();
        FSalida->OnTecla = [this] { TeclaPulsada(); };
    }
    if (const QString no = FSalida->NoDisponible(); !no.isEmpty()) {
        PonerEstado(no);
        return;
    }
    const QString tecla = NombreTecla(FAjustes.Tecla);
    if (!(FAjustes.Disparo & TAjustesTeclado::DisparoTecla) || tecla.isEmpty()) {
        FSalida->SoltarTecla();
        FTeclaTomada.clear();
    } else if (tecla != FTeclaTomada) {
        // TomarTecla lets go of the old key even when it fails, so the name is forgotten
        // beforehand. It also makes the next Ajustar try again after a failure, while an unchanged
        // key that is already held is not taken twice.
        FTeclaTomada.clear();
        QString error;
        if (!FSalida->TomarTecla(tecla, error)) {
            if (FVentana.Linea)
                FVentana.Linea(QStringLiteral("[TECLADO] ") + error);
            PonerEstado(error);
            return;
        }
        FTeclaTomada = tecla;
    }
    QStringList cuando;
    if (!FTeclaTomada.isEmpty())
        cuando << QString::fromUtf8("al pulsar %1 en otra aplicación").arg(FTeclaTomada);
    if (FAjustes.Disparo & TAjustesTeclado::DisparoCaptura)
        cuando << QString::fromUtf8("en cada captura automática");
    if (FAjustes.Disparo & TAjustesTeclado::DisparoImpresion)
        cuando << QString::fromUtf8("cuando la báscula imprime");
    PonerEstado(cuando.isEmpty() ? QString::fromUtf8("Activo, pero sin nada que lo dispare.")
                                 : QString::fromUtf8("Teclea el peso estable ") +
                                       cuando.join(QStringLiteral(", ")) + u'.');
}

// OnEstado is raised only on a real change, so applying the same settings again does not notify
// anyone.
void TTeclado::PonerEstado(QString Texto) {
    if (Texto == FEstado)
        return;
    FEstado = std::move(Texto);
    if (OnEstado)
        OnEstado();
}

void TTeclado::Lectura(const TLectura& L) {
    // The silence is measured before the clock restarts below. Readings 400 ms apart are a
    // continuous stream; one that arrives 1200 ms after the last counts as a print.
    const bool impresion =
        L.Recibida && FSilencio.isValid() && FSilencio.elapsed() >= SilencioImpresionMs;
    if (L.Recibida)
        FSilencio.start();
    // The clock and the last reading are kept up even while the output is off, so switching it on
    // in the middle of a stream does not make the next reading look like a print.
    FUltima = L;
    if (!FAjustes.Activo)
        return;
    // A pending hot key uses up the reading, so the same one is not also handled as a print. If
    // the weight is merely still moving, the wait goes on until FEspera runs out.
    if (FEspera.isActive()) {
        const QString motivo = MotivoSinTeclear(L);
        if (motivo.isEmpty()) {
            FEspera.stop();
            Teclear(L);
        } else if (L.Estado != TEstadoLectura::Normal || L.Enlace == TEnlace::Perdida) {
            // Something worse than a moving weight: no use waiting.
            FEspera.stop();
            NoTecleado(motivo, true);
        }
        return;
    }
    if (impresion && (FAjustes.Disparo & TAjustesTeclado::DisparoImpresion)) {
        if (const QString motivo = MotivoSinTeclear(L); !motivo.isEmpty())
            NoTecleado(motivo, false);
        else
            Teclear(L);
    }
}

void TTeclado::Captura(const TLectura& L) {
    // The validity test matters because two unset times compare equal: without it, readings with
    // no time would pass for ones already typed.
    if (!FAjustes.Activo || !(FAjustes.Disparo & TAjustesTeclado::DisparoCaptura) ||
        (L.Hora == FHoraTecleada && L.Hora.isValid()))
        return;
    if (const QString motivo = MotivoSinTeclear(L); !motivo.isEmpty())
        NoTecleado(motivo, false);
    else
        Teclear(L);
}

// SinDatos leaves the clock running, since receiving nothing is the very silence being measured.
// Other states except Conectado invalidate it. The new link state is stored first because
// MotivoOrden reads it from FUltima.
void TTeclado::Conexion(TEnlace Enlace) {
    FUltima.Enlace = Enlace;
    // The first reading after opening is no print: the silence counts from here.
    if (Enlace == TEnlace::Conectado)
        FSilencio.start();
    else if (Enlace != TEnlace::SinDatos)
        FSilencio.invalidate();
    if (FEspera.isActive() && Enlace != TEnlace::Conectado) {
        FEspera.stop();
        NoTecleado(MotivoOrden(), true);
    }
}

// The order sets which reason the operator sees: a lost link, then the window's refusal, then the
// reading's own. The refusal's first letter is lowered because it follows "No tecleado: ".
QString TTeclado::MotivoOrden() const {
    if (FUltima.Enlace == TEnlace::Perdida)
        return MotivoSinTeclear(FUltima);
    if (FVentana.Rechazo)
        if (QString r = FVentana.Rechazo(); !r.isEmpty()) {
            r[0] = r[0].toLower();
            return r;
        }
    return MotivoSinTeclear(FUltima);
}

void TTeclado::TeclaPulsada() {
    if (!FAjustes.Activo || FTeclaTomada.isEmpty())
        return;
    // Never into itself: in Pesalink the key captures, as F5 does.
    if (FSalida->Destino().Propia) {
        if (FVentana.Capturar)
            FVentana.Capturar();
        return;
    }
    if (FTecleando || FEspera.isActive()) {
        NoTecleado(QString::fromUtf8("ya se está tecleando otro peso."), true);
        return;
    }
    // Waiting makes sense only when movement is the obstacle. Comparing with MotivoSinTeclear
    // rules out a refusal by the window, which a settled weight would not lift.
    const QString motivo = MotivoOrden();
    if (motivo.isEmpty())
        Teclear(FUltima);
    else if (FUltima.HayPeso && FUltima.Estado == TEstadoLectura::Normal && !FUltima.Estable &&
             MotivoSinTeclear(FUltima) == motivo)
        FEspera.start(EsperaEstableMs); // moving: typed once it settles
    else
        NoTecleado(motivo, true);
}

void TTeclado::FinEspera() {
    NoTecleado(QString::fromUtf8("el peso no se estabilizó en %1 s.").arg(EsperaEstableMs / 1000),
               true);
}

// The beep is for the hot key, pressed while the operator looks at another program. Refused
// captures and prints just leave a line.
void TTeclado::NoTecleado(const QString& Motivo, bool Pitar) {
    if (FVentana.Linea)
        FVentana.Linea(QStringLiteral("[TECLADO] No tecleado: ") + Motivo);
    if (Pitar)
        QApplication::beep();
}

void TTeclado::Teclear(const TLectura& L) {
    if (FTecleando) {
        NoTecleado(QString::fromUtf8("ya se está tecleando otro peso."), false);
        return;
    }
    if (const QString no = FSalida->NoDisponible(); !no.isEmpty()) {
        NoTecleado(no, false);
        return;
    }
    const TSalidaTeclado::TDestino d = FSalida->Destino();
    if (!d.Hay) {
        NoTecleado(QString::fromUtf8("ninguna ventana tiene el foco."), false);
        return;
    }
    if (d.Propia) {
        NoTecleado(QString::fromUtf8("la ventana activa es la de Pesalink."), false);
        return;
    }
    const QChar regional = QLocale().decimalPoint().at(0);
    FTeclas = TeclasDeLectura(L, FAjustes, regional);
    // The log line adds the unit itself, so the weight is built again without the unit and the
    // extra keys.
    TAjustesTeclado soloPeso = FAjustes;
    soloPeso.Antes = soloPeso.Despues = TTeclaExtra::Nada;
    soloPeso.ConUnidad = false;
    const QString peso = TeclasDeLectura(L, soloPeso, regional);
    FLinea = QStringLiteral("[TECLADO] ") + peso +
             (L.Unidad.isEmpty() ? QString() : u' ' + L.Unidad) + QString::fromUtf8(" → ") +
             d.Titulo;
    FDestino = d;
    // Noted before the first keystroke, so a capture of this reading is skipped even if the typing
    // is later interrupted.
    FHoraTecleada = L.Hora;
    FPos = 0;
    FTecleando = true;
    Paso();
}

// With a pause set, each call sends one keystroke: three keystrokes take three calls and two
// pauses, and the last call goes on to finish. With no pause, one call sends them all.
void TTeclado::Paso() {
    while (FPos < FTeclas.size()) {
        // Keystrokes go where the focus is: once it moves, the rest would land elsewhere.
        if (FPos > 0 && FSalida->Foco() != FDestino.Foco) {
            FSalida->Enviado();
            FTecleando = false;
            if (FVentana.Linea)
                FVentana.Linea(
                    QString::fromUtf8("[TECLADO] Interrumpido: cambió la ventana activa."));
            return;
        }
        // The position advances before the result is known; a failure ends the typing, so that
        // character is not retried.
        if (!FSalida->Pulsar(FTeclas[FPos++])) {
            FSalida->Enviado();
            FTecleando = false;
            if (FVentana.Linea)
                FVentana.Linea(
                    QString::fromUtf8("[TECLADO] No se pudo teclear en %1.").arg(FDestino.Titulo));
            return;
        }
        if (FAjustes.PausaMs > 0 && FPos < FTeclas.size()) {
            FPausa.start(FAjustes.PausaMs);
            return;
        }
    }
    FSalida->Enviado();
    // Cleared before the callbacks, so they already find Tecleando() false.
    FTecleando = false;
    if (FVentana.Linea)
        FVentana.Linea(FLinea);
    if (OnTecleado)
        OnTecleado(FTeclas);
}
