#include "TerminalDiferido.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <utility>

namespace {

constexpr int kMaxLineas = 1000;
// Lines written one block at a time: fewer than the terminal shows.
constexpr int kLineasSueltas = 16;

// Lines of a memo as the terminal counts them: an empty one has none.
int LineasDe(const QPlainTextEdit* m) {
    return m->document()->isEmpty() ? 0 : m->blockCount();
}

} // namespace

TTerminalDiferido::TTerminalDiferido(QPlainTextEdit* Memo, int PeriodoMs, int DemoraMs)
    : QObject(Memo), FMemo(Memo), FPeriodoMs(PeriodoMs),
      FHolguraMs(std::min(DemoraMs, PeriodoMs / 10)) {
    FTemporizador.setSingleShot(true);
    // Precise: a coarse timer may fire up to 5 % early, before a batch due by then.
    FTemporizador.setTimerType(Qt::PreciseTimer);
    FTemporizador.setInterval(PeriodoMs + DemoraMs);
    connect(&FTemporizador, &QTimer::timeout, this, &TTerminalDiferido::Volcar);
    FMemo->installEventFilter(this);
    // A terminal follows its newest line whether shown or not, as if every line had
    // been written the moment it came; the memo itself follows only while visible
    // and only for lines it is given, not when its layout settles on being shown.
    QScrollBar* barra = FMemo->verticalScrollBar();
    // The operator's scrolling (wheel, bar, page keys) comes as slider actions; the
    // memo's own moves (to its cursor, a layout) do not, and decide nothing.
    connect(barra, &QScrollBar::actionTriggered, this, [this, barra] {
        FAlFinal = barra->sliderPosition() >= barra->maximum();
        ++FDesplazamientos;
    });
    connect(barra, &QScrollBar::rangeChanged, this, [this] {
        if (FAlFinal && !FAnexando)
            IrAlFinal();
    });
}

void TTerminalDiferido::IrAlFinal() {
    QScrollBar* barra = FMemo->verticalScrollBar();
    barra->setValue(barra->maximum());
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
    // A scale sending a frame every period brings its beat a hair before or after
    // the period: early by a little counts as on time, or every other frame would
    // wait for the timer, a wake-up of its own.
    if (FTemporizador.isActive() && FEsperando.elapsed() >= FPeriodoMs - FHolguraMs)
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
    Anexar(lineas);
}

void TTerminalDiferido::Escribir(const QString& Texto) {
    Volcar();
    Anexar(Texto);
}

void TTerminalDiferido::Anexar(const QString& Texto) {
    // The memo decides by itself whether to follow, from a layout of its last line
    // that may not be done yet: it jumps to the end under the operator's eyes.
    QScrollBar* barra = FMemo->verticalScrollBar();
    const int posicion = barra->value();
    // A shown memo repaints just a block added at its end, but all of itself for
    // several added at once: a few lines go one block at a time, the view moving
    // once, after the last. Hidden, or with more lines than it shows, all at once.
    QTextDocument* documento = FMemo->document();
    QTextCursor cursor(documento);
    cursor.movePosition(QTextCursor::End);
    const bool sueltas = FMemo->isVisible() && Texto.count(u'\n') < kLineasSueltas;
    FAnexando = true;
    qsizetype desde = 0;
    for (;;) {
        const qsizetype fin = sueltas ? Texto.indexOf(u'\n', desde) : -1;
        cursor.beginEditBlock();
        if (!documento->isEmpty())
            cursor.insertBlock();
        cursor.insertText(Texto.mid(desde, fin < 0 ? -1 : fin - desde));
        cursor.endEditBlock();
        if (fin < 0)
            break;
        desde = fin + 1;
    }
    FAnexando = false;
    if (FAlFinal)
        IrAlFinal();
    else
        barra->setValue(posicion);
}

void TTerminalDiferido::Descartar() {
    FTemporizador.stop();
    FPendiente.clear();
    FLineasPendiente = 0;
    FLimpiar = false;
}

bool TTerminalDiferido::eventFilter(QObject* Objeto, QEvent* Evento) {
    if (Objeto == FMemo && Evento->type() == QEvent::Show) {
        Volcar();
        // Being shown, the memo scrolls to its cursor and lays itself out again;
        // once that is done, the view goes back where the operator left it.
        const int posicion = FMemo->verticalScrollBar()->value();
        QTimer::singleShot(0, this, [this, posicion, antes = FDesplazamientos] {
            if (FAlFinal)
                IrAlFinal();
            else if (FDesplazamientos == antes)
                FMemo->verticalScrollBar()->setValue(posicion);
        });
    }
    return QObject::eventFilter(Objeto, Evento);
}
