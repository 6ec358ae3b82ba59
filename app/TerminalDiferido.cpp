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

TTerminalDiferido::TTerminalDiferido(QPlainTextEdit* Memo, int PeriodoMs)
    : QObject(Memo), FMemo(Memo) {
    FTemporizador.setSingleShot(true);
    FTemporizador.setInterval(PeriodoMs);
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
    QString t = Linea;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    if (Lineas() > kMaxLineas) {
        FPendiente.clear();
        FLineasPendiente = 0;
        FLimpiar = true;
    }
    if (FLineasPendiente > 0)
        FPendiente += u'\n';
    FPendiente += t;
    FLineasPendiente += static_cast<int>(t.count(u'\n')) + 1;
    if (FMemo->isVisible() && !FTemporizador.isActive())
        FTemporizador.start();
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
