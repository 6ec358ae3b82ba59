/*
 * Runs a real mosquitto broker and a mosquitto_sub client as child processes, and gives the tests
 * a way to wait on them without stopping their own event loop. The broker writes its
 * configuration, starts on a port chosen at construction and is ready once a TCP connection
 * succeeds; its log is later searched to count publications. The subscriber must be started after
 * the broker, and turns the client's output into lines that are filtered by topic. Both stop their
 * process on destruction, and both can be stopped earlier by hand.
 */
#include "BrokerPrueba.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <pwd.h>
#include <unistd.h>

namespace {

// The system picks the port. The listening socket closes on return, which leaves the number for
// the broker to use.
quint16 PuertoLibre() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

bool Acepta(quint16 Puerto) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, Puerto);
    return s.waitForConnected(200);
}

} // namespace

// Cond is tested before the limit, so one that already holds succeeds even with Ms at 0.
// processEvents returns at once when nothing is pending, and the short sleep keeps the loop from
// spinning.
bool EsperarQue(const std::function<bool()>& Cond, int Ms) {
    QDeadlineTimer limite(Ms);
    while (!Cond()) {
        if (limite.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The port is fixed here rather than in Arrancar, so a restarted broker is found by clients at the
// same address.
TBrokerPrueba::TBrokerPrueba(QString Dir, QStringList Extra)
    : FDir(std::move(Dir)), FExtra(std::move(Extra)), FPuerto(PuertoLibre()) {}

TBrokerPrueba::~TBrokerPrueba() {
    Parar();
}

bool TBrokerPrueba::Arrancar() {
    QFile conf(FDir + QStringLiteral("/mosquitto.conf"));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Run as root, the broker would switch to the "mosquitto" user and lose access
    // to the test's folder.
    const passwd* pw = ::getpwuid(::geteuid());
    QStringList lineas{QStringLiteral("listener %1 127.0.0.1").arg(FPuerto),
                       QStringLiteral("persistence true"),
                       QStringLiteral("persistence_location %1/").arg(FDir),
                       QStringLiteral("log_dest file %1/mosquitto.log").arg(FDir),
                       QStringLiteral("log_type all"),
                       QStringLiteral("user %1").arg(pw ? pw->pw_name : "root")};
    // A test that sets allow_anonymous itself, say to false, keeps its own line; otherwise clients
    // may connect without a password.
    if (!FExtra.join(u'\n').contains(QStringLiteral("allow_anonymous")))
        lineas << QStringLiteral("allow_anonymous true");
    conf.write((lineas + FExtra).join(u'\n').toUtf8() + '\n');
    conf.close();
    FProceso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProceso.start(QStringLiteral("/usr/sbin/mosquitto"), {QStringLiteral("-c"), conf.fileName()});
    if (!FProceso.waitForStarted(5000))
        return false;
    // A started process may not be listening yet, so the port is tried until it accepts.
    return EsperarQue([this] { return Acepta(FPuerto); }, 5000);
}

// Does nothing when the broker is not running, so the destructor can follow an explicit stop.
void TBrokerPrueba::Parar() {
    if (FProceso.state() == QProcess::NotRunning)
        return;
    FProceso.terminate();
    // SIGKILL is the last resort, as it gives the broker no chance to save its persistence.
    if (!FProceso.waitForFinished(5000)) {
        FProceso.kill();
        FProceso.waitForFinished(1000);
    }
}

QString TBrokerPrueba::Log() const {
    QFile f(FDir + QStringLiteral("/mosquitto.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

int TBrokerPrueba::PublicacionesRecibidas(const QString& Tema) const {
    int n = 0;
    // The quotes around the topic in the log make the match exact: 'a/captura' is not found in
    // 'a/captura2'.
    const QString tema = u'\'' + Tema + u'\'';
    for (const QString& l : Log().split(u'\n'))
        if (l.contains(QStringLiteral("Received PUBLISH from")) && l.contains(tema))
            ++n;
    return n;
}

TSuscriptor::TSuscriptor(quint16 Puerto, QString Tema, QString Id, QStringList Extra)
    : FPuerto(Puerto), FTema(std::move(Tema)), FId(std::move(Id)), FExtra(std::move(Extra)) {
    QObject::connect(&FProceso, &QProcess::readyReadStandardOutput, [this] { Leer(); });
}

TSuscriptor::~TSuscriptor() {
    Parar();
}

bool TSuscriptor::Arrancar() {
    FProceso.setProcessChannelMode(QProcess::SeparateChannels);
    // -c with a fixed -i keeps the session on the broker between runs, and -v puts the topic
    // before each payload, which Cargas relies on. FExtra also goes to mosquitto_pub below, so it
    // may hold only options both programs accept.
    FProceso.start(QStringLiteral("mosquitto_sub"),
                   QStringList{QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                               QStringLiteral("-p"), QString::number(FPuerto), QStringLiteral("-v"),
                               QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-c"),
                               QStringLiteral("-i"), FId, QStringLiteral("-t"),
                               FTema + QStringLiteral("/#")} +
                       FExtra);
    if (!FProceso.waitForStarted(5000))
        return false;
    // The probe comes back only once the subscription is in place.
    const QDeadlineTimer limite(8000);
    // A probe sent before the subscription exists is lost, so a new one goes out each round until
    // one is seen.
    while (!limite.hasExpired()) {
        QProcess::execute(QStringLiteral("mosquitto_pub"),
                          QStringList{QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                                      QStringLiteral("-p"), QString::number(FPuerto),
                                      QStringLiteral("-t"), FTema + QStringLiteral("/sonda"),
                                      QStringLiteral("-m"), QStringLiteral("x")} +
                              FExtra);
        if (Esperar([this] { return !Cargas(QStringLiteral("sonda")).isEmpty(); }, 300))
            return true;
    }
    return false;
}

void TSuscriptor::Parar() {
    if (FProceso.state() == QProcess::NotRunning)
        return;
    FProceso.terminate();
    FProceso.waitForFinished(3000);
    // Collects what the client printed before it ended.
    Leer();
}

bool TSuscriptor::Esperar(const std::function<bool()>& Cond, int Ms) {
    return EsperarQue(
        [&] {
            // Reading first lets Cond judge the newest messages.
            Leer();
            return Cond();
        },
        Ms);
}

QStringList TSuscriptor::Cargas(const QString& Subtema) const {
    // The closing space ends the topic, so "captura" does not match "captura2", and cutting the
    // prefix leaves just the payload.
    const QString prefijo = FTema + u'/' + Subtema + u' ';
    QStringList r;
    for (const QString& l : FLineas)
        if (l.startsWith(prefijo))
            r << l.mid(prefijo.size());
    return r;
}

void TSuscriptor::Leer() {
    FResto += FProceso.readAllStandardOutput();
    qsizetype fin;
    // Output arrives in arbitrary pieces. "ab\ncd" stores "ab" and keeps "cd" in FResto until its
    // newline comes, so UTF-8 is decoded on whole lines only.
    while ((fin = FResto.indexOf('\n')) >= 0) {
        FLineas << QString::fromUtf8(FResto.left(fin));
        FResto.remove(0, fin + 1);
    }
}
