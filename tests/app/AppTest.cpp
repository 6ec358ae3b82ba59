/*
 * Gives the window tests their shared helpers: traffic on the far end of the line, a settings file
 * in a temporary folder, and window options with fixed port lists and recorded dialogs. The
 * waiting helpers run the Qt event loop between attempts, so the window under test goes on working
 * on the same thread.
 */
#include "AppTest.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include "TerminalDiferido.h"

// Repeats until the line has taken every byte, with no time limit; the wait lets the window read
// and make room.
void TPty::Escribir(const QByteArray& b) {
    qsizetype hecho = 0;
    while (hecho < b.size()) {
        const qint64 n = EscribirAhora(b.constData() + hecho, b.size() - hecho);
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
    // Uses the whole wait even when bytes come early, so a reply in several pieces is collected
    // together.
    while (t.elapsed() < esperaMs) {
        char buf[4096];
        const qint64 n = LeerAhora(buf, sizeof buf);
        if (n > 0)
            r.append(buf, n);
        else
            QTest::qWait(5);
    }
    return r;
}

QString PuertoInexistente() {
#ifdef _WIN32
    return QStringLiteral("COM63");
#else
    return QStringLiteral("/dev/pesalink-no-existe");
#endif
}

QString AvisoNoAbre(const QString& puerto) {
#ifdef _WIN32
    const QString origen = QStringLiteral("Error Windows");
#else
    const QString origen = QStringLiteral("Error del sistema");
#endif
    return QString::fromUtf8("No se pudo abrir el puerto %1 (%2: 2). Comprueba que el dispositivo "
                             "Bluetooth esté vinculado y encendido.")
        .arg(puerto, origen);
}

void TEntorno::EscribirIni(const QByteArray& contenido) const {
    QFile f(Ini());
    // QVERIFY2 returns from this helper only; the calling test carries on after the recorded
    // failure.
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
    o.ConfigFile = std::filesystem::path(Ini().toStdU16String());
    o.Dialogos = Dialogos;
    // The lambda holds its own copy, so it may outlive this object, and later changes to Puertos
    // do not reach windows already created.
    const auto puertos = Puertos;
    o.ListarPuertos = [puertos](std::vector<String>& l) { l = puertos; };
    o.ListarBluetooth = [](std::vector<String>& l) { l.clear(); };
    o.SorteoSimulador = [] { return 0; };
    return o;
}

std::unique_ptr<TfrmMainBascula> TEntorno::Crear() const {
    return std::make_unique<TfrmMainBascula>(Opciones());
}

QPlainTextEdit* TerminalVisto(TfrmMainBascula& f) {
    f.FTerminalRx->Volcar();
    return f.memTerminal;
}

bool EsperarQue(const std::function<bool()>& cond, int ms) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // zero limit.
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

QString ValorIni(const QByteArray& ini, const QString& clave) {
    // The optional \r keeps a CRLF ending out of the value: "Clave=5\r\n" yields "5". The key goes
    // into the pattern unescaped.
    const QRegularExpression re(QStringLiteral("^%1=(.*?)\\r?$").arg(clave),
                                QRegularExpression::MultilineOption);
    const auto m = re.match(QString::fromLatin1(ini));
    return m.hasMatch() ? m.captured(1) : QString();
}

// Returns a reference so that main can store the pointer through it; until then it is null.
TAplicacion*& AplicacionDePrueba() {
    static TAplicacion* app = nullptr;
    return app;
}

void PrepararEntorno() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}
