// Received lines for the terminal, written to it in batches and only when they can
// be seen: one append of many lines costs far less than many appends, and a hidden
// terminal needs none until its page is shown.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QPlainTextEdit;

class TTerminalDiferido : public QObject {
    Q_OBJECT
  public:
    // Lives as a child of Memo. While Memo is shown, lines wait a period: written by
    // the first Latido after PeriodoMs, or by a timer PeriodoMs + DemoraMs after the
    // first of them when no Latido comes.
    TTerminalDiferido(QPlainTextEdit* Memo, int PeriodoMs, int DemoraMs = 0);

    // The one that holds lines for Memo, if any.
    static TTerminalDiferido* De(const QPlainTextEdit* Memo);

    // One received line. The terminal keeps no scroll-back beyond a thousand lines:
    // a line that finds more starts it over.
    void Agregar(const QString& Linea);
    // Something arrived (the caller's batch): lines that have waited a period (less
    // a tenth of it, at most DemoraMs) are written now, so that a streaming terminal
    // costs no wake-up of its own.
    void Latido();
    // Writes the waiting lines; done before any other line goes to the terminal.
    void Volcar();
    // Forgets the waiting lines, for a terminal being cleared.
    void Descartar();
    // Appends text to the terminal now (after the waiting lines are written), the
    // view following it or staying where the operator put it.
    void Escribir(const QString& Texto);

    // Lines the terminal will hold once the waiting ones are written.
    int Lineas() const;
    // Whether the view follows the newest line: it does until the operator scrolls
    // up, and again once they scroll back to the end.
    bool SigueAlFinal() const { return FAlFinal; }

  protected:
    bool eventFilter(QObject* Objeto, QEvent* Evento) override;

  private:
    void IrAlFinal();
    void Anexar(const QString& Texto);

    QPlainTextEdit* FMemo;
    int FPeriodoMs;
    int FHolguraMs; // how early a beat may come and still count as after the period
    QTimer FTemporizador;          // running exactly while shown lines wait
    QElapsedTimer FEsperando;      // since the first of them
    QString FPendiente;            // the waiting lines, joined by line feeds
    int FLineasPendiente = 0;      // lines in FPendiente
    bool FLimpiar = false;         // the terminal starts over before they are written
    bool FAlFinal = true;          // the view follows the newest line
    bool FAnexando = false;        // lines are being added: the view moves after them
    unsigned FDesplazamientos = 0; // the operator's scroll actions so far
};
