/*
 * Keeps one MQTT client connected from a detached worker thread and hands its functions out as the
 * table Red. Abrir copies the settings into a TNucleoMqtt and starts Trabajar, which creates a
 * handle, connects, runs the network loop, tears the handle down, reports why and waits before
 * trying again. Publicar, Cortar and Despedir are called from outside and reach the current handle
 * only under the mutex M. News travels the other way through Avisar, queued to the thread of the
 * Contexto object. Attempts are numbered by Gen, so a call or a report about an earlier connection
 * can be told from the current one.
 */
#include "RedMqtt.h"

#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mosquitto.h>
#include <mutex>
#include <string>
#include <thread>

#include "ContextoTls.h"
#include "PublicadorMqtt.h"

namespace {

// The protocol lets a broker drop a client silent for one and a half times this, 22.5 s, and then
// it publishes the will set in Crear.
constexpr int KeepAliveSegundos = 15;
constexpr int EsperaMaxima = 30; // back-off: 1 s doubling up to this
// Bounds two waits: a new worker's for the previous one, and a stopping worker's for its own
// goodbye to go out.
constexpr auto EsperaCierre = std::chrono::seconds(1);

// Socket errors arrive as errno values, or as Winsock codes on Windows.
QString MotivoSistema(int Err) {
    switch (Err) {
    case ECONNREFUSED:
    case 10061:
        return QStringLiteral("conexión rechazada");
    case ETIMEDOUT:
    case 10060:
        return QStringLiteral("el servidor no responde");
    case EHOSTUNREACH:
    case ENETUNREACH:
    case 10065:
    case 10051:
        return QStringLiteral("no hay ruta hasta el servidor");
    case ECONNRESET:
    case EPIPE:
    case 10054:
        return QStringLiteral("conexión perdida");
    default:
        return QStringLiteral("error del sistema %1").arg(Err);
    }
}

// These are the CONNACK return codes of MQTT 3.1.1, the version Crear asks for; MQTT 5 numbers its
// reasons differently.
QString MotivoRechazo(int Codigo) {
    switch (Codigo) {
    case 1:
        return QStringLiteral("el servidor no admite la versión del protocolo");
    case 2:
        return QStringLiteral("el servidor rechaza el identificador de cliente");
    case 3:
        return QStringLiteral("el servidor MQTT no está disponible");
    case 4:
        return QStringLiteral("usuario o contraseña incorrectos");
    case 5:
        // What Mosquitto answers to a wrong or missing user or password.
        return QStringLiteral("usuario o contraseña no autorizados");
    default:
        return QStringLiteral("el servidor rechaza la conexión (código %1)").arg(Codigo);
    }
}

// The broker's refusal outranks Rc, which may be a plain success or a generic loss by then. Err
// counts only when Rc is MOSQ_ERR_ERRNO.
QString Motivo(int Rc, int Err, int Rechazo) {
    if (Rechazo > 0)
        return MotivoRechazo(Rechazo);
    switch (Rc) {
    case MOSQ_ERR_EAI:
        return QStringLiteral("no se encuentra el servidor");
    case MOSQ_ERR_TLS:
    case MOSQ_ERR_TLS_HANDSHAKE:
        return QStringLiteral("fallo de TLS");
    case MOSQ_ERR_ERRNO:
        return MotivoSistema(Err);
    case MOSQ_ERR_KEEPALIVE:
        return QStringLiteral("el servidor no responde");
    case MOSQ_ERR_PROTOCOL:
    case MOSQ_ERR_MALFORMED_PACKET:
        return QStringLiteral("el servidor MQTT envía paquetes no válidos");
    case MOSQ_ERR_NOMEM:
        return QStringLiteral("sin memoria");
    case MOSQ_ERR_INVAL:
        return QStringLiteral("ajustes no válidos");
    default:
        return QStringLiteral("conexión perdida");
    }
}

std::once_flag IniciarLibreria;

} // namespace

// State shared by a worker and its client. The worker's thread holds a shared_ptr to it, so it
// outlives the client if the goodbye takes longer. The settings and Eventos are filled in before
// the thread starts and not changed afterwards, so they are read without a lock.
struct TNucleoMqtt {
    std::string Host, Usuario, Clave, TemaEstado;
    int Puerto = 1883;
    bool Tls = false;
    std::chrono::milliseconds Sana{30000};
    TOpcionesTls OpcionesTls;
    TEventosClienteMqtt Eventos;

