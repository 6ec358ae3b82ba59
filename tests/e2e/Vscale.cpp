/*
 * Runs the vscale program as a child process, reads the port path it prints and operates the real
 * window against that port. A failed start leaves the path empty and a reason in FFallo; TBanco
 * then creates no window, so a test has to check Listo() before it touches F. Orden sends the
 * child operator lines, Pulsar clicks buttons, and the two label checks are cheap enough to be
 * polled.
 */
#include "Vscale.h"

#include <QLabel>
#include <QPushButton>

#include "Controles.h"

TVscale::TVscale(const QStringList& Argumentos) {
    QStringList args{QStringLiteral("--seed"),   QStringLiteral("7"),
                     QStringLiteral("--drift"),  QStringLiteral("0"),
                     QStringLiteral("--settle"), QStringLiteral("0.3")};
    args << Argumentos;
    // Its complaints, if any, belong in the test's output.
    FProceso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProceso.start(QStringLiteral(PESALINK_VSCALE), args);
    if (!FProceso.waitForStarted(kEsperaMs)) {
        FFallo = QStringLiteral("vscale did not start: ") + FProceso.errorString();
        return;
    }
    // Output may arrive in pieces, so this waits for a complete line; each piece gets the full
    // time limit anew.
    while (!FProceso.canReadLine()) {
        if (!FProceso.waitForReadyRead(kEsperaMs)) {
            FFallo = QStringLiteral("vscale printed no port path");
            return;
        }
    }
    FPuerto = QString::fromLocal8Bit(FProceso.readLine()).trimmed();
    if (!FPuerto.startsWith(u'/')) {
        FFallo = QStringLiteral("vscale printed no port path but: ") + FPuerto;
        FPuerto.clear();
    }
}

TVscale::~TVscale() {
    if (FProceso.state() == QProcess::NotRunning)
        return;
    // SIGTERM lets it close the pty on its normal way out; a kill only if it hangs.
    FProceso.terminate();
    if (!FProceso.waitForFinished(kEsperaMs)) {
        FProceso.kill();
        FProceso.waitForFinished(kEsperaMs);
    }
}

bool TVscale::Orden(const QByteArray& Linea) {
    // The extra one is the newline: "load 3" must write 7 bytes.
    if (FProceso.write(Linea + '\n') != Linea.size() + 1)
        return false;
    return FProceso.waitForBytesWritten(kEsperaMs);
}

TBanco::TBanco(const QStringList& Argumentos) : Escala(Argumentos) {
    if (Escala.Puerto().isEmpty())
        return;
    E.Puertos = {Escala.Puerto().toStdU16String()};
    F = E.Crear();
}

void Pulsar(TfrmMainBascula& f, QAbstractButton* b) {
    if (!f.isVisible()) {
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
    }
    // A button outside the pages matches none and leaves the current page in front.
    for (int i = 0; i < f.pgcDiagnostico->PageCount(); ++i)
        if (f.pgcDiagnostico->Page(i)->isAncestorOf(b))
            f.pgcDiagnostico->SetActivePageIndex(i);
    QVERIFY(b->isVisible());
    QVERIFY(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
}

bool MuestraEstable(const TfrmMainBascula& f, const QString& Peso) {
    return f.lblPesoDigital->text() == Peso &&
           f.lblStatusEstabilidad->text() == QString::fromUtf8("\u25CF ESTABLE");
}

bool UltimaTramaEs(const TfrmMainBascula& f, const QString& Trama) {
    return f.lblUltimaTrama->text().endsWith(Trama);
}
