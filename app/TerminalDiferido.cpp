#include "TerminalDiferido.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <utility>

namespace {

constexpr int kMaxLineas = 1000;

// Lines of a memo as the terminal counts them: an empty one has none.
int LineasDe(const QPlainTextEdit* m) {
    return m->document()->isEmpty() ? 0 : m->blockCount();
}

} // namespace

TTerminalDiferido::TTerminalDiferido(QPlainTextEdit* Memo, int PeriodoMs, int DemoraMs)
    : QObject(Memo), FMemo(Memo), FPeriodoMs(PeriodoMs) {
    FTemporizador.setSingleShot(true);
    // Precise: a coarse timer may fire up to 5 % early, before a batch due by then.
    FTemporizador.setTimerType(Qt::PreciseTimer);
    FTemporizador.setInterval(PeriodoMs + DemoraMs);
    connect(&FTemporizador, &QTimer::timeout, this, &TTerminalDiferido::Volcar);
    FMemo->installEventFilter(this);
}

TTerminalDiferido* TTerminalDiferido::De(const QPlainTextEdit* Memo) {
    return Memo->findChild<TTerminalDiferido*>(QString(), Qt::FindDirectChildrenOnly);
}

int TTerminalDiferido::Lineas() const {
    return (FLimpiar ? 0 : LineasDe(FMemo)) + FLineasPendiente;
}

void TTerminalDiferido::Agregar(const QString& Linea) {
    if (Lineas() > kMaxLineas) {
        FPendiente.clear();
        FLineasPendiente = 0;
        FLimpiar = true;
    }
    if (FLineasPendiente > 0)
        FPendiente += u'\n';
    // CR LF, and a CR alone, end a line as LF does; copied in one pass, since a
    // stream brings a line with every batch.
    const QChar* c = Linea.constData();
    const QChar* const fin = c + Linea.size();
    const QChar* tramo = c; // what is copied as it is
    int lineas = 1;
    for (; c != fin; ++c) {
        if (*c == u'\n')
            ++lineas;
        if (*c != u'\r')
            continue;
        FPendiente.append(tramo, c - tramo);
        tramo = c + 1;
        if (tramo != fin && *tramo == u'\n')
            continue; // the LF that follows ends the line
        FPendiente += u'\n';
        ++lineas;
    }
    FPendiente.append(tramo, fin - tramo);
    FLineasPendiente += lineas;
    if (FMemo->isVisible() && !FTemporizador.isActive()) {
        FTemporizador.start();
        FEsperando.start();
    }
}

void TTerminalDiferido::Latido() {
    if (FTemporizador.isActive() && FEsperando.elapsed() >= FPeriodoMs)
        Volcar();
}

void TTerminalDiferido::Volcar() {
    FTemporizador.stop();
    if (FLimpiar) {
        FLimpiar = false;
        FMemo->clear();
    }
    if (FLineasPendiente == 0)
        return;
    // Taken out first: a handler of the memo's signals may hand in another line.
    const QString lineas = std::exchange(FPendiente, QString());
    FLineasPendiente = 0;
    FMemo->appendPlainText(lineas);
}

void TTerminalDiferido::Descartar() {
    FTemporizador.stop();
    FPendiente.clear();
    FLineasPendiente = 0;
    FLimpiar = false;
}

bool TTerminalDiferido::eventFilter(QObject* Objeto, QEvent* Evento) {
    if (Objeto == FMemo && Evento->type() == QEvent::Show && (FLineasPendiente > 0 || FLimpiar)) {
        // Shown as if the lines had arrived while hidden: a hidden terminal does not
        // follow its last line, it shows the cursor when shown again.
        QScrollBar* barra = FMemo->verticalScrollBar();
        const int posicion = barra->value();
        Volcar();
        barra->setValue(posicion);
        FMemo->ensureCursorVisible();
    }
    return QObject::eventFilter(Objeto, Evento);
}