    // The current handle and the stop request, shared with the GUI thread.
    std::mutex M;
    // Serves two kinds of waiter, the worker between attempts (Parar) and EsperarFin (Terminado),
    // hence notify_all.
    std::condition_variable Cv;
    // Null between attempts; Publicar then returns false.
    mosquitto* Mosq = nullptr;
    int Gen = 0;
    // Never goes back to false: starting again takes a new core.
    bool Parar = false;
    bool Despedido = false;
    bool Terminado = false;
    QString Corte; // the current connection is to be dropped, for this reason

    // Where reports go; null once the client is gone. A mutex of its own, as the
    // library calls back while it holds its locks.
    std::mutex MContexto;
    // Clearing this stops new reports; clearing Vigente stops those already queued.
    QObject* Contexto = nullptr;
    std::shared_ptr<bool> Vigente;

    // The worker of the previous settings, still saying goodbye: this one waits
    // for it (a little) so the old "desconectado" cannot land after the new state.
    std::shared_ptr<TNucleoMqtt> Anterior;

    // Worker only: what the current connection attempt learnt.
    int Rechazo = 0;
    bool Conecto = false;
    std::chrono::steady_clock::time_point ConectoEn;
    std::unique_ptr<TContextoTls> ContextoTls; // of the current handle, while it lives
    QString ErrorTls;                          // the TLS settings could not be used

    void Avisar(std::function<void(const TEventosClienteMqtt&)> F) {
        std::lock_guard l(MContexto);
        if (!Contexto)
            return;
        QMetaObject::invokeMethod(
            Contexto,
            [F = std::move(F), V = Vigente, this] {
                // V is a shared copy, so it can be read even if the core is gone; this is touched
                // only when it still says true.
                if (*V)
                    F(Eventos);
            },
            Qt::QueuedConnection);
    }

    mosquitto* Crear() {
        // A null identifier requires a clean session, so the broker remembers nothing between
        // connections and unacknowledged messages are the caller's to send again.
        mosquitto* m = mosquitto_new(nullptr, true, this);
        if (!m)
            return nullptr;
        // Needed because Trabajar drives the loop itself while other threads publish;
        // mosquitto_loop_start, which would set this, is not used.
        mosquitto_threaded_set(m, true);
        mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        // The broker publishes this only when the link is lost without a proper disconnect. The 12
        // is the text's length in bytes and must change with it.
        mosquitto_will_set(m, TemaEstado.c_str(), 12, "desconectado", 1, true);
        if (!Usuario.empty())
            mosquitto_username_pw_set(m, Usuario.c_str(), Clave.empty() ? nullptr : Clave.c_str());
        if (Tls) {
            // A context of our own, so the same code trusts the Windows store there
            // and OpenSSL's elsewhere; the library is told to add nothing to it.
            ContextoTls = TContextoTls::Crear(OpcionesTls, ErrorTls);
            if (!ContextoTls) {
                mosquitto_destroy(m);
                return nullptr;
            }
            mosquitto_int_option(m, MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0);
            mosquitto_void_option(m, MOSQ_OPT_SSL_CTX, ContextoTls->Ctx());
        }
        mosquitto_connect_callback_set(m, [](mosquitto*, void* N, int Rc) {
            auto* n = static_cast<TNucleoMqtt*>(N);
            if (Rc != 0) {
                // Not reported from here: Trabajar sees it after the loop call and sends a single
                // Caida with the reason.
                n->Rechazo = Rc;
                return;
            }
            n->Conecto = true;
            n->ConectoEn = std::chrono::steady_clock::now();
            const int gen = n->Gen;
            n->Avisar([gen](const TEventosClienteMqtt& E) { E.Conectado(gen); });
        });
        mosquitto_publish_callback_set(m, [](mosquitto*, void* N, int Mid) {
            auto* n = static_cast<TNucleoMqtt*>(N);
            // Read without M, which is sound as only this worker writes Gen. Taking M here could
            // deadlock: Publicar holds it while it waits for the library's locks. For QoS 0 the
            // library calls this once the message is sent, so an Acuse does not always mean a
            // broker's answer.
            const int gen = n->Gen;
            n->Avisar([gen, Mid](const TEventosClienteMqtt& E) { E.Acuse(gen, Mid); });
        });
        return m;
    }

