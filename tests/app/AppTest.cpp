#include "AppTest.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

TPty::TPty() {
    int slave = -1;
    char nombre[256] = {};
    if (openpty(&FMaster, &slave, nombre, nullptr, nullptr) != 0)
        qFatal("openpty failed");
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    // Nobody holds the slave open: the window's port is its only user.
    ::close(slave);
    fcntl(FMaster, F_SETFL, fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    FSlavePath = QString::fromLocal8Bit(nombre);
}

TPty::~TPty() { ::close(FMaster); }

void TPty::Escribir(const QByteArray& b) {
    qsizetype hecho = 0;
    while (hecho < b.size()) {
        const ssize_t n = ::write(FMaster, b.constData() + hecho, static_cast<size_t>(b.size() - hecho));
        if (n > 0)
            hecho += n;
        else
            QTest::qWait(1);
    }
}

QByteArray TPty::Leer(int esperaMs) {
    QByteArray r;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < esperaMs) {
        char buf[4096];
        const ssize_t n = ::read(FMaster, buf, sizeof buf);
        if (n > 0)
            r.append(buf, n);
        else
            QTest::qWait(5);
    }
    return r;
}

void TEntorno::EscribirIni(const QByteArray& contenido) const {
    QFile f(Ini());
    QVERIFY2(f.open(QIODevice::WriteOnly), "cannot write the settings file");
    f.write(contenido);
}

QByteArray TEntorno::LeerIni() const {
    QFile f(Ini());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

TfrmOpciones TEntorno::Opciones() const {
    TfrmOpciones o;
    o.ConfigFile = Ini().toStdString();
    o.Dialogos = Dialogos;
    const auto puertos = Puertos;
    o.ListarPuertos = [puertos](std::vector<String>& l) { l = puertos; };
    o.ListarBluetooth = [](std::vector<String>& l) { l.clear(); };
    o.SorteoSimulador = [] { return 0; };
    return o;
}

std::unique_ptr<TfrmMainBascula> TEntorno::Crear() const {
    return std::make_unique<TfrmMainBascula>(Opciones());
}

bool EsperarQue(const std::function<bool()>& cond, int ms) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

QString ValorIni(const QByteArray& ini, const QString& clave) {
    const QRegularExpression re(QStringLiteral("^%1=(.*?)\\r?$").arg(clave),
                                QRegularExpression::MultilineOption);
    const auto m = re.match(QString::fromLatin1(ini));
    return m.hasMatch() ? m.captured(1) : QString();
}

TAplicacion*& AplicacionDePrueba() {
    static TAplicacion* app = nullptr;
    return app;
}

void PrepararEntorno() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}
