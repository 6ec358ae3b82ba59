/*
 * Publishes weights, link state and captures under one base topic, through one client at a time.
 * Weights are throttled and the latest replaces the rest; a capture is handed to the spool first,
 * sent with QoS 1, and dropped from the spool when its message id is acknowledged. FGen, the
 * number of the live connection or -1, gates whatever is published. When a connection ends, the
 * message ids are forgotten, so that AlConectar can send the pending captures again on the next
 * one.
 */
#include "PublicadorMqtt.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QUuid>

#include "ClienteMqtt.h"

namespace {

constexpr int PeriodoPesoMs = 100; // at most 10 weights a second
constexpr int ReintentoEspoolMs = 2000;

QByteArray Compacto(const QJsonObject& O) {
    return QJsonDocument(O).toJson(QJsonDocument::Compact);
}

// Turns a value into a whole number of display steps, so that noise below the last digit is no
// change: with a scale of 100, 12.341 and 12.344 both give 1234.
qint64 Redondeo(double Valor, int Decimales) {
    return qRound64(Valor * EscalaDecimales(Decimales));
}

// The same reading as far as its JSON goes, leaving out the time: a new frame with
// the same weight is no change.
bool MismaLectura(const TLectura& A, const TLectura& B) {
    // Rounds both sides with A's decimals, which is sound because the chain below compares
    // Decimales before it calls this.
    const auto igual = [&](double X, double Y) {
        return Redondeo(X, A.Decimales) == Redondeo(Y, A.Decimales);
    };
    return A.HayPeso == B.HayPeso && A.Decimales == B.Decimales && igual(A.Neto, B.Neto) &&
           igual(A.Bruto, B.Bruto) && igual(A.Tara, B.Tara) && A.Unidad == B.Unidad &&
           A.Estable == B.Estable && A.Estado == B.Estado && A.Trama == B.Trama &&
           A.Conectado == B.Conectado && A.Puerto == B.Puerto && A.Enlace == B.Enlace;
}

// '+' and '#' are wildcards and '/' would add levels; control characters have no
// place in a name either.
QString LimpiarNivel(QString Nivel) {
    for (QChar& c : Nivel)
        if (c == u'+' || c == u'#' || c == u'/' || c.category() == QChar::Other_Control)
            c = u'_';
    return Nivel;
}

} // namespace

// A host named "caja/1" gives "pesalink/caja_1", a single level; an empty name gives
// "pesalink/equipo".
QString TemaPorDefecto() {
    QString equipo = LimpiarNivel(QSysInfo::machineHostName());
    if (equipo.isEmpty())
        equipo = QStringLiteral("equipo");
    return QStringLiteral("pesalink/") + equipo;
}

TPublicadorMqtt::TPublicadorMqtt(std::filesystem::path Spool, QObject* Padre, TPlazosMqtt Plazos)
    : QObject(Padre), FEspool(std::move(Spool)), FPlazos(Plazos),
      FEstado(QStringLiteral("Desactivado")) {
    FRelojAcuse.setSingleShot(true);
    connect(&FRelojAcuse, &QTimer::timeout, this, [this] { SinAcuse(); });
    FRelojPeso.setSingleShot(true);
    FRelojPeso.setInterval(PeriodoPesoMs);
    // At the end of the interval the newest reading goes out if one came meanwhile. If none did,
    // the timer stays stopped and the next change is sent at once.
    connect(&FRelojPeso, &QTimer::timeout, this, [this] {
        if (FPesoPendiente)
            EnviarPeso();
    });
    FReintento.setInterval(ReintentoEspoolMs);
    connect(&FReintento, &QTimer::timeout, this, [this] { Reintentar(); });
    // The callbacks are not set yet at this point, so a loading error is kept for Iniciar to
    // report.
    QString error;
    if (!FEspool.Cargar(error))
        FErrorEspool = error;
}

TPublicadorMqtt::~TPublicadorMqtt() {
    // The window may be half gone: no words back to it while stopping.
    OnEstado = nullptr;
    OnLinea = nullptr;
    OnAviso = nullptr;
    Detener();
    // A moment for the goodbye to go out before the program ends; a worker stuck
    // on the network is left to finish alone.
    TClienteMqtt::EsperarFin(FAnterior, std::chrono::seconds(1));
}