    bool EsperarFin(std::chrono::milliseconds Limite) {
        std::unique_lock l(M);
        return Cv.wait_for(l, Limite, [this] { return Terminado; });
    }

    void Trabajar() {
        if (Anterior) {
            // After the limit it goes on regardless, so a predecessor stuck on a dead link delays
            // the start by one second at most.
            Anterior->EsperarFin(EsperaCierre);
            Anterior.reset();
        }
        int espera = 1;
        while (true) {
            mosquitto* m = Crear();
            int gen;
            {
                std::lock_guard l(M);
                // Parar may have been set during the wait between attempts. This handle was never
                // put in Mosq, so nobody else can be using it.
                if (Parar) {
                    mosquitto_destroy(m);
                    break;
                }
                Mosq = m;
                // Counts even when there is no handle, so that the Caida below has a number of its
                // own; the first attempt is 1.
                gen = ++Gen;
                Corte.clear();
            }
            Rechazo = 0;
            Conecto = false;
            // A null handle with ErrorTls set means the TLS context failed; without it,
            // mosquitto_new did.
            int rc = m ? mosquitto_connect_async(m, Host.c_str(), Puerto, KeepAliveSegundos)
                     : ErrorTls.isEmpty() ? MOSQ_ERR_NOMEM
                                          : MOSQ_ERR_TLS;
            // Saved at once, as later calls may overwrite errno.
            int err = errno;
            if (rc == MOSQ_ERR_SUCCESS) {
                std::chrono::steady_clock::time_point limite{};
                while (true) {
                    // The 500 ms limit is also how long a Corte may go unnoticed on a quiet link.
                    rc = mosquitto_loop(m, 500, 1);
                    err = errno;
                    if (rc != MOSQ_ERR_SUCCESS || Rechazo)
                        break;
                    std::lock_guard l(M);
                    if (!Corte.isEmpty())
                        break;
                    if (Parar) {
                        // Let the goodbye go out, but do not hang on a dead link.
                        const auto ahora = std::chrono::steady_clock::now();
                        // A default time point means no deadline yet; it starts on the first pass
                        // that sees Parar. Usually the disconnect makes the loop return an error
                        // before then.
                        if (limite == decltype(limite){})
                            limite = ahora + EsperaCierre;
                        else if (ahora > limite)
                            break;
                    }
                }
            }
            {
                // Mosq is cleared under M before the handle is destroyed, so a Publicar or
                // Despedir on another thread either finishes first or finds null.
                std::lock_guard l(M);
                Mosq = nullptr;
            }
            if (m)
                mosquitto_destroy(m);
            std::unique_lock l(M);
            if (Parar)
                break;
            const bool cortada = !Corte.isEmpty();
            QString motivo = cortada ? Corte : Motivo(rc, err, Rechazo);
            // A refused handshake may show as a lost connection: what TLS learnt says more.
            const QString tls = ContextoTls ? ContextoTls->Motivo(Conecto) : ErrorTls;
            if (!tls.isEmpty() && !Conecto)
                motivo = QStringLiteral("fallo de TLS: ") + tls;
            // Only after mosquitto_destroy, since the handle uses the context. ErrorTls is cleared
            // so the next attempt is not blamed on this one.
            ContextoTls.reset();
            ErrorTls.clear();
            Avisar([gen, motivo](const TEventosClienteMqtt& E) { E.Caida(gen, motivo); });
            // Only a connection that held shows the broker works; one it fails at
            // once, or that we dropped, keeps the wait growing.
            if (Conecto && !cortada && std::chrono::steady_clock::now() - ConectoEn >= Sana)
                espera = 1;
            // Releases M while waiting, and Despedir can end it early. Repeated failures wait 1,
            // 2, 4, 8, 16, then 30 s.
            Cv.wait_for(l, std::chrono::seconds(espera), [this] { return Parar; });
            espera = std::min(espera * 2, EsperaMaxima);
        }
        std::lock_guard l(M);
        // Set once the last handle is destroyed, so a waiter that gets true knows this worker
        // sends nothing more.
        Terminado = true;
        Cv.notify_all();
    }
};

