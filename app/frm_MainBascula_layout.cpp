// The whole layout of the window in one place: names, kinds, parents, places,
// sizes, docking, tab order, texts, fonts, colours, list entries and bindings.
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextDocument>
#include <QTimer>

#include "AvisoVisor.h"
#include "BarraEnFranjas.h"
#include "Controles.h"
#include "ListaHistorial.h"
#include "PanelXk3190.h"
#include "SelectorProtocolo.h"
#include "TerminalDiferido.h"
#include "frm_MainBascula.h"
#include "uBasculaParser.h"

namespace {

// Picks the font list in Fuente: Ui for captions and controls, Mono for the digits and the two
// consoles, where columns must line up.
enum class Familia { Ui, Mono };
// The thickness of the letters in Fuente. It has nothing to do with the scale's readings, which
// use the same word elsewhere.
enum class Peso { Normal, Negrita };

// Where Segoe UI and Consolas are missing (Linux), Liberation Sans and Mono
// stand in: their widths are close to those the layout was drawn for, while
// DejaVu's are wide enough to cut captions off.
QFont Fuente(Familia f, int px, Peso p = Peso::Normal) {
    // Qt takes the first family of the list that is installed, and the style hint guides the
    // choice when none is. The size is in pixels, like every rectangle in this layout, so text and
    // boxes keep their proportions whatever the screen's point size.
    QFont font;
    font.setFamilies(f == Familia::Ui
                         ? QStringList{"Segoe UI", "Liberation Sans", "DejaVu Sans"}
                         : QStringList{"Consolas", "Liberation Mono", "DejaVu Sans Mono"});
    font.setStyleHint(f == Familia::Ui ? QFont::SansSerif : QFont::Monospace);
    font.setPixelSize(px);
    font.setBold(p == Peso::Negrita);
    return font;
}

// The window's font (Segoe UI 12 px) in bold.
const QFont kNegrita = Fuente(Familia::Ui, 12, Peso::Negrita);

// Common start of nearly every control here. The parent given to the constructor owns the control
// and deletes it, so the raw pointers kept in the window are never deleted by hand. The rectangle
// is in the parent's coordinates, not the window's. The name is read as Latin-1, so it must stay
// plain ASCII.
template <class W> W* Crear(QWidget* padre, const char* nombre, QRect g) {
    auto* w = new W(padre);
    w->setObjectName(QString::fromLatin1(nombre));
    w->setGeometry(g);
    return w;
}

// At creation: the edit text too, which the window never recolours later.
void ColorDeCreacion(QWidget* w, const QColor& c) {
    // Works on a copy of the widget's palette and writes it back, so roles other than these three
    // keep their colours. Three are set because each kind of control reads its own: labels
    // WindowText, push buttons ButtonText, edits Text. One helper thus serves them all.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

// A band or strip that holds other controls. Given no colour, it paints nothing of its own and
// what lies behind it shows through, as on the tops of the diagnostics, terminal and history
// pages.
QWidget* Panel(QWidget* padre, const char* nombre, QRect g, TAlign a,
               std::optional<QColor> color) {
    auto* w = Crear<QWidget>(padre, nombre, g);
    if (color) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, *color);
        w->setPalette(p);
        // A plain child widget does not paint its Window colour by itself; without this the
        // palette set above would have no visible effect.
        w->setAutoFillBackground(true);
    }
    // With alNone the panel simply stays at the rectangle it was given.
    if (a != TAlign::alNone)
        Acoplar(w, a);
    return w;
}

// L lets a caller ask for a class derived from QLabel and get that type back. It must take its
// parent as the only constructor argument, as Crear requires.
template <class L = QLabel>
L* Etiqueta(QWidget* padre, const char* nombre, QRect g, const QString& texto,
            std::optional<QFont> font = {}, std::optional<QColor> color = {}) {
    auto* l = Crear<L>(padre, nombre, g);
    l->setText(texto);
    // Qt would otherwise guess the format and could read a text holding "<" as rich text. Received
    // frames are shown in a label too, so every character has to appear as it came.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (font)
        l->setFont(*font);
    if (color)
        ColorDeCreacion(l, *color);
    // The fit depends on the text and the font, so it has to come after both are set. Moved
    // earlier, it would measure the wrong caption or the inherited font.
    AjustarEtiqueta(l);
    return l;
}

// Without a font the button inherits the window's 12 px one. Unlike labels and check boxes it is
// not widened to its caption, so a longer text needs a wider rectangle from the caller.
QPushButton* Boton(QWidget* padre, const char* nombre, QRect g, const QString& texto,
                   std::optional<QFont> font = {}, std::optional<QColor> color = {}) {
    auto* b = Crear<QPushButton>(padre, nombre, g);
    b->setText(texto);
    if (font)
        b->setFont(*font);
    if (color)
        ColorDeCreacion(b, *color);
    return b;
}

// elegida is a position in entradas, counted from 0, and -1 means nothing chosen.
QComboBox* Selector(QWidget* padre, const char* nombre, QRect g, const QStringList& entradas,
                    int elegida) {
    auto* c = Crear<QComboBox>(padre, nombre, g);
    c->setEditable(false);
    c->addItems(entradas);
    // Has to follow addItems: an index beyond the entries present would leave nothing chosen. It
    // also replaces the choice of the first entry, which Qt makes by itself when an empty list
    // gets its entries.
    c->setCurrentIndex(elegida);
    return c;
}