void TPublicadorMqtt::Iniciar(const TAjustesMqtt& A) {
    Parar();
    // Set before the checks below: their early returns leave no client, yet Captura must go on
    // spooling.
    FActivo = true;
    if (!FErrorEspool.isEmpty())
        Linea(FErrorEspool);
    // Subtopics bring their own slash, so trailing ones are cut: "planta/bascula//" becomes
    // "planta/bascula", and "/" alone ends up as the default topic.
    FTema = A.Tema.trimmed();
    while (FTema.endsWith(u'/'))
        FTema.chop(1);
    if (FTema.isEmpty())
        FTema = TemaPorDefecto();
    FDireccion = QStringLiteral("%1:%2").arg(A.Host.trimmed()).arg(A.Puerto);
    if (A.Host.trimmed().isEmpty()) {
        PonerEstado(QStringLiteral("Falta el servidor MQTT"));
        return;
    }
    if (FTema.contains(u'+') || FTema.contains(u'#')) {
        PonerEstado(QStringLiteral("El tema MQTT no puede contener + ni #"));
        return;
    }
    QString sinRed;
    if (!TClienteMqtt::Disponible(sinRed)) {
        PonerEstado(sinRed);
        return;
    }
    TAjustesMqtt a = A;
    a.Host = A.Host.trimmed();
    TEventosClienteMqtt e;
    e.Conectado = [this](int Gen) { AlConectar(Gen); };
    e.Acuse = [this](int Gen, int Mid) { AlAcusar(Gen, Mid); };
    // Connections end in order: whichever ended, none is left.
    e.Caida = [this](int, const QString& Motivo) { AlCaer(Motivo); };
    PonerEstado(QStringLiteral("Conectando a %1").arg(FDireccion));
    // The move leaves FAnterior empty until Parar stores this client's worker there. An early
    // return above keeps it for the next start.
    FCliente = std::make_unique<TClienteMqtt>(a, FTema + QStringLiteral("/estado"), this,
                                              std::move(e), std::move(FAnterior), FPlazos.Sana);
}

void TPublicadorMqtt::Detener() {
    Parar();
    PonerEstado(QStringLiteral("Desactivado"));
}

// The order matters: the goodbye needs the client, and its worker must be taken before reset
// destroys it. Spool and last weight are kept, but message ids belong to the connection that ends
// here, so they go back to -1.
void TPublicadorMqtt::Parar() {
    if (FCliente) {
        FCliente->Despedir(FTema + QStringLiteral("/estado"), QByteArrayLiteral("desconectado"));
        FAnterior = FCliente->Nucleo();
        FCliente.reset();
    }
    FActivo = false;
    FGen = -1;
    FSinAcuse.clear();
    FRelojAcuse.stop();
    for (TCapturaPendiente& p : FEspool.Pendientes())
        p.Mid = -1;
}

void TPublicadorMqtt::Lectura(const TLectura& L) {
    if (FHayLectura && MismaLectura(L, FLectura))
        return;
    FLectura = L;
    FHayLectura = true;
    FPesoPendiente = true;
    if (!FRelojPeso.isActive())
        EnviarPeso();
}

// The pending flag is cleared even when nothing is connected: FPeso keeps the JSON, and AlConectar
// publishes it.
void TPublicadorMqtt::EnviarPeso() {
    // The JSON is made here, at most ten times a second, not for every frame.
    FPeso = Compacto(LecturaJson(FLectura));
    FPesoPendiente = false;
    Publicar(QStringLiteral("/peso"), FPeso, 0, true);
    FRelojPeso.start();
}

// True when the capture is on the disk, or when publishing is off and nothing is kept. A capture
// held only in memory is still sent, though the answer is false.
bool TPublicadorMqtt::Captura(const TCaptura& C, QString* Motivo) {
    // Off means off; but settings that cannot connect yet still keep the captures.
    if (!FActivo)
        return true;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QJsonObject o = CapturaJson(C);
    o[u"id"] = id;
    QString error;
    const bool enDisco = FEspool.Agregar(id, Compacto(o), error);
    if (!enDisco) {
        EspoolFallo(error);
        if (Motivo)
            *Motivo = error;
    } else if (!FErrorEspool.isEmpty() && FEspool.SoloEnMemoria() == 0) {
        // Agregar has just written any backlog, so this finds nothing left to write; it is called
        // to clear the error, stop the retry timer and withdraw the notice.
        Reintentar();
    }
    EnviarCaptura(FEspool.Pendientes().back());
    return enDisco;
}

void TPublicadorMqtt::EspoolFallo(const QString& Error) {
    // Once per spell of failures: a full disk must not fill the terminal.
    if (Error != FErrorEspool) {
        FErrorEspool = Error;
        Linea(Error + QStringLiteral("; se reintentará"));
    }
    // The notice is renewed at each failure because its count changes. An acknowledgement that
    // could not be recorded leaves no capture in memory, and so starts no retry.
    if (FEspool.SoloEnMemoria() > 0) {
        if (OnAviso)
            OnAviso(QStringLiteral("MQTT: %1 %2 solo en memoria. %3; se reintentará")
                        .arg(FEspool.SoloEnMemoria())
                        .arg(FEspool.SoloEnMemoria() == 1 ? QStringLiteral("captura")
                                                          : QStringLiteral("capturas"),
                             Error));
        if (!FReintento.isActive())
            FReintento.start();
    }
}