namespace {

std::shared_ptr<TNucleoMqtt> Abrir(const TAjustesMqtt& A, const QString& TemaEstado,
                                   QObject* Contexto, TEventosClienteMqtt Eventos,
                                   std::shared_ptr<TNucleoMqtt> Anterior,
                                   std::chrono::milliseconds Sana) {
    // Once per process and before any other call to the library, whichever client opens first.
    std::call_once(IniciarLibreria, [] { mosquitto_lib_init(); });
    auto n = std::make_shared<TNucleoMqtt>();
    n->Host = A.Host.toStdString();
    n->Puerto = A.Puerto;
    n->Usuario = A.Usuario.toStdString();
    n->Clave = A.Clave.toStdString();
    n->Tls = A.Tls;
    n->Sana = Sana;
    n->OpcionesTls = {A.Host, A.CaFile, A.CertFile, A.KeyFile, A.ClaveKey};
    n->TemaEstado = TemaEstado.toStdString();
    n->Eventos = std::move(Eventos);
    n->Contexto = Contexto;
    n->Vigente = std::make_shared<bool>(true);
    n->Anterior = std::move(Anterior);
    // Detached so that nobody has to join a worker busy with the network; the captured n keeps the
    // core alive until Trabajar returns.
    std::thread([n] { n->Trabajar(); }).detach();
    return n;
}

// Works once; later calls return at Despedido. The message is queued before the disconnect, and is
// needed because a proper disconnect makes the broker discard the will. With an empty Tema it only
// disconnects.
void Despedir(TNucleoMqtt& N, const QString& Tema, const QByteArray& Carga) {
    std::lock_guard l(N.M);
    if (N.Despedido)
        return;
    N.Despedido = true;
    if (N.Mosq) {
        if (!Tema.isEmpty())
            mosquitto_publish(N.Mosq, nullptr, Tema.toUtf8().constData(),
                              static_cast<int>(Carga.size()), Carga.constData(), 0, true);
        mosquitto_disconnect(N.Mosq);
    }
    N.Parar = true;
    N.Cv.notify_all();
}

// Vigente is a plain bool without a lock, so this belongs on Contexto's thread, where the queued
// reports read it. It does not wait for the worker.
void Soltar(TNucleoMqtt& N) {
    *N.Vigente = false;
    {
        std::lock_guard l(N.MContexto);
        N.Contexto = nullptr;
    }
    Despedir(N, {}, {});
}

// No worker counts as finished.
bool EsperarFin(const std::shared_ptr<TNucleoMqtt>& N, std::chrono::milliseconds Limite) {
    return !N || N->EsperarFin(Limite);
}

// Refuses a Gen that is not the current one: a message meant for connection 3 is not sent on
// connection 4, where its Mid would be unknown. M stays held during the call so the worker cannot
// destroy the handle. True means the library took the message, not that the broker has it.
bool Publicar(TNucleoMqtt& N, int Gen, const QString& Tema, const QByteArray& Carga, int Qos,
              bool Retener, int* Mid) {
    std::lock_guard l(N.M);
    if (!N.Mosq || N.Gen != Gen || N.Parar)
        return false;
    return mosquitto_publish(N.Mosq, Mid, Tema.toUtf8().constData(),
                             static_cast<int>(Carga.size()), Carga.constData(), Qos,
                             Retener) == MOSQ_ERR_SUCCESS;
}

// Only leaves the reason; the worker drops the connection after its current loop call. An empty
// Motivo cuts nothing, as Trabajar tests Corte for text.
void Cortar(TNucleoMqtt& N, int Gen, const QString& Motivo) {
    std::lock_guard l(N.M);
    if (N.Mosq && N.Gen == Gen)
        N.Corte = Motivo;
}

// Filled by position, so the order must follow the fields of TRedMqtt.
const TRedMqtt Red{VersionRedMqtt, Abrir, Soltar, EsperarFin, Publicar, Cortar, Despedir};

} // namespace

extern "C" PESALINK_RED_MQTT_EXPORTA const TRedMqtt* pesalink_red_mqtt() {
    return &Red;
}