// Like labels, a check box widens to its caption in the fonts at hand, never
// below its design size and keeping its left edge.
QCheckBox* Casilla(QWidget* padre, const char* nombre, QRect g, const QString& texto) {
    auto* c = Crear<QCheckBox>(padre, nombre, g);
    c->setText(texto);
    // The simulator's box, for instance, is drawn 320 px wide: a font that needs 335 makes it 335,
    // while one that needs 300 leaves it at 320. The height never changes.
    if (c->sizeHint().width() > c->width())
        c->resize(c->sizeHint().width(), c->height());
    return c;
}

// Sets the starting text only. Nothing here restricts what can be typed, so whoever reads the box
// has to cope with any content, including none.
QLineEdit* Edicion(QWidget* padre, const char* nombre, QRect g, const QString& texto) {
    auto* e = Crear<QLineEdit>(padre, nombre, g);
    e->setText(texto);
    return e;
}

QGroupBox* Grupo(QWidget* padre, const char* nombre, QRect g, const QString& texto,
                 std::optional<QFont> font = {}) {
    auto* b = Crear<QGroupBox>(padre, nombre, g);
    b->setTitle(texto);
    if (font)
        b->setFont(*font);
    return b;
}

// A read-only memo that wraps long lines.
QPlainTextEdit* Memo(QWidget* padre, const char* nombre, QRect g, const QFont& font,
                     const QColor& texto, const QColor& fondo) {
    // Read-only stops typing, not code: text can still be added by the program, and the operator
    // can still select and copy it.
    auto* m = Crear<QPlainTextEdit>(padre, nombre, g);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m->setFont(font);
    // A memo that keeps receiving lines would otherwise store an undo step for each, growing
    // memory for a history that a read-only box gives no use for.
    m->setUndoRedoEnabled(false);
    TEstiloBarraEnFranjas::Aplicar(m->verticalScrollBar());
    QPalette p = m->palette();
    p.setColor(QPalette::Text, texto);
    // An edit paints its background from Base, not from Window, so this is the role that gives the
    // consoles their dark ground.
    p.setColor(QPalette::Base, fondo);
    m->setPalette(p);
    return m;
}

// A memo that shows fixed text on the face colour, without frame or scroll bars.
QPlainTextEdit* MemoPlano(QWidget* padre, const char* nombre, QRect g, const QFont& font,
                          const QStringList& lineas) {
    // The colours are taken from the parent as it is now. A palette given to the parent later does
    // not change the ones fixed here.
    const QPalette base = padre->palette();
    // Button is also the colour the window takes as its own background, which is why the text
    // seems to lie directly on the page.
    auto* m = Memo(padre, nombre, g, font, base.color(QPalette::WindowText),
                   base.color(QPalette::Button));
    m->setFrameShape(QFrame::NoFrame);
    // Memo already wraps at the widget's width, so there is nothing to scroll sideways to.
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A guide laid out flat: every line of it in the box with the fonts at hand, and a
    // bar to reach the last ones where a font is larger.
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Qt leaves a few pixels around a document by default. In boxes sized for their number of
    // lines, that margin would push the last line out of view.
    m->document()->setDocumentMargin(0);
    // Each entry becomes a paragraph of its own, and an empty entry gives the blank line between
    // two sections.
    m->setPlainText(lineas.join(u'\n'));
    return m;
}

// Sets the period without starting the timer. Nor is it made single-shot, so once started it fires
// again and again until something stops it. The owner deletes it.
QTimer* Temporizador(QObject* dueno, const char* nombre, int ms) {
    auto* t = new QTimer(dueno);
    t->setObjectName(QString::fromLatin1(nombre));
    t->setInterval(ms);
    return t;
}

// Chains the widgets pair by pair: {a, b, c} becomes "b after a", then "c after b". The order of
// the calls matters, since each one hangs the next widget on a link already made. A list of one
// widget, or none, does nothing.
void OrdenTab(std::initializer_list<QWidget*> orden) {
    const QWidget* anterior = nullptr;
    for (QWidget* w : orden) {
        // The first widget has no predecessor in the list, so it only becomes the start of the
        // chain.
        if (anterior)
            QWidget::setTabOrder(const_cast<QWidget*>(anterior), w);
        anterior = w;
    }
}

// Takes 0xRRGGBB: 0x1A1E22 gives red 0x1A, green 0x1E, blue 0x22. Qt ignores the top byte here, so
// the colour is opaque although that byte is 0.
QColor Rgb(unsigned v) { return QColor::fromRgb(v); }

// The private-use icon in front of two captions and its space, where some font
// at hand can draw it; elsewhere it would be an empty box, so it is left out.
QString Icono(const QFont& font) {
    // The answer holds only for the font passed in, so callers must pass the one the caption will
    // be drawn with: the bold one for the test button, the page control's own for the tab.
    return QFontMetrics(font).inFontUcs4(0xF50D) ? QString(QChar(0xF50D)) + u' ' : QString();
}

} // namespace