void TPublicadorMqtt::Reintentar() {
    // Counted before the write, which brings it to zero.
    const int enMemoria = FEspool.SoloEnMemoria();
    QString error;
    if (!FEspool.Reintentar(error)) {
        EspoolFallo(error);
        return;
    }
    FReintento.stop();
    if (!FErrorEspool.isEmpty()) {
        FErrorEspool.clear();
        if (enMemoria > 0)
            Linea(QStringLiteral("Cola de capturas escrita en el disco (%1 que esperaban en "
                                 "memoria).")
                      .arg(enMemoria));
    }
    if (OnAviso)
        OnAviso(QString());
}

// Without a connection the capture keeps Mid -1 and waits in the spool for AlConectar.
void TPublicadorMqtt::EnviarCaptura(TCapturaPendiente& P) {
    int mid = -1;
    if (!Publicar(QStringLiteral("/captura"), P.Carga, 1, false, &mid))
        return;
    P.Mid = mid;
    FSinAcuse.insert(mid);
    // A running deadline is left alone; otherwise a steady flow of captures would keep pushing it
    // back and a silent broker would go unnoticed.
    if (!FRelojAcuse.isActive())
        FRelojAcuse.start(FPlazos.Acuse);
}

// The link state is remembered even while offline, so that AlConectar can publish it over the
// retained "desconectado".
void TPublicadorMqtt::Conexion(TEnlace Enlace) {
    FEnlace = Enlace;
    Publicar(QStringLiteral("/estado"), TextoEnlace(Enlace).toUtf8(), 0, true);
}

bool TPublicadorMqtt::Publicar(const QString& Subtema, const QByteArray& Carga, int Qos,
                               bool Retener, int* Mid) {
    return FCliente && FGen >= 0 &&
           FCliente->Publicar(FGen, FTema + Subtema, Carga, Qos, Retener, Mid);
}

void TPublicadorMqtt::AlConectar(int Gen) {
    // Must come first: Publicar refuses everything while FGen is negative.
    FGen = Gen;
    PonerEstado(QStringLiteral("Conectado a %1").arg(FDireccion));
    Conexion(FEnlace);
    if (!FPeso.isEmpty())
        Publicar(QStringLiteral("/peso"), FPeso, 0, true);
    // Everything still pending, in the order it was taken.
    for (TCapturaPendiente& p : FEspool.Pendientes())
        EnviarCaptura(p);
}

void TPublicadorMqtt::AlAcusar(int Gen, int Mid) {
    // Message ids can repeat from one connection to the next, so a late acknowledgement from an
    // old one could otherwise confirm the wrong capture.
    if (Gen != FGen)
        return;
    // Any acknowledgement shows the broker is taking them: the deadline starts again.
    if (FSinAcuse.remove(Mid)) {
        if (FSinAcuse.isEmpty())
            FRelojAcuse.stop();
        else
            FRelojAcuse.start(FPlazos.Acuse);
    }
    for (const TCapturaPendiente& p : FEspool.Pendientes()) {
        if (p.Mid != Mid)
            continue;
        QString error;
        if (!FEspool.Confirmar(p.Id, error))
            EspoolFallo(error);
        // Confirmar has erased the entry p refers to, so the loop must not go on.
        return;
    }
}

void TPublicadorMqtt::SinAcuse() {
    if (!FCliente || FGen < 0 || FSinAcuse.isEmpty())
        return;
    // It takes the connection but not the captures: a new connection sends them
    // again, and its state says why.
    FCliente->Cortar(FGen, QStringLiteral("el servidor MQTT no confirma las capturas"));
    // From here until AlConectar brings a new number, nothing is published and late
    // acknowledgements of the dropped connection are ignored.
    FGen = -1;
    FSinAcuse.clear();
    for (TCapturaPendiente& p : FEspool.Pendientes())
        p.Mid = -1;
}

void TPublicadorMqtt::AlCaer(const QString& Motivo) {
    FGen = -1;
    FSinAcuse.clear();
    FRelojAcuse.stop();
    for (TCapturaPendiente& p : FEspool.Pendientes())
        p.Mid = -1;
    PonerEstado(QStringLiteral("Sin conexión con %1: %2; se reintentará").arg(FDireccion, Motivo));
}

void TPublicadorMqtt::PonerEstado(const QString& Texto) {
    // Attempts that keep failing for the same reason give the same text, and so a single line and
    // a single call to OnEstado.
    if (Texto == FEstado)
        return;
    FEstado = Texto;
    Linea(Texto);
    if (OnEstado)
        OnEstado(FEstado);
}

void TPublicadorMqtt::Linea(const QString& Texto) {
    if (OnLinea)
        OnLinea(QStringLiteral("[MQTT] ") + Texto);
}