// Runs once per window: a second call would create every control again and leave the pointers on
// the new set. Parents are made before their children, and the bindings come last, so the values
// given to lists and boxes on the way set off no handler. It is a friend of the window because it
// uses its private pacing constants and the saved port's name.
void ConstruirVentana(TfrmMainBascula& f) {
    using F = TfrmMainBascula;
    f.setObjectName("frmMainBascula");
    f.setWindowTitle(QString::fromUtf8("Comunicación de Báscula RS232 / Bluetooth - DSD TECH SH-B35"));
    f.setFont(Fuente(Familia::Ui, 12));
    // The five regions below add up to this height: 60 + 58 + 185 + 55 + 342 = 700. Changing one
    // means moving the tops of those under it and adjusting this total.
    f.resize(960, 700);
    {
        // The window takes the colour of the controls' face as its background, so panels without a
        // colour and the flat guides blend with it.
        QPalette p = f.palette();
        p.setColor(QPalette::Window, p.color(QPalette::Button));
        f.setPalette(p);
        f.setAutoFillBackground(true);
    }
    // The captions hold accents and symbols in UTF-8. Read as Latin-1, as the object names are,
    // each of those would show as two or more wrong characters.
    const auto T = [](const char* utf8) { return QString::fromUtf8(utf8); };

    // Regions, top to bottom.
    f.pnlHeader = Panel(&f, "pnlHeader", {0, 0, 960, 60}, TAlign::alTop, Rgb(0x1A1E22));
    f.pnlBarraConexion =
        Panel(&f, "pnlBarraConexion", {0, 60, 960, 58}, TAlign::alTop, Rgb(0xFFFFFF));
    f.pnlVisor = Panel(&f, "pnlVisor", {0, 118, 960, 185}, TAlign::alTop, Rgb(0x1E1E1E));
    f.pnlBotonesAccion =
        Panel(&f, "pnlBotonesAccion", {0, 303, 960, 55}, TAlign::alTop, Rgb(0xFFFFFF));
    // Starts at 358, the sum of the four bands above it, and takes the 342 px left of the 700.
    f.pgcDiagnostico = Crear<TPageControl>(&f, "pgcDiagnostico", {0, 358, 960, 342});
    Acoplar(f.pgcDiagnostico, TAlign::alClient);

    // Header.
    f.lblTitulo = Etiqueta(f.pnlHeader, "lblTitulo", {20, 10, 437, 21},
                           T("COMUNICACIÓN BÁSCULA RS232 / BLUETOOTH"),
                           Fuente(Familia::Ui, 16, Peso::Negrita), Rgb(0xFFFFFF));
    f.lblSubtitulo = Etiqueta(f.pnlHeader, "lblSubtitulo", {20, 33, 351, 15},
                              T("Adaptador Serie Bluetooth DSD TECH SH-B35 / SPP Windows"),
                              Fuente(Familia::Ui, 12), Rgb(0xD2D2D2));
    // Centred in the header: 18 + 24 / 2 = 30, half of its 60 px. It ends at 724, 11 px before its
    // text, and the two have to move together when a long state needs more room.
    f.shpEstadoConexion = Crear<TShape>(f.pnlHeader, "shpEstadoConexion", {700, 18, 24, 24});
    f.shpEstadoConexion->SetBrush(Rgb(0x494547));
    f.lblEstadoConexion = Etiqueta(f.pnlHeader, "lblEstadoConexion", {735, 20, 102, 17},
                                   T("DESCONECTADO"), Fuente(Familia::Ui, 13, Peso::Negrita),
                                   Rgb(0xD2D2D2));

    // Connection bar.
    QWidget* bc = f.pnlBarraConexion;
    f.lblPuerto = Etiqueta(bc, "lblPuerto", {14, 7, 148, 15}, T("Puerto COM / Dispositivo:"),
                           kNegrita);
    f.lblBaudRate = Etiqueta(bc, "lblBaudRate", {415, 7, 59, 15}, T("Baud Rate:"), kNegrita);
    // The receive light sits 7 px to the left of the byte counter, since 825 + 16 = 841 and the
    // text begins at 848. As in the header, the pair moves together when the count grows.
    f.shpLedRx = Crear<TShape>(bc, "shpLedRx", {825, 25, 16, 16});
    f.shpLedRx->SetBrush(Rgb(0x4A6516));
    f.lblBytesRx = Etiqueta(bc, "lblBytesRx", {848, 25, 61, 15}, T("Bytes RX: 0"), kNegrita);
    // Starts empty with nothing chosen: the ports depend on the machine and are listed at run
    // time.
    f.cbPuertos = Selector(bc, "cbPuertos", {14, 24, 215, 23}, {}, -1);
    f.btnRefrescarPuertos =
        Boton(bc, "btnRefrescarPuertos", {235, 23, 80, 25}, T("\u21BB Puertos"));
    f.btnEscanearBluetooth =
        Boton(bc, "btnEscanearBluetooth", {320, 23, 88, 25}, T("Bluetooth..."));
    // Position 3 is "9600", after 1200, 2400 and 4800. Adding a speed in front of it shifts the
    // default, so the number below has to follow.
    f.cbBaudRate = Selector(bc, "cbBaudRate", {415, 24, 85, 23},
                            {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"},
                            3);
    f.btnConectar = Boton(bc, "btnConectar", {508, 20, 115, 30}, T("CONECTAR"),
                          Fuente(Familia::Ui, 13, Peso::Negrita), Rgb(0x008000));
    f.btnTestDiagnostico = Boton(bc, "btnTestDiagnostico", {630, 20, 180, 30},
                                 Icono(kNegrita) + T("TEST COMUNICACIÓN"), kNegrita,
                                 f.palette().color(QPalette::WindowText));
    f.chkAutoConectar =
        Casilla(bc, "chkAutoConectar", {14, 46, 160, 14}, T("Auto-conectar al iniciar"));
    // Holds a setting only: never shown, never focused, never changed by the operator.
    f.chkAutoConectar->setFocusPolicy(Qt::NoFocus);
    // Hidden explicitly, so that showing the window does not show it along with its siblings. It
    // is also left out of the tab chain below.
    f.chkAutoConectar->setVisible(false);
    OrdenTab({f.cbPuertos, f.btnRefrescarPuertos, f.btnEscanearBluetooth, f.cbBaudRate,
              f.btnConectar, f.btnTestDiagnostico});

    // Weight display.
    QWidget* vs = f.pnlVisor;
    f.lblStatusEstabilidad = Etiqueta(vs, "lblStatusEstabilidad", {24, 12, 140, 21}, T("---"),
                                      Fuente(Familia::Ui, 16, Peso::Negrita), Rgb(0xC0C0C0));
    // Six spaces and "0.000" make eleven characters. In a fixed-width font each takes the same
    // room, so the padding places the digits towards the right.
    f.lblPesoDigital = Etiqueta(vs, "lblPesoDigital", {24, 32, 430, 93}, T("      0.000"),
                                Fuente(Familia::Mono, 80, Peso::Negrita), Rgb(0x80DE4A));
    f.lblUnidad = Etiqueta(vs, "lblUnidad", {840, 75, 40, 45}, T("kg"),
                           Fuente(Familia::Ui, 32, Peso::Negrita), Rgb(0xFFFFFF));
    // Etiqueta has already fitted this label as a left-aligned one, which may have changed its
    // size. So its place is given again once the alignment is right, and the fit is repeated. The
    // edge to keep is 840 + 40 = 880.
    f.lblUnidad->setAlignment(Qt::AlignRight | Qt::AlignTop);
    f.lblUnidad->setGeometry(840, 75, 40, 45); // anchored at its right edge from now on
    AjustarEtiqueta(f.lblUnidad);
    // The strip closes the display panel: 145 + 40 = 185, the panel's height.
    f.pnlSubVisor = Panel(vs, "pnlSubVisor", {0, 145, 960, 40}, TAlign::alBottom, Rgb(0x151515));
    QWidget* sv = f.pnlSubVisor;
    f.lblBruto = Etiqueta(sv, "lblBruto", {24, 10, 145, 17}, T("BRUTO: 0.000 kg"),
                          Fuente(Familia::Ui, 13, Peso::Negrita), Rgb(0xC0C0C0));
    f.lblTara = Etiqueta(sv, "lblTara", {220, 10, 135, 17}, T("TARA: 0.000 kg"),
                         Fuente(Familia::Ui, 13, Peso::Negrita), Rgb(0xA6A6A6));
    f.lblUltimaTrama =
        Etiqueta<TEtiquetaRecortada>(sv, "lblUltimaTrama", {400, 10, 400, 17},
                 T("ÚLTIMA TRAMA: (Esperando datos de la báscula...)"), Fuente(Familia::Ui, 12),
                 Rgb(0x808080));
    // Under the digits, above the strip: shown only while it has something to say
    // (AvisoVisor.h).
    f.lblAviso = Etiqueta(vs, "lblAviso", {24, 126, 300, 17}, {},
                          Fuente(Familia::Ui, 12, Peso::Negrita), Rgb(0xFFA500));
    f.FAviso = new TAvisoVisor(f.lblAviso, &f);

    // Action bar.
    QWidget* ba = f.pnlBotonesAccion;
    // The captions name function keys, but no shortcut is attached to the buttons. Changing a key
    // means changing both the key handler and the text here. The buttons stand 8 px apart: this
    // one ends at 121 and the next starts at 129.
    f.btnCero = Boton(ba, "btnCero", {16, 10, 105, 35}, T("CERO (F2)"), kNegrita);
    f.btnTara = Boton(ba, "btnTara", {129, 10, 105, 35}, T("TARA (F3)"), kNegrita);
    f.btnBorrarTara = Boton(ba, "btnBorrarTara", {242, 10, 130, 35}, T("BORRAR TARA (F4)"));
    // Taller than its neighbours but on the same centre line: 8 + 39 / 2 and 10 + 35 / 2 are both
    // 27.5.
    f.btnCapturar = Boton(ba, "btnCapturar", {380, 8, 220, 39}, T("CAPTURAR PESO (F5)"),
                          Fuente(Familia::Ui, 13, Peso::Negrita),
                          f.palette().color(QPalette::WindowText));
    f.btnCopiar = Boton(ba, "btnCopiar", {608, 10, 150, 35}, T("Copiar al Portapapeles"));
    OrdenTab({f.btnCero, f.btnTara, f.btnBorrarTara, f.btnCapturar, f.btnCopiar});

    // Pages.
    TPageControl* pc = f.pgcDiagnostico;
    f.tsDiagnostico =
        pc->AddPage("tsDiagnostico", Icono(pc->font()) + T("Diagnóstico y Test de Báscula"));
    f.tsTerminal = pc->AddPage("tsTerminal", T("Terminal / Monitor RAW"));
    f.tsHistorial = pc->AddPage("tsHistorial", T("Historial de Capturas"));
    f.tsAjustes = pc->AddPage("tsAjustes", T("Configuración y DSD TECH SH-B35"));
    // Beyond the four pages of the operator's bench: serving the weight to other programs.
    f.tsIntegracion = pc->AddPage("tsIntegracion", T("Integración"));
    // Opens on the diagnostics page, the first one added. Inserting a page before it would change
    // which one this number means.
    pc->SetActivePageIndex(0);

    // Both consoles, diagnostics and terminal, share this look. The values repeat the display's
    // background and the green of its digits; a change to one does not carry over to the other.
    const QColor consola = Rgb(0x1E1E1E);
    const QColor verde = Rgb(0x80DE4A);
    const QFont mono12 = Fuente(Familia::Mono, 12);

    // Diagnostics page.
    f.pnlDiagTop = Panel(f.tsDiagnostico, "pnlDiagTop", {0, 0, 952, 45}, TAlign::alTop, {});
    QWidget* dt = f.pnlDiagTop;
    // Far enough apart, and far enough from the right edge, for "CTS: INACTIVO
    // (OFF)" and its DSR twin side by side; at 740 and 840 they ran into each other.
    f.lblStatusCTS = Etiqueta(dt, "lblStatusCTS", {684, 15, 45, 15}, T("CTS: --"), kNegrita);
    // Each modem label has a little over 130 px: 132 from the CTS label to this one, and 136 from
    // here to the panel's edge at 952.
    f.lblStatusDSR = Etiqueta(dt, "lblStatusDSR", {816, 15, 47, 15}, T("DSR: --"), kNegrita);
    f.btnEjecutarDiagnostico =
        Boton(dt, "btnEjecutarDiagnostico", {10, 8, 170, 30}, T("\u25BA TEST AUTOMÁTICO"),
              kNegrita, Rgb(0x008000));
    f.btnAutoBaud = Boton(dt, "btnAutoBaud", {188, 8, 160, 30}, T("Escanear Velocidades"));
    // The four request buttons are 75 px wide and 6 px apart. The last ends at 599 + 75 = 674,
    // which leaves 10 px before the CTS label.
    f.btnProbarP = Boton(dt, "btnProbarP", {356, 8, 75, 30}, T("Petic. \"P\""));
    f.btnProbarCR = Boton(dt, "btnProbarCR", {437, 8, 75, 30}, T("Petic. \"CR\""));
    f.btnProbarW = Boton(dt, "btnProbarW", {518, 8, 75, 30}, T("Petic. \"W\""));
    f.btnProbarSI = Boton(dt, "btnProbarSI", {599, 8, 75, 30}, T("Petic. \"SI\""));
    // The page's 952 px are split into 630 for the log and 322 for this guide.
    f.gbGuiaCables = Grupo(f.tsDiagnostico, "gbGuiaCables", {630, 45, 322, 267},
                           T(" Solución de Problemas Típicos "), kNegrita);
    Acoplar(f.gbGuiaCables, TAlign::alRight);
    f.memDiagnostico =
        Memo(f.tsDiagnostico, "memDiagnostico", {0, 45, 630, 267}, mono12, verde, consola);
    Acoplar(f.memDiagnostico, TAlign::alClient);
    // A bar that came and went would change the width available for the text, and every wrapped
    // line would be laid out again at that moment.
    f.memDiagnostico->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Leaves room for the title and the border. What remains is 322 - 4 = 318 by 267 - 19 = 248,
    // the size given to the memo below; the two sets of numbers have to agree.
    MargenesCliente(f.gbGuiaCables, QMargins(2, 17, 2, 2));
    f.memGuiaCables = MemoPlano(
        f.gbGuiaCables, "memGuiaCables", {2, 17, 318, 248}, Fuente(Familia::Ui, 11),
        {T("1. ¿LA BÁSCULA TIENE BOTÓN PRINT?"), T("Muchas básculas no envían peso en continuo;"),
         T("solo transmiten al pulsar la tecla PRINT/ENVIAR."), T(""),
         T("2. ¿CABLE CRUZADO (NULL-MODEM)?"), T("El DSD TECH SH-B35 es un conector DB9 estándar."),
         T("Si el visor de la báscula también es DTE (Pin 2=RX,"),
         T("Pin 3=TX), se necesita cruzar el pin 2 con el 3"),
         T("mediante un pequeño adaptador Null-Modem."), T(""),
         T("3. CONFIGURACIÓN DEL VISOR DE BÁSCULA:"), T("En el menú de la báscula, verifica:"),
         T(" - Salida RS232: Habilitada"), T(" - Modo: Transmisión Continua (Stream)"),
         T(" - Velocidad: 9600 (o la que selecciones)"), T(" - Formato: 8-N-1 o 7-E-1"), T(""),
         T("4. LÍNEAS DE CONTROL DTR/RTS:"), T("La app activa automáticamente DTR y RTS.")});
    Acoplar(f.memGuiaCables, TAlign::alClient);
    OrdenTab({f.btnEjecutarDiagnostico, f.btnAutoBaud, f.btnProbarP, f.btnProbarCR, f.btnProbarW,
              f.btnProbarSI, f.memDiagnostico, f.memGuiaCables});

    // Terminal page.
    f.pnlTerminalTop = Panel(f.tsTerminal, "pnlTerminalTop", {0, 0, 952, 40}, TAlign::alTop, {});
    QWidget* tt = f.pnlTerminalTop;
    f.lblComando = Etiqueta(tt, "lblComando", {350, 12, 55, 15}, T("Comando:"));
    f.chkVerHex = Casilla(tt, "chkVerHex", {12, 11, 110, 17}, T("Ver Hexadecimal"));
    f.chkPausarScroll = Casilla(tt, "chkPausarScroll", {130, 11, 105, 17}, T("Pausar Monitor"));
    f.btnLimpiarTerminal = Boton(tt, "btnLimpiarTerminal", {245, 7, 85, 25}, T("Limpiar"));
    f.edtComando = Edicion(tt, "edtComando", {415, 8, 130, 23}, T("P"));
    f.btnEnviarComando = Boton(tt, "btnEnviarComando", {552, 7, 85, 25}, T("Enviar TX"));
    f.memTerminal = Memo(f.tsTerminal, "memTerminal", {0, 40, 952, 272}, mono12, verde, consola);
    f.memTerminal->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Needs the memo to exist already, as it is given the place to write to along with the two
    // times, 100 and 25 ms.
    f.FTerminalRx = new TTerminalDiferido(f.memTerminal, TfrmMainBascula::PeriodoTerminalMs,
                                          TfrmMainBascula::DemoraPintadoMs);
    Acoplar(f.memTerminal, TAlign::alClient);
    OrdenTab({f.chkVerHex, f.chkPausarScroll, f.btnLimpiarTerminal, f.edtComando,
              f.btnEnviarComando, f.memTerminal});

    // History page.
    f.pnlHistorialTop =
        Panel(f.tsHistorial, "pnlHistorialTop", {0, 0, 952, 40}, TAlign::alTop, {});
    QWidget* ht = f.pnlHistorialTop;
    f.lblTotalCapturas =
        Etiqueta(ht, "lblTotalCapturas", {230, 12, 90, 15}, T("Total capturas: 0"), kNegrita);
    f.btnExportarCSV = Boton(ht, "btnExportarCSV", {12, 7, 115, 25}, T("Exportar a CSV..."));
    f.btnLimpiarHistorial = Boton(ht, "btnLimpiarHistorial", {135, 7, 85, 25}, T("Vaciar Lista"));
    f.lvHistorial = Crear<TListaHistorial>(f.tsHistorial, "lvHistorial", {0, 40, 952, 272});
    Acoplar(f.lvHistorial, TAlign::alClient);
    {
        TListaHistorial* lv = f.lvHistorial;
        // Captions and alignments come from the model; the widths are the list's.
        const int anchos[TModeloHistorial::Columnas] = {45, 90, 80, 95, 85, 95, 60, 90};
        // The array has as many entries as the model has columns. A column added to the model
        // without a width here would get 0 and be invisible; one removed would stop the build. The
        // list must already hold its model, since a width given to a column that does not exist is
        // lost.
        for (int i = 0; i < TModeloHistorial::Columnas; ++i)
            lv->setColumnWidth(i, anchos[i]);
        lv->setShowGrid(true);
        // A click on any cell marks the whole capture, and one at most is marked at a time.
        lv->setSelectionBehavior(QAbstractItemView::SelectRows);
        lv->setSelectionMode(QAbstractItemView::SingleSelection);
        // Captures are a record: no click or key opens a cell for editing.
        lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
        lv->verticalHeader()->setVisible(false);
        // Every row is as tall as the others: the header measures none of them.
        lv->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // With sections fixed, this one height serves every row, so neither the content nor the
        // operator can change it.
        lv->verticalHeader()->setDefaultSectionSize(19);
        // The widths add up to 640 px of the list's 952. The last column keeps its own 90 and the
        // rest of the row stays blank.
        lv->horizontalHeader()->setStretchLastSection(false);
        lv->horizontalHeader()->setHighlightSections(false);
        // A second line of text would not fit in a 19 px row, so long values stay on one.
        lv->setWordWrap(false);
    }
    OrdenTab({f.btnExportarCSV, f.btnLimpiarHistorial, f.lvHistorial});

    // Settings page: fixed places, no docking.
    QWidget* aj = f.tsAjustes;
    f.gbPuertoSerie = Grupo(aj, "gbPuertoSerie", {12, 10, 440, 150}, T(" Parámetros Puerto Serie "));
    QWidget* ps = f.gbPuertoSerie;
    f.lblDataBits = Etiqueta(ps, "lblDataBits", {16, 30, 67, 15}, T("Bits de datos:"));
    f.lblParidad = Etiqueta(ps, "lblParidad", {230, 30, 43, 15}, T("Paridad:"));
    f.lblStopBits = Etiqueta(ps, "lblStopBits", {16, 85, 71, 15}, T("Bits de parada:"));
    f.lblControlFlujo = Etiqueta(ps, "lblControlFlujo", {230, 85, 89, 15}, T("Control de flujo:"));
    // The positions chosen in these four lists amount to 8 data bits, no parity, one stop bit and
    // no flow control. Reordering the entries changes the defaults with them.
    f.cbDataBits = Selector(ps, "cbDataBits", {16, 48, 190, 23}, {T("7 bits"), T("8 bits")}, 1);
    f.cbParidad = Selector(ps, "cbParidad", {230, 48, 190, 23},
                           {T("Ninguna (None)"), T("Impar (Odd)"), T("Par (Even)"),
                            T("Marca (Mark)"), T("Espacio (Space)")},
                           0);
    f.cbStopBits = Selector(ps, "cbStopBits", {16, 103, 190, 23},
                            {T("1 stop bit"), T("1.5 stop bits"), T("2 stop bits")}, 0);
    f.cbControlFlujo =
        Selector(ps, "cbControlFlujo", {230, 103, 190, 23},
                 {T("Ninguno"), T("Hardware (RTS/CTS)"), T("Software (XON/XOFF)")}, 0);
    OrdenTab({f.cbDataBits, f.cbParidad, f.cbStopBits, f.cbControlFlujo});

    // Its right edge, 465 + 455 = 920, is also that of the save button (770 + 150) and of the
    // guide underneath (12 + 908).
    f.gbProtocoloBascula = Grupo(aj, "gbProtocoloBascula", {465, 10, 455, 150},
                                 T(" Protocolo de Báscula y Muestreo "));
    QWidget* pb = f.gbProtocoloBascula;
    f.lblProtocolo = Etiqueta(pb, "lblProtocolo", {16, 26, 103, 15}, T("Protocolo / Parser:"));
    f.lblPollingCmd = Etiqueta(pb, "lblPollingCmd", {16, 85, 105, 15}, T("Comando petición:"));
    f.lblPollingInterval =
        Etiqueta(pb, "lblPollingInterval", {230, 85, 120, 15}, T("Intervalo sondeo (ms):"));
    // The families' labels come from their table (Familia.h).
    f.cbProtocolo = Selector(pb, "cbProtocolo", {16, 46, 420, 23}, {}, -1);
    // Filled before the list's signals are connected, so whatever this selects does not yet offer
    // a request, enable the decimals box or reach the XK3190 panel.
    LlenarSelectorProtocolo(f.cbProtocolo);
    f.chkPolling =
        Casilla(pb, "chkPolling", {16, 122, 200, 17}, T("Petición bajo demanda (Polling)"));
    f.edtPollingCmd = Edicion(pb, "edtPollingCmd", {125, 81, 85, 23}, T("P"));
    // The same 300 ms the polling timer is created with. They are two separate values, so a new
    // default has to be written in both places.
    f.edtPollingInterval = Edicion(pb, "edtPollingInterval", {355, 81, 80, 23}, T("300"));
    // Formats that send digits without a point: their decimals, or the manual's default.
    f.lblDecimalesTrama =
        Etiqueta(pb, "lblDecimalesTrama", {230, 122, 128, 15}, T("Decimales de la trama:"));
    f.spnDecimalesTrama = Crear<QSpinBox>(pb, "spnDecimalesTrama", {362, 119, 90, 23});
    // 0 to 5 are real counts of decimals. -1 stands for "no count given" and is the minimum on
    // purpose, because a spin box shows its special text only at its lowest value.
    f.spnDecimalesTrama->setRange(-1, 5);
    f.spnDecimalesTrama->setSpecialValueText(T("Según manual"));
    // A new spin box holds 0, and widening the range does not move it. Without this line the box
    // would start by asking for no decimals instead of the manual's.
    f.spnDecimalesTrama->setValue(-1);
    f.spnDecimalesTrama->setEnabled(false); // until a protocol that uses it is chosen
    OrdenTab({f.cbProtocolo, f.chkPolling, f.edtPollingCmd, f.edtPollingInterval,
              f.spnDecimalesTrama});

    f.chkSimulador = Casilla(aj, "chkSimulador", {16, 170, 320, 17},
                             T("Activar simulador de peso (para pruebas sin báscula)"));
    // Fills the gap between the simulator's box and the save button: 345 + 420 = 765, 5 px short
    // of the button.
    f.pnlXk3190 = new TPanelXk3190(aj);
    f.pnlXk3190->setGeometry(345, 165, 420, 30);
    f.btnGuardarAjustes =
        Boton(aj, "btnGuardarAjustes", {770, 165, 150, 30}, T("Guardar Configuración"), kNegrita);
    f.gbInfoSHB35 = Grupo(aj, "gbInfoSHB35", {12, 200, 908, 90},
                          T(" Guía rápida para adaptador Bluetooth DSD TECH SH-B35 "));
    f.memInfoSHB35 = MemoPlano(
        f.gbInfoSHB35, "memInfoSHB35", {10, 18, 888, 65}, Fuente(Familia::Ui, 12),
        {T("1. Conecta el adaptador SH-B35 al puerto RS232 (DB9) de la báscula y enciéndelo (LED "
           "azul parpadeando)."),
         T("2. En Windows ve a: Configuración -> Dispositivos -> Bluetooth -> Agregar dispositivo "
           "-> Busca \"DSD TECH SH-B35\" (PIN por defecto: 9046)."),
         T("3. Una vez emparejado, Windows le asigna automáticamente un puerto serie virtual (ej: "
           "COM3 o COM4)."),
         T("4. Selecciona ese puerto COM en el desplegable superior, selecciona la velocidad "
           "(normalmente 9600) y pulsa CONECTAR.")});
    OrdenTab({f.gbPuertoSerie, f.gbProtocoloBascula, f.chkSimulador, f.btnGuardarAjustes,
              f.gbInfoSHB35});

    // Tab order of the regions, each region's own chain after its first control.
    OrdenTab({f.cbPuertos, f.btnRefrescarPuertos, f.btnEscanearBluetooth, f.cbBaudRate,
              f.btnConectar, f.btnTestDiagnostico, f.btnCero, f.btnTara, f.btnBorrarTara,
              f.btnCapturar, f.btnCopiar, f.pgcDiagnostico->Tabs()});

    // Timers, all created stopped.
    f.tmrPolling = Temporizador(&f, "tmrPolling", 300);
    // Four simulated readings a second while it runs.
    f.tmrSimulador = Temporizador(&f, "tmrSimulador", 250);
    f.tmrLedRxOff = Temporizador(&f, "tmrLedRxOff", 100);
    // A coarse timer may go off up to 5 ms early: a scale sending ten frames a
    // second would see the LED dark, and be woken for it, before every frame.
    f.tmrLedRxOff->setTimerType(Qt::PreciseTimer);
    // The modem lines are looked at twice a second, often enough for a person watching the labels.
    f.tmrMonitorModem = Temporizador(&f, "tmrMonitorModem", 500);

    // Title, filter and default extension. The filter alternates description and pattern,
    // separated by bars: here two pairs, CSV files and all files.
    f.dlgSaveCSV = {T("Guardar capturas de peso"),
                    T("Archivos CSV (*.csv)|*.csv|Todos los archivos (*.*)|*.*"), T("csv")};

    // Bindings. Handlers ignore their sender, so plain member calls suffice.
    const auto clic = [&f](QPushButton* b, void (F::*h)()) {
        // The signal's "checked" value is dropped, as the handlers take no arguments. h is copied
        // because it is gone when this call returns, while f refers to the window itself, which
        // outlives its buttons. Naming f as context ends the connection with it.
        QObject::connect(b, &QPushButton::clicked, &f, [&f, h] { (f.*h)(); });
    };
    clic(f.btnRefrescarPuertos, &F::btnRefrescarPuertosClick);
    clic(f.btnEscanearBluetooth, &F::btnEscanearBluetoothClick);
    clic(f.btnConectar, &F::btnConectarClick);
    clic(f.btnTestDiagnostico, &F::btnTestDiagnosticoClick);
    clic(f.btnCero, &F::btnCeroClick);
    clic(f.btnTara, &F::btnTaraClick);
    clic(f.btnBorrarTara, &F::btnBorrarTaraClick);
    clic(f.btnCapturar, &F::btnCapturarClick);
    clic(f.btnCopiar, &F::btnCopiarClick);
    clic(f.btnEjecutarDiagnostico, &F::btnEjecutarDiagnosticoClick);
    clic(f.btnAutoBaud, &F::btnAutoBaudClick);
    clic(f.btnProbarP, &F::btnProbarPClick);
    clic(f.btnProbarCR, &F::btnProbarCRClick);
    clic(f.btnProbarW, &F::btnProbarWClick);
    clic(f.btnProbarSI, &F::btnProbarSIClick);
    clic(f.btnLimpiarTerminal, &F::btnLimpiarTerminalClick);
    clic(f.btnEnviarComando, &F::btnEnviarComandoClick);
    clic(f.btnExportarCSV, &F::btnExportarCSVClick);
    clic(f.btnLimpiarHistorial, &F::btnLimpiarHistorialClick);
    clic(f.btnGuardarAjustes, &F::btnGuardarAjustesClick);
    // A click and a state set from code alike run the simulator's handler.
    QObject::connect(f.chkSimulador, &QCheckBox::toggled, &f, [&f] { f.chkSimuladorClick(); });
    // A family's protocol with polling on offers the family's request.
    QObject::connect(f.chkPolling, &QCheckBox::toggled, &f,
                     [&f] { f.OfrecerPeticionDeFamilia(); });
    // Reacts to a choice made by code, such as loading the settings, as well as to the operator's.
    // A second connection on the same signal follows below, and Qt runs them in the order they
    // were made.
    QObject::connect(f.cbProtocolo, &QComboBox::currentIndexChanged, &f, [&f] {
        f.OfrecerPeticionDeFamilia();
        // Disabling the box keeps its value, so going to another protocol and back does not lose
        // the decimals chosen.
        f.spnDecimalesTrama->setEnabled(UsaDecimalesDeTrama(ProtocoloElegido(f.cbProtocolo)));
    });
    // Passes -1 on as it is. The parser is reached without a check, so this value must change only
    // while the window has one.
    QObject::connect(f.spnDecimalesTrama, &QSpinBox::valueChanged, &f,
                     [&f](int v) { f.FParser->SetDecimalesTrama(v); });
    // The panel is the context here, so this connection ends with the panel.
    QObject::connect(f.cbProtocolo, &QComboBox::currentIndexChanged, f.pnlXk3190,
                     [&f] { f.pnlXk3190->SegunProtocolo(ProtocoloElegido(f.cbProtocolo)); });
    // A callback member instead of a signal, so it holds a single handler: assigning another one
    // replaces this.
    f.pnlXk3190->OnCambio = [&f] { f.OpcionesXk3190Cambiadas(); };
    // The timers' counterpart of clic, with the same captures for the same reasons.
    const auto tic = [&f](QTimer* t, void (F::*h)()) {
        QObject::connect(t, &QTimer::timeout, &f, [&f, h] { (f.*h)(); });
    };
    tic(f.tmrPolling, &F::tmrPollingTimer);
    tic(f.tmrSimulador, &F::tmrSimuladorTimer);
    tic(f.tmrLedRxOff, &F::tmrLedRxOffTimer);
    tic(f.tmrMonitorModem, &F::tmrMonitorModemTimer);
    // The operator's own pick of a port replaces a saved one that was not there.
    QObject::connect(f.cbPuertos, &QComboBox::activated, &f,
                     [&f] { f.FPuertoGuardadoAusente.clear(); });
}
