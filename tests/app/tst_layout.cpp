// Every control where the operator expects it: name, parent, place, text, font, colour.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include "ListaHistorial.h"
#include <QTimer>

#include "AppTest.h"
#include "Controles.h"
#include "Familia.h"
#include "SelectorProtocolo.h"

namespace {

// The first cast that fits decides. QAbstractButton covers push buttons and check boxes alike.
// Panels, shapes, pages and the history table match nothing and give an empty string, which is why
// their rows in controles_data carry "" as text.
QString TextoDe(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return m->toPlainText();
    return {};
}

// The colour the operator sees: a shape's fill, a panel's face, a text's ink.
QColor ColorDe(QWidget* w) {
    // A shape is asked first, so that its fill wins over whatever its palette would say further
    // down.
    if (auto* s = dynamic_cast<TShape*>(w))
        return s->Brush();
    // A check box is a QAbstractButton too, but its caption is painted in WindowText, so it is
    // kept out here and falls through to the last line.
    if (qobject_cast<QAbstractButton*>(w) && !qobject_cast<QCheckBox*>(w))
        return w->palette().color(QPalette::ButtonText);
    if (qobject_cast<QPlainTextEdit*>(w))
        return w->palette().color(QPalette::Text);
    // A widget that paints its own background is judged by that face. One that does not, such as a
    // plain page, is judged by WindowText, and so can match a row with no colour of its own.
    if (w->autoFillBackground())
        return w->palette().color(QPalette::Window);
    return w->palette().color(QPalette::WindowText);
}

// Serves both as the row name that Control turns into the window itself and as the parent name of
// the top regions, so it must equal the window's objectName.
const QString kVentana = QStringLiteral("frmMainBascula");

// The private-use icon and its space in front of two captions, where a font at
// hand can draw it; nothing where it would be an empty box.
QString Icono(const QFont& f) {
    // The answer depends on the font passed in, so callers hand over the font of the very control
    // whose caption they expect. The same test then holds on machines with and without the glyph.
    return QFontMetrics(f).inFontUcs4(0xF50D) ? QString(QChar(0xF50D)) + u' ' : QString();
}

// Two rectangles share more than a hairline.
bool Solapan(const QRect& a, const QRect& b) {
    // Rectangles that do not touch give an empty intersection and so count as apart. By design
    // lblStatusEstabilidad ends at row 32 (12 + 21 - 1) and lblPesoDigital starts at row 32: one
    // shared row, not more than 2, so they do not overlap.
    const QRect i = a.intersected(b);
    return i.width() > 1 && i.height() > 2;
}

// Room a text keeps from its neighbour on the right and from its parent's edges: less
// reads as one word running into the next, or as a text cut by the edge.
constexpr int kHueco = 4;
// Used instead of kHueco between captions that stand side by side where the parent has a layout;
// Medir chooses between the two.
constexpr int kHuecoColumnas = 16;

// A control by its name, or by its text where it has none.
QString Nombre(QWidget* w) {
    // Only for the failure message: the fallbacks keep an unnamed control from showing up there as
    // a blank.
    if (!w->objectName().isEmpty())
        return w->objectName();
    if (auto* l = qobject_cast<QLabel*>(w))
        return u'"' + l->text() + u'"';
    return QString::fromLatin1(w->metaObject()->className());
}

// Where a label's or check box's text ends, in its parent's coordinates; -1 for others.
int FinDelTexto(QWidget* w) {
    // Measured in the widget's own font, since sizes and weights differ from control to control.
    // The result is the first pixel after the text, so it can be compared directly with a
    // neighbour's left edge.
    const QFontMetrics fm(w->font());
    if (auto* c = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton o;
        o.initFrom(c);
        o.text = c->text();
        // The style knows how much room the indicator takes. With contents starting at 20 and a
        // caption 95 wide, a check box at x 12 ends at 12 + 20 + 95 = 127.
        const QRect r = c->style()->subElementRect(QStyle::SE_CheckBoxContents, &o, c);
        return c->x() + r.left() + fm.horizontalAdvance(c->text());
    }
    auto* l = qobject_cast<QLabel*>(w);
    // Wrapped text has no single end and empty text has none at all. Medir relies on -1 here: it
    // can never pass a parent's edge, and the check against neighbours asks for fin >= 0.
    if (!l || l->wordWrap() || l->text().isEmpty())
        return -1;
    // The widest line counts, so a text with line breaks is not measured as one long line.
    int ancho = 0;
    for (const QString& linea : l->text().split(u'\n'))
        ancho = qMax(ancho, fm.horizontalAdvance(linea));
    const QRect cr = l->contentsRect();
    // Right-aligned text ends at the contents' edge whatever its length. QRect::right() is the
    // last pixel inside, hence the + 1 to get the first one after it.
    if (l->alignment() & Qt::AlignRight)
        return l->x() + cr.right() + 1;
    // Centred text reaches half its width beyond the middle; for left-aligned text, below, the
    // whole width is added to the left edge.
    if (l->alignment() & Qt::AlignHCenter)
        return l->x() + cr.center().x() + ancho / 2;
    return l->x() + cr.left() + ancho;
}

} // namespace

// One window serves all the slots, which Qt Test runs in the order they are declared. Slots that
// change page, size, protocol or a label's text put it back at their end, because later ones
// expect the start-up look. A failed check leaves its slot at once and skips that restoring, so
// one failure can bring on others further down.
class TstLayout : public QObject {
    Q_OBJECT
    TEntorno E;
    // Owns the window. Declared after E, which creates it, so that it is also destroyed before E.
    std::unique_ptr<TfrmMainBascula> F;

    QWidget* Control(const QString& nombre) {
        if (nombre == kVentana)
            return F.get();
        // Searches all levels below the window and gives null for an unknown name; controles turns
        // that into a readable failure.
        return F->findChild<QWidget*>(nombre);
    }

    // Adds to Cortados what the operator cannot read whole in w: a caption wider than
    // its room, a text past its parent's edge or run into a neighbour, a memo whose
    // last lines are hidden with no scroll bar to reach them.
    void Medir(QWidget* w, QStringList& Cortados) {
        // isHidden() is true only for a control that was itself hidden, not for one on a page that
        // is not in front, so the other pages are measured too. The last frame is measured only
        // when its text has a line break, because then its height matters.
        if (w->isHidden() || (w == F->lblUltimaTrama && !F->lblUltimaTrama->text().contains(u'\n')))
            return;
        const QFontMetrics fm(w->font());
        if (auto* c = qobject_cast<QCheckBox*>(w)) {
            // initFrom copies the widget's state and size but not its caption, so the text is set
            // by hand. The style then tells what is left for the caption beside the indicator.
            QStyleOptionButton o;
            o.initFrom(c);
            o.text = c->text();
            const QRect r = c->style()->subElementRect(QStyle::SE_CheckBoxContents, &o, c);
            if (fm.horizontalAdvance(c->text()) > r.width())
                Cortados << c->objectName();
        } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            // Same measure as for a check box, but with the room inside the button's frame.
            QStyleOptionButton o;
            o.initFrom(b);
            o.text = b->text();
            const QRect r = b->style()->subElementRect(QStyle::SE_PushButtonContents, &o, b);
            if (fm.horizontalAdvance(b->text()) > r.width())
                Cortados << b->objectName();
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            // The title needs 16 pixels beyond its own width: one of 200 fits a box of 216 and is
            // reported in a box of 215.
            if (fm.horizontalAdvance(g->title()) + 16 > g->width())
                Cortados << g->objectName();
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            // A range that is not empty means some of the text lies outside the view. That counts
            // as cut only where the policy forbids the bar; otherwise the operator can scroll to
            // it.
            const QScrollBar* barra = m->verticalScrollBar();
            if (barra->maximum() > barra->minimum() &&
                m->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                Cortados << m->objectName() + QStringLiteral(" (sin barra)");
        }
        // From here on only labels and check boxes: their text can run past its own place, while
        // the other kinds were settled above.
        auto* l = qobject_cast<QLabel*>(w);
        if (!l && !qobject_cast<QCheckBox*>(w))
            return;
        // Never null: the widgets measured are all descendants of the window.
        const QWidget* p = w->parentWidget();
        const int fin = FinDelTexto(w);

        // The last frame is free text as wide as it comes: only its height is its room.
        if (w != F->lblUltimaTrama &&
            (w->geometry().right() >= p->width() || fin > p->width() - kHueco ||
             (l && !l->wordWrap() && fm.horizontalAdvance(l->text()) > l->width())))
            Cortados << w->objectName();
        // Applies to the last frame as well. In pnlSubVisor, 40 high, the limit is row 36: a label
        // at y 10 and 17 high ends at row 26 and passes, one 34 high would end at row 43 and be
        // reported.
        if (w->geometry().bottom() >= p->height() - kHueco)
            Cortados << w->objectName() + QStringLiteral(" (abajo)");
        // The children also include objects that are not widgets, which the cast turns into null.
        // The last frame is left out as a neighbour because its width is free.
        for (QObject* o : p->children()) {
            auto* vecino = qobject_cast<QWidget*>(o);
            if (!vecino || vecino == w || vecino->isHidden() || vecino == F->lblUltimaTrama)
                continue;
            // The overlap check is limited to neighbours for which Acoplado gives alNone; the
            // check for room on the same line, below, covers the others too.
            if (Acoplado(vecino) == TAlign::alNone && Solapan(w->geometry(), vecino->geometry()))
                Cortados << w->objectName() + u'/' + vecino->objectName();
            // The next control on its line begins after the text, with room between.
            const QRect a = w->geometry(), v = vecino->geometry();
            // The shared height decides. lblComando covers rows 12 to 26 and edtComando 8 to 30:
            // 26 - 12 = 14, one line. lblBaudRate ends at row 21 and cbBaudRate starts at 24: -3,
            // so the label above its box is not taken for a neighbour beside it.
            const bool mismaLinea = qMin(a.bottom(), v.bottom()) - qMax(a.top(), v.top()) > 2;
            // A text and the box it names sit close; where Qt lays out the page, two
            // captions side by side are columns and get a column's room apart.
            const bool columna =
                p->layout() && (qobject_cast<QCheckBox*>(vecino) || qobject_cast<QLabel*>(vecino));
            const int hueco = columna ? kHuecoColumnas : kHueco;
            // Only neighbours that start further right are judged, so a pair is looked at from its
            // left member. A text ending at 127 needs the next control at 131 or later when the
            // gap is kHueco; one at 130 is reported.
            if (fin >= 0 && mismaLinea && v.left() > a.left() && v.left() < fin + hueco)
                Cortados << Nombre(w) + QStringLiteral(" junto a ") + Nombre(vecino);
        }
    }

  private slots:
    void initTestCase() {
        F = E.Crear();
        F->show();
        // Later slots ask isVisible() and compare laid-out sizes, which mean something only once
        // the window is really on show.
        QVERIFY(QTest::qWaitForWindowExposed(F.get()));
    }
    // The window goes here, after the last slot and while E is still alive.
    void cleanupTestCase() { F.reset(); }

    void ventana() {
        QCOMPARE(F->windowTitle(),
                 QString::fromUtf8("Comunicación de Báscula RS232 / Bluetooth - DSD TECH SH-B35"));
        // The places in controles_data hold for this size only: the regions and pages follow the
        // window, as ensanchar shows.
        QCOMPARE(F->size(), QSize(960, 700));
        QCOMPARE(F->font().pixelSize(), 12);
        // families() gives the names asked for, not the font the system found, so this passes
        // where Segoe UI is not installed. value() gives an empty string for a short list instead
        // of reading past its end.
        QCOMPARE(F->font().families().value(0), QStringLiteral("Segoe UI"));
        QCOMPARE(F->font().families().value(1), QStringLiteral("Liberation Sans"));
    }

    // The row's tag is the control's objectName, by which controles finds it. A place is given in
    // the coordinates of the parent named in the same row.
    void controles_data() {
        QTest::addColumn<QString>("padre");
        QTest::addColumn<QRect>("lugar");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("negrita");
        QTest::addColumn<bool>("mono");
        QTest::addColumn<QColor>("color"); // invalid: the system's window text
        const auto T = [](const char* s) { return QString::fromUtf8(s); };
        // The values must be streamed in the order and with the types of the columns declared
        // above; Qt Test checks this only at run time. The QRect and QColor parameters keep the
        // types right for rows written with braces.
        const auto fila = [](const char* n, const QString& p, QRect g, const QString& t, int px,
                             bool b, bool m,
                             QColor c) { QTest::newRow(n) << p << g << t << px << b << m << c; };
        // Default-constructed and so invalid, which controles reads as "use the window's text
        // colour".
        const QColor ninguno;
        // Takes 0xRRGGBB and makes it opaque: 0x80DE4A is red 128, green 222, blue 74.
        const auto rgb = [](unsigned v) { return QColor::fromRgb(v); };
        // Regions
        fila("pnlHeader", kVentana, {0, 0, 960, 60}, "", 12, false, false, rgb(0x1A1E22));
        // The five regions stack without a gap: 60 + 58 + 185 + 55 + 342 = 700, the window's
        // height. A change in one height moves the y of the regions below it.
        fila("pnlBarraConexion", kVentana, {0, 60, 960, 58}, "", 12, false, false, rgb(0xFFFFFF));
        fila("pnlVisor", kVentana, {0, 118, 960, 185}, "", 12, false, false, rgb(0x1E1E1E));
        fila("pnlBotonesAccion", kVentana, {0, 303, 960, 55}, "", 12, false, false, rgb(0xFFFFFF));
        fila("pgcDiagnostico", kVentana, {0, 358, 960, 342}, "", 12, false, false, ninguno);
        // Header (circle and state label show the disconnected look after start-up)
        fila("lblTitulo", "pnlHeader", {20, 10, 437, 21},
             T("COMUNICACIÓN BÁSCULA RS232 / BLUETOOTH"), 16, true, false, rgb(0xFFFFFF));
        fila("lblSubtitulo", "pnlHeader", {20, 33, 351, 15},
             T("Adaptador Serie Bluetooth DSD TECH SH-B35 / SPP Windows"), 12, false, false,
             rgb(0xD2D2D2));
        fila("shpEstadoConexion", "pnlHeader", {700, 18, 24, 24}, "", 12, false, false,
             rgb(0x695547));
        fila("lblEstadoConexion", "pnlHeader", {735, 20, 102, 17}, T("DESCONECTADO"), 13, true,
             false, rgb(0x695547));
        // Connection bar
        fila("lblPuerto", "pnlBarraConexion", {14, 7, 148, 15}, T("Puerto COM / Dispositivo:"), 12,
             true, false, ninguno);
        fila("lblBaudRate", "pnlBarraConexion", {415, 7, 59, 15}, T("Baud Rate:"), 12, true, false,
             ninguno);
        fila("shpLedRx", "pnlBarraConexion", {825, 25, 16, 16}, "", 12, false, false,
             rgb(0x808080));
        fila("lblBytesRx", "pnlBarraConexion", {848, 25, 61, 15}, T("Bytes RX: 0"), 12, true, false,
             ninguno);
        fila("cbPuertos", "pnlBarraConexion", {14, 24, 215, 23}, T("COM1"), 12, false, false,
             ninguno);
        fila("btnRefrescarPuertos", "pnlBarraConexion", {235, 23, 80, 25}, T("\u21BB Puertos"), 12,
             false, false, ninguno);
        fila("btnEscanearBluetooth", "pnlBarraConexion", {320, 23, 88, 25}, T("Bluetooth..."), 12,
             false, false, ninguno);
        fila("cbBaudRate", "pnlBarraConexion", {415, 24, 85, 23}, T("9600"), 12, false, false,
             ninguno);
        fila("btnConectar", "pnlBarraConexion", {508, 20, 115, 30}, T("CONECTAR"), 13, true, false,
             rgb(0x008000));
        // The expected caption is worked out from the button's own font, so it needs the window to
        // exist. It does: initTestCase runs before any data function.
        fila("btnTestDiagnostico", "pnlBarraConexion", {630, 20, 180, 30},
             Icono(F->btnTestDiagnostico->font()) + T("TEST COMUNICACIÓN"), 12, true, false,
             ninguno);
        // Not on show, as autoConectarOculto checks, but its place and caption are still held to
        // the design.
        fila("chkAutoConectar", "pnlBarraConexion", {14, 46, 160, 14},
             T("Auto-conectar al iniciar"), 12, false, false, ninguno);
        // Weight display
        fila("lblStatusEstabilidad", "pnlVisor", {24, 12, 140, 21}, T("---"), 16, true, false,
             rgb(0x808080));
        // The leading blanks are part of the expected text: the comparison is exact, so a change
        // in the padding of the number fails this row.
        fila("lblPesoDigital", "pnlVisor", {24, 32, 430, 93}, T("      0.000"), 80, true, true,
             rgb(0x80DE4A));
        fila("lblUnidad", "pnlVisor", {840, 75, 40, 45}, T("kg"), 32, true, false, rgb(0xFFFFFF));
        // Hidden until F5 or F4 has something to say there.
        fila("lblAviso", "pnlVisor", {24, 126, 300, 17}, "", 12, true, false, rgb(0xFFA500));
        // Sits at the foot of pnlVisor: 145 + 40 = 185, its full height. The notice above it ends
        // at row 142 (126 + 17 - 1), clear of this strip.
        fila("pnlSubVisor", "pnlVisor", {0, 145, 960, 40}, "", 12, false, false, rgb(0x151515));
        fila("lblBruto", "pnlSubVisor", {24, 10, 145, 17}, T("BRUTO: 0.000 kg"), 13, true, false,
             rgb(0xC0C0C0));
        fila("lblTara", "pnlSubVisor", {220, 10, 135, 17}, T("TARA: 0.000 kg"), 13, true, false,
             rgb(0xA6A6A6));
        fila("lblUltimaTrama", "pnlSubVisor", {400, 10, 400, 17},
             T("ÚLTIMA TRAMA: (Esperando datos de la báscula...)"), 12, false, false,
             rgb(0x808080));
        // Action bar
        fila("btnCero", "pnlBotonesAccion", {16, 10, 105, 35}, T("CERO (F2)"), 12, true, false,
             ninguno);
        fila("btnTara", "pnlBotonesAccion", {129, 10, 105, 35}, T("TARA (F3)"), 12, true, false,
             ninguno);
        fila("btnBorrarTara", "pnlBotonesAccion", {242, 10, 130, 35}, T("BORRAR TARA (F4)"), 12,
             false, false, ninguno);
        fila("btnCapturar", "pnlBotonesAccion", {380, 8, 220, 39}, T("CAPTURAR PESO (F5)"), 13,
             true, false, ninguno);
        fila("btnCopiar", "pnlBotonesAccion", {608, 10, 150, 35}, T("Copiar al Portapapeles"), 12,
             false, false, ninguno);
        // Pages: each client area is 952 x 312
        for (const char* p : {"tsDiagnostico", "tsTerminal", "tsHistorial", "tsAjustes"})
            fila(p, "pgcDiagnostico", {4, 26, 952, 312}, "", 12, false, false, ninguno);
        // Diagnostics page
        fila("pnlDiagTop", "tsDiagnostico", {0, 0, 952, 45}, "", 12, false, false, ninguno);
        // The room up to lblStatusDSR at 816 is there for the longer states: nadaRecortado puts
        // "CTS: INACTIVO (OFF)" here, which must end at 812 or before to keep kHueco.
        fila("lblStatusCTS", "pnlDiagTop", {684, 15, 45, 15}, T("CTS: --"), 12, true, false,
             ninguno);
        fila("lblStatusDSR", "pnlDiagTop", {816, 15, 47, 15}, T("DSR: --"), 12, true, false,
             ninguno);
        fila("btnEjecutarDiagnostico", "pnlDiagTop", {10, 8, 170, 30}, T("\u25BA TEST AUTOMÁTICO"),
             12, true, false, rgb(0x008000));
        fila("btnAutoBaud", "pnlDiagTop", {188, 8, 160, 30}, T("Escanear Velocidades"), 12, false,
             false, ninguno);
        fila("btnProbarP", "pnlDiagTop", {356, 8, 75, 30}, T("Petic. \"P\""), 12, false, false,
             ninguno);
        fila("btnProbarCR", "pnlDiagTop", {437, 8, 75, 30}, T("Petic. \"CR\""), 12, false, false,
             ninguno);
        fila("btnProbarW", "pnlDiagTop", {518, 8, 75, 30}, T("Petic. \"W\""), 12, false, false,
             ninguno);
        fila("btnProbarSI", "pnlDiagTop", {599, 8, 75, 30}, T("Petic. \"SI\""), 12, false, false,
             ninguno);
        // The log and the guide share the page: 630 + 322 = 952 across and 45 + 267 = 312 down,
        // with no gap. The log starts empty.
        fila("memDiagnostico", "tsDiagnostico", {0, 45, 630, 267}, "", 12, false, true,
             rgb(0x80DE4A));
        fila("gbGuiaCables", "tsDiagnostico", {630, 45, 322, 267},
             T(" Solución de Problemas Típicos "), 12, true, false, ninguno);
        // Terminal page
        fila("pnlTerminalTop", "tsTerminal", {0, 0, 952, 40}, "", 12, false, false, ninguno);
        fila("lblComando", "pnlTerminalTop", {350, 12, 55, 15}, T("Comando:"), 12, false, false,
             ninguno);
        fila("chkVerHex", "pnlTerminalTop", {12, 11, 110, 17}, T("Ver Hexadecimal"), 12, false,
             false, ninguno);
        fila("chkPausarScroll", "pnlTerminalTop", {130, 11, 105, 17}, T("Pausar Monitor"), 12,
             false, false, ninguno);
        fila("btnLimpiarTerminal", "pnlTerminalTop", {245, 7, 85, 25}, T("Limpiar"), 12, false,
             false, ninguno);
        fila("edtComando", "pnlTerminalTop", {415, 8, 130, 23}, T("P"), 12, false, false, ninguno);
        fila("btnEnviarComando", "pnlTerminalTop", {552, 7, 85, 25}, T("Enviar TX"), 12, false,
             false, ninguno);
        // The first line is the start-up status line; checked by the start-up tests.
        fila("memTerminal", "tsTerminal", {0, 40, 952, 272}, "*", 12, false, true, rgb(0x80DE4A));
        // History page
        fila("pnlHistorialTop", "tsHistorial", {0, 0, 952, 40}, "", 12, false, false, ninguno);
        fila("lblTotalCapturas", "pnlHistorialTop", {230, 12, 90, 15}, T("Total capturas: 0"), 12,
             true, false, ninguno);
        fila("btnExportarCSV", "pnlHistorialTop", {12, 7, 115, 25}, T("Exportar a CSV..."), 12,
             false, false, ninguno);
        fila("btnLimpiarHistorial", "pnlHistorialTop", {135, 7, 85, 25}, T("Vaciar Lista"), 12,
             false, false, ninguno);
        // No text to compare: TextoDe has no case for a table. Its columns are checked in
        // historialColumnas.
        fila("lvHistorial", "tsHistorial", {0, 40, 952, 272}, "", 12, false, false, ninguno);
        // Settings page
        fila("gbPuertoSerie", "tsAjustes", {12, 10, 440, 150}, T(" Parámetros Puerto Serie "), 12,
             false, false, ninguno);
        // Two columns, at x 16 and 230, whose boxes are 190 wide; each label stands 18 above its
        // box (30 and 48, 85 and 103).
        fila("lblDataBits", "gbPuertoSerie", {16, 30, 67, 15}, T("Bits de datos:"), 12, false,
             false, ninguno);
        fila("lblParidad", "gbPuertoSerie", {230, 30, 43, 15}, T("Paridad:"), 12, false, false,
             ninguno);
        fila("lblStopBits", "gbPuertoSerie", {16, 85, 71, 15}, T("Bits de parada:"), 12, false,
             false, ninguno);
        fila("lblControlFlujo", "gbPuertoSerie", {230, 85, 89, 15}, T("Control de flujo:"), 12,
             false, false, ninguno);
        fila("cbDataBits", "gbPuertoSerie", {16, 48, 190, 23}, T("8 bits"), 12, false, false,
             ninguno);
        fila("cbParidad", "gbPuertoSerie", {230, 48, 190, 23}, T("Ninguna (None)"), 12, false,
             false, ninguno);
        fila("cbStopBits", "gbPuertoSerie", {16, 103, 190, 23}, T("1 stop bit"), 12, false, false,
             ninguno);
        fila("cbControlFlujo", "gbPuertoSerie", {230, 103, 190, 23}, T("Ninguno"), 12, false, false,
             ninguno);
        fila("gbProtocoloBascula", "tsAjustes", {465, 10, 455, 150},
             T(" Protocolo de Báscula y Muestreo "), 12, false, false, ninguno);
        fila("lblProtocolo", "gbProtocoloBascula", {16, 26, 103, 15}, T("Protocolo / Parser:"), 12,
             false, false, ninguno);
        // Ends by design at 16 + 105 = 121, and edtPollingCmd starts at 125: exactly kHueco, the
        // least Medir accepts. A longer caption here needs the box moved.
        fila("lblPollingCmd", "gbProtocoloBascula", {16, 85, 105, 15}, T("Comando petición:"), 12,
             false, false, ninguno);
        // Ends by design at 230 + 120 = 350 with its box at 355, one pixel more than kHueco asks
        // for.
        fila("lblPollingInterval", "gbProtocoloBascula", {230, 85, 120, 15},
             T("Intervalo sondeo (ms):"), 12, false, false, ninguno);
        fila("cbProtocolo", "gbProtocoloBascula", {16, 46, 420, 23},
             T("Auto-detectar (Generico con estabilidad)"), 12, false, false, ninguno);
        fila("chkPolling", "gbProtocoloBascula", {16, 122, 200, 17},
             T("Petición bajo demanda (Polling)"), 12, false, false, ninguno);
        fila("edtPollingInterval", "gbProtocoloBascula", {355, 81, 80, 23}, T("300"), 12, false,
             false, ninguno);
        fila("lblDecimalesTrama", "gbProtocoloBascula", {230, 122, 128, 15},
             T("Decimales de la trama:"), 12, false, false, ninguno);
        fila("chkSimulador", "tsAjustes", {16, 170, 320, 17},
             T("Activar simulador de peso (para pruebas sin báscula)"), 12, false, false, ninguno);
        fila("btnGuardarAjustes", "tsAjustes", {770, 165, 150, 30}, T("Guardar Configuración"), 12,
             true, false, ninguno);
        fila("gbInfoSHB35", "tsAjustes", {12, 200, 908, 90},
             T(" Guía rápida para adaptador Bluetooth DSD TECH SH-B35 "), 12, false, false,
             ninguno);
        // An asterisk makes controles skip the text. The wording of this memo and of the cable
        // guide is checked in memos; the text of edtPollingCmd is left open.
        fila("memInfoSHB35", "gbInfoSHB35", {10, 18, 888, 65}, "*", 12, false, false, ninguno);
        // Leaves 2 pixels free at the right and bottom of the 322 x 267 group box: 2 + 318 = 320
        // and 17 + 248 = 265.
        fila("memGuiaCables", "gbGuiaCables", {2, 17, 318, 248}, "*", 11, false, false, ninguno);
        fila("edtPollingCmd", "gbProtocoloBascula", {125, 81, 85, 23}, "*", 12, false, false,
             ninguno);
    }

    void controles() {
        QWidget* w = Control(QString::fromLatin1(QTest::currentDataTag()));
        // Ends the row here when the name is not found, before the pointer is used.
        QVERIFY2(w, "no control of that name");
        QFETCH(QString, padre);
        QFETCH(QRect, lugar);
        QFETCH(QString, texto);
        QFETCH(int, px);
        QFETCH(bool, negrita);
        QFETCH(bool, mono);
        QFETCH(QColor, color);
        QCOMPARE(w->parentWidget()->objectName(), padre);
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // Labels fit their text in the fonts at hand, never below the design size,
            // and keep their anchored edge.
            QVERIFY(l->width() >= lugar.width() && l->height() >= lugar.height());
            // The design width alone is not enough: with a wider font the label must also have
            // grown to what its text needs.
            QVERIFY(l->width() >= l->sizeHint().width());
            // A right-aligned label grows to the left, so its right edge is what must stay.
            // lblUnidad ends at 879; grown to 46 wide it would start at 834 instead of 840, and
            // still pass.
            if (l->alignment() & Qt::AlignRight)
                QCOMPARE(QPoint(l->geometry().right(), l->y()), QPoint(lugar.right(), lugar.y()));
            else
                QCOMPARE(l->pos(), lugar.topLeft());
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            // Check boxes widen to their caption the same way, height and left edge kept.
            QCOMPARE(c->pos(), lugar.topLeft());
            QCOMPARE(c->height(), lugar.height());
            QVERIFY(c->width() >= lugar.width() && c->width() >= c->sizeHint().width());
        } else {
            // Everything else has a fixed place and must match to the pixel.
            QCOMPARE(w->geometry(), lugar);
        }
        if (texto != QStringLiteral("*"))
            QCOMPARE(TextoDe(w), texto);
        // pixelSize() is -1 for a font set in points, so this also demands that sizes are given in
        // pixels.
        QCOMPARE(w->font().pixelSize(), px);
        QCOMPARE(w->font().bold(), negrita);
        QCOMPARE(w->font().families().value(0),
                 mono ? QStringLiteral("Consolas") : QStringLiteral("Segoe UI"));
        QCOMPARE(w->font().families().value(1),
                 mono ? QStringLiteral("Liberation Mono") : QStringLiteral("Liberation Sans"));
        // Taken from the live palette, so rows without a colour follow the system's theme. For
        // buttons and memos ColorDe reads ButtonText or Text, so such a row also demands that
        // those match the window's text colour.
        const QColor esperado = color.isValid() ? color : F->palette().color(QPalette::WindowText);
        QCOMPARE(ColorDe(w), esperado);
    }

    void memos() {
        for (QPlainTextEdit* m :
             {F->memDiagnostico, F->memTerminal, F->memGuiaCables, F->memInfoSHB35}) {
            QVERIFY(m->isReadOnly());
            QCOMPARE(m->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        }
        // The two logs share the dark face and a bar that is there even when empty, so the width
        // left for the text does not jump as lines arrive.
        for (QPlainTextEdit* m : {F->memDiagnostico, F->memTerminal}) {
            QCOMPARE(m->palette().color(QPalette::Base), QColor::fromRgb(0x1E1E1E));
            QCOMPARE(m->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        }
        QCOMPARE(F->memDiagnostico->toPlainText(), QString());
        // The two guides are meant to read as part of the form: the button face as background, no
        // frame.
        const QColor cara = F->palette().color(QPalette::Button);
        for (QPlainTextEdit* m : {F->memGuiaCables, F->memInfoSHB35}) {
            QCOMPARE(m->palette().color(QPalette::Base), cara);
            QCOMPARE(m->frameShape(), QFrame::NoFrame);
            // No bar while the text fits; where a font is larger, one to reach the end.
            QCOMPARE(m->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
            QCOMPARE(m->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        }
        const QStringList guia = F->memGuiaCables->toPlainText().split(u'\n');
        // Checked before the lines are picked out by index: a shorter text ends the slot here
        // instead of reading past the list.
        QCOMPARE(guia.size(), 19);
        QCOMPARE(guia[0], QString::fromUtf8("1. ¿LA BÁSCULA TIENE BOTÓN PRINT?"));
        QCOMPARE(guia[3], QString());
        QCOMPARE(guia[12], QStringLiteral(" - Salida RS232: Habilitada"));
        QCOMPARE(guia[18], QStringLiteral("La app activa automáticamente DTR y RTS."));
        const QStringList info = F->memInfoSHB35->toPlainText().split(u'\n');
        QCOMPARE(info.size(), 4);
        QVERIFY(info[1].contains(QStringLiteral("\"DSD TECH SH-B35\" (PIN por defecto: 9046).")));
    }

    void selectores_data() {
        // The whole list is compared, so order, number and wording of the entries all count,
        // headings included.
        QTest::addColumn<QStringList>("entradas");
        QTest::newRow("cbBaudRate")
            << QStringList{"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
        QTest::newRow("cbDataBits") << QStringList{"7 bits", "8 bits"};
        QTest::newRow("cbParidad") << QStringList{"Ninguna (None)", "Impar (Odd)", "Par (Even)",
                                                  "Marca (Mark)", "Espacio (Space)"};
        QTest::newRow("cbStopBits") << QStringList{"1 stop bit", "1.5 stop bits", "2 stop bits"};
        QTest::newRow("cbControlFlujo")
            << QStringList{"Ninguno", "Hardware (RTS/CTS)", "Software (XON/XOFF)"};
        // Group headings between the entries; the headings cannot be chosen.
        QTest::newRow("cbProtocolo") << QStringList{
            QString::fromUtf8("Auto-detectar (Generico con estabilidad)"),
            QString::fromUtf8("Continuo estándar CR/LF (Gram, Baxtran, Marques, Dibal)"),
            QString::fromUtf8("— Zelmora —"),
            QString::fromUtf8("Zelmora Modo 0 (Continuo = xx.xx)"),
            QString::fromUtf8("Zelmora Modo 1 (Filtro prefijo =)"),
            QString::fromUtf8("Zelmora Modo 2 (STX #2 + 5 dígitos)"),
            QString::fromUtf8("Zelmora Modo 3 (Extracción dígitos)"),
            QString::fromUtf8("Zelmora Modo 4 (Trama 10 caracteres)"),
            QString::fromUtf8("— Formatos estándar —"),
            QString::fromUtf8("Toledo continuo (STX)"),
            QString::fromUtf8("Cabeceras ST/US con comas (A&D, CAS, Dini Argeo, KERN)"),
            QString::fromUtf8("MT-SICS (Mettler Toledo, Ohaus)"),
            QString::fromUtf8("Sartorius SBI"),
            QString::fromUtf8("NCI (respuestas a W, S y Z)"),
            QString::fromUtf8("SMA (Scale Manufacturers Association)"),
            QString::fromUtf8("STX con códigos (Rinstrum, Rice Lake, Cardinal, Avery, Gram)"),
            QString::fromUtf8("— XK3190 y compatibles —"),
            QString::fromUtf8("XK3190 continuo (Yaohua, Keli, Nikcell, Pro, Kala, Trumax)"),
            QString::fromUtf8("XK3190 por comandos con dirección (Yaohua, Keli, Pro, Kala)"),
            QString::fromUtf8("— Otros fabricantes —"),
            QString::fromUtf8("Flintec / Baykon con dirección (FT-10)"),
            QString::fromUtf8("Condec (Transcell, Rice Lake, IDS, Tufner T900B)"),
            QString::fromUtf8("Flintec continuo (FT-11, FT-12, FT-13, FT-111)"),
            QString::fromUtf8("Bilanciai / B-Tek (cadenas $)"),
            QString::fromUtf8("Pavone Sistemi (MCT, JBX8, DAT)"),
            QString::fromUtf8("Laumas (WLIGHT, LCB, TLU)"),
            QString::fromUtf8("Digi-Star (salida a marcador)"),
            QString::fromUtf8("Shinko / Shimadzu (balanzas de laboratorio)"),
            QString::fromUtf8("— España y Latinoamérica —"),
            QString::fromUtf8("Marques MOBBA (BM1000, sin punto decimal)"),
            QString::fromUtf8("Prix Prt5 (sin punto decimal)")};
    }
    void selectores() {
        QFETCH(QStringList, entradas);
        auto* c = F->findChild<QComboBox*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(c);
        // With no free typing, the operator can only choose from the list.
        QVERIFY(!c->isEditable());
        QStringList reales;
        for (int i = 0; i < c->count(); ++i)
            reales << c->itemText(i);
        QCOMPARE(reales, entradas);
    }

    // Each protocol entry holds its protocol's number, a heading none and cannot be
    // chosen; every number from the parser's list has its entry, once.
    void selectorDeProtocolos() {
        QComboBox* c = F->cbProtocolo;
        // The flags that make a heading unselectable belong to the items of a QStandardItemModel,
        // so another kind of model would fail here.
        auto* m = qobject_cast<QStandardItemModel*>(c->model());
        QVERIFY(m);
        QList<int> numeros;
        for (int i = 0; i < c->count(); ++i) {
            // A heading is told by its missing data. The next two checks demand that its dash and
            // its disabled state agree with that, so a new heading needs all three.
            const bool encabezado = !c->itemData(i).isValid();
            QCOMPARE(encabezado, c->itemText(i).startsWith(QString::fromUtf8("—")));
            QCOMPARE(bool(m->item(i)->flags() & Qt::ItemIsEnabled), !encabezado);
            if (!encabezado)
                numeros << c->itemData(i).toInt();
        }
        // The first seven numbers are in list order: 0 for auto-detect, 1 for the standard
        // continuous format, 2 to 6 for the five Zelmora modes. The families follow in the order
        // of kProtocolosDeFamilia, so a protocol missing, repeated or out of place shows up here.
        QList<int> esperados{0, 1, 2, 3, 4, 5, 6};
        for (TProtocoloBascula p : kProtocolosDeFamilia)
            esperados << static_cast<int>(p);
        QCOMPARE(numeros, esperados);
        // Selection goes by protocol number, not by row; the headings make the two differ.
        ElegirProtocolo(c, static_cast<int>(TProtocoloBascula::pbPavone));
        QCOMPARE(c->currentText(), QString::fromUtf8("Pavone Sistemi (MCT, JBX8, DAT)"));
        QCOMPARE(ProtocoloElegido(c), static_cast<int>(TProtocoloBascula::pbPavone));
        // Whether the decimals can be set depends on the protocol: not for Pavone, but for
        // Bilanciai, and the box must follow the selection at once.
        QVERIFY(F->spnDecimalesTrama->isEnabled() == false);
        ElegirProtocolo(c, static_cast<int>(TProtocoloBascula::pbBilanciai));
        QVERIFY(F->spnDecimalesTrama->isEnabled());
        // A number that no entry holds clears the selection instead of keeping the last one, and
        // reads back as -1.
        ElegirProtocolo(c, 99);
        QCOMPARE(c->currentIndex(), -1);
        QCOMPARE(ProtocoloElegido(c), -1);
        // Back to auto-detect, the start-up choice, for the slots that follow.
        ElegirProtocolo(c, 0);
    }

    void paginas() {
        // The four of the bench, then the integration's own.
        QCOMPARE(F->pgcDiagnostico->PageCount(), 5);
        // isVisible() is false for a page that is not in front, so the next two checks tell which
        // page is really shown.
        QCOMPARE(F->pgcDiagnostico->ActivePageIndex(), 0);
        QVERIFY(F->tsDiagnostico->isVisible());
        QVERIFY(!F->tsTerminal->isVisible());
        const QStringList titulos{
            Icono(F->pgcDiagnostico->font()) + QString::fromUtf8("Diagnóstico y Test de Báscula"),
            QStringLiteral("Terminal / Monitor RAW"), QStringLiteral("Historial de Capturas"),
            QStringLiteral("Configuración y DSD TECH SH-B35"), QString::fromUtf8("Integración")};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(F->pgcDiagnostico->Tabs()->tabText(i), titulos[i]);
        // Clicking a tab shows its page only.
        F->pgcDiagnostico->Tabs()->setCurrentIndex(3);
        QVERIFY(F->tsAjustes->isVisible());
        QVERIFY(!F->tsDiagnostico->isVisible());
        // Back to the first page, from which the later slots start.
        F->pgcDiagnostico->SetActivePageIndex(0);
    }

    void historialColumnas() {
        // What one column must show: its caption, its width in pixels and its horizontal
        // alignment.
        struct C {
            const char* t;
            int w;
            Qt::Alignment a;
        };
        const C cols[] = {{"#", 45, Qt::AlignLeft},      {"Fecha", 90, Qt::AlignLeft},
                          {"Hora", 80, Qt::AlignLeft},   {"Peso Neto", 95, Qt::AlignRight},
                          {"Tara", 85, Qt::AlignRight},  {"Peso Bruto", 95, Qt::AlignRight},
                          {"Unidad", 60, Qt::AlignLeft}, {"Estado", 90, Qt::AlignLeft}};
        TListaHistorial* lv = F->lvHistorial;
        QCOMPARE(lv->columnCount(), 8);
        QCOMPARE(lv->rowCount(), 0);
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(lv->model()->headerData(i, Qt::Horizontal).toString(),
                     QString::fromLatin1(cols[i].t));
            QCOMPARE(lv->columnWidth(i), cols[i].w);
            // The alignment may carry vertical bits as well; the mask leaves only the horizontal
            // ones, so right plus vertically centred still counts as right.
            QCOMPARE(lv->model()->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole)
                             .value<Qt::Alignment>() &
                         Qt::AlignHorizontal_Mask,
                     cols[i].a);
        }
        QVERIFY(lv->showGrid());
        // A click takes the whole capture, and with no edit triggers the operator cannot change a
        // recorded weight in the table.
        QCOMPARE(lv->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(lv->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void temporizadores_data() {
        QTest::addColumn<int>("ms");
        // The LED must not go dark before its 100 ms: a frame every 100 ms keeps it lit.
        QTest::addColumn<bool>("nuncaAntes");
        QTest::newRow("tmrPolling") << 300 << false;
        QTest::newRow("tmrSimulador") << 250 << false;
        QTest::newRow("tmrLedRxOff") << 100 << true;
        QTest::newRow("tmrMonitorModem") << 500 << false;
    }
    void temporizadores() {
        QFETCH(int, ms);
        QFETCH(bool, nuncaAntes);
        // Found by objectName among the window's children, so a timer needs both a name and a
        // place under the form.
        auto* t = F->findChild<QTimer*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(t);
        QCOMPARE(t->interval(), ms);
        // None of them runs while the window is idle and disconnected.
        QVERIFY(!t->isActive());
        // Qt's default coarse timer may be off by 5 %, so 100 ms could end at 95, just before the
        // next frame, and the LED would flicker.
        if (nuncaAntes)
            QCOMPARE(t->timerType(), Qt::PreciseTimer);
    }

    void dialogoGuardar() {
        QCOMPARE(F->dlgSaveCSV.Titulo, QStringLiteral("Guardar capturas de peso"));
        // Pairs of description and pattern parted by bars: here CSV files first, then all files.
        // Only the settings are compared; the dialog is not opened.
        QCOMPARE(F->dlgSaveCSV.Filtro,
                 QStringLiteral("Archivos CSV (*.csv)|*.csv|Todos los archivos (*.*)|*.*"));
        QCOMPARE(F->dlgSaveCSV.ExtensionPorDefecto, QStringLiteral("csv"));
    }

    void autoConectarOculto() {
        QVERIFY(!F->chkAutoConectar->isVisible());
        QCOMPARE(F->chkAutoConectar->focusPolicy(), Qt::NoFocus);
        // Tabbing through the whole window never lands on it.
        F->activateWindow();
        // focusWidget() is null while the window is not active, so the window is activated first
        // and the walk gets a known start.
        F->cbPuertos->setFocus();
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != F->chkAutoConectar);
        }
    }

    void ordenTabulacion() {
        // The connection bar, then the action bar, in design order.
        const QStringList esperado{"cbPuertos",
                                   "btnRefrescarPuertos",
                                   "btnEscanearBluetooth",
                                   "cbBaudRate",
                                   "btnConectar",
                                   "btnTestDiagnostico",
                                   "btnCero",
                                   "btnTara",
                                   "btnBorrarTara",
                                   "btnCapturar",
                                   "btnCopiar"};
        QStringList real;
        QWidget* w = F->cbPuertos;
        while (real.size() < esperado.size()) {
            // The focus chain also holds labels, panels and hidden controls, which Tab passes
            // over; they are left out the same way here. The chain is a ring: with too few tab
            // stops the walk comes round and repeats names, and the comparison fails.
            if (w->focusPolicy() & Qt::TabFocus && w->isVisible())
                real << w->objectName();
            w = w->nextInFocusChain();
        }
        QCOMPARE(real, esperado);
    }

    // With the fonts installed here, no caption is cut: buttons, check boxes and
    // group boxes hold their text; labels, at the longest texts they take, stay inside
    // their parent, clear of its edges, and off their neighbours, with room before the
    // next control on their line; memos show all their lines or a bar to reach them.
    // Each long text is measured as the window sets it, one at a time.
    void nadaRecortado() {
        const auto T = [](const char* s) { return QString::fromUtf8(s); };
        // One label may have several entries. Each is a separate round with the start-up text put
        // back in between.
        const QList<std::pair<QLabel*, QString>> largos{
            {F->lblStatusCTS, T("CTS: INACTIVO (OFF)")},
            {F->lblStatusDSR, T("DSR: INACTIVO (OFF)")},
            {F->lblBytesRx, T("Bytes RX: 1048576")},
            {F->lblEstadoConexion, T("CONECTADO (/dev/ttyUSB0)")},
            {F->lblStatusEstabilidad, T("\u25CC EN MOVIMIENTO")},
            {F->lblBruto, T("BRUTO: -1234.567 kg")},
            {F->lblTara, T("TARA: -1234.567 kg")},
            {F->lblTotalCapturas, T("Total capturas: 9999")},
            {F->lblEstadoConexion, T("CONEXIÓN PERDIDA (/dev/ttyUSB0)")},
            {F->lblEstadoConexion, T("CONEXIÓN PERDIDA (COM3)")},
            {F->lblAviso, T("No capturado: se perdió la conexión con la báscula.")},
            {F->lblAviso, T("La báscula mantiene su tara: bórrala en la báscula.")},
            // An NCI answer: its weight line and its status line, one frame.
            {F->lblUltimaTrama, T("ÚLTIMA TRAMA: 1.234kg\r\n00")},
        };
        // The integration page is laid out by Qt when first shown: show it once.
        F->pgcDiagnostico->SetActivePageIndex(4);
        // Gives the event loop time to do that layout before the page goes to the back again.
        QTest::qWait(50);
        F->pgcDiagnostico->SetActivePageIndex(0);
        // The form's own windows (dialogs) are laid out only when shown: shown here too.
        const QList<QDialog*> dialogos = F->findChildren<QDialog*>();
        for (QDialog* d : dialogos)
            d->show();
        QTest::qWait(50);
        QStringList cortados;
        // First pass: everything with the texts it has now. The long texts come after, one by one.
        for (QWidget* w : F->findChildren<QWidget*>())
            Medir(w, cortados);
        for (const auto& [l, t] : largos) {
            const QString antes = l->text();
            // Medir passes over hidden controls, so a notice that starts hidden has to be shown to
            // be measured, and hidden again afterwards.
            const bool oculta = l->isHidden();
            const auto poner = [&](const QString& texto) { F->PonerTexto(l, texto); };
            poner(t);
            l->show();
            // Lets pending events run, so that the sizes measured are those that go with the new
            // text.
            QTest::qWait(0);
            QStringList suyos;
            Medir(l, suyos);
            // A label that grows can also take the room of a neighbour's text on its left, which
            // only shows when the neighbour is measured. Hence all its siblings are measured
            // again.
            for (QObject* o : l->parentWidget()->children())
                if (auto* vecino = qobject_cast<QWidget*>(o); vecino && vecino != l)
                    Medir(vecino, suyos);
            // Names the text that was set, as the same control may pass with one and fail with
            // another.
            for (const QString& c : suyos)
                cortados << c + QStringLiteral(" (") + t + u')';
            poner(antes);
            l->setHidden(oculta);
        }
        for (QDialog* d : dialogos)
            d->hide();
        // Neighbours are measured again in several rounds, so the same finding can come up more
        // than once. The rest are reported together, one a line.
        cortados.removeDuplicates();
        QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join(u'\n')));
    }

    void ensanchar() {
        F->resize(1200, 800);
        // The resize reaches the children through events, so the first check waits for it; the
        // others follow directly.
        QTRY_COMPARE(F->pnlHeader->width(), 1200);
        // The pages take all the new height: 800 - 358 = 442. Each page keeps the same border as
        // at the design size, 8 less across and 30 less down: 1192 x 412.
        QCOMPARE(F->pgcDiagnostico->geometry(), QRect(0, 358, 1200, 442));
        QCOMPARE(F->tsDiagnostico->size(), QSize(1192, 412));
        // The log widens, the guide keeps its width at the right edge.
        QCOMPARE(F->memDiagnostico->geometry(), QRect(0, 45, 870, 367));
        // The guide moves rather than grows across: 1192 - 322 = 870 is its left edge and the
        // log's width. Both gain height: 412 - 45 = 367.
        QCOMPARE(F->gbGuiaCables->geometry(), QRect(870, 45, 322, 367));
        QCOMPARE(F->memGuiaCables->geometry(), QRect(2, 17, 318, 348));
        QCOMPARE(F->pnlDiagTop->width(), 1192);
        // The terminal page is brought to the front before it is measured; below its 40 high top
        // strip 412 - 40 = 372 remain.
        F->pgcDiagnostico->SetActivePageIndex(1);
        QCOMPARE(F->memTerminal->geometry(), QRect(0, 40, 1192, 372));
        F->pgcDiagnostico->SetActivePageIndex(0);
        QCOMPARE(F->pnlSubVisor->geometry(), QRect(0, 145, 1200, 40));
        // Everything else keeps its place from the top-left corner.
        QCOMPARE(F->lblPesoDigital->pos(), QPoint(24, 32));
        QCOMPARE(F->shpEstadoConexion->geometry(), QRect(700, 18, 24, 24));
        QCOMPARE(F->lblEstadoConexion->pos(), QPoint(735, 20));
        QCOMPARE(F->shpLedRx->geometry(), QRect(825, 25, 16, 16));
        QCOMPARE(F->lblBytesRx->pos(), QPoint(848, 25));
        // Compared by its right edge because the label may be wider than designed: 840 + 40 - 1 =
        // 879.
        QCOMPARE(F->lblUnidad->geometry().right(), 879);
        QCOMPARE(F->gbInfoSHB35->geometry(), QRect(12, 200, 908, 90));
        // And back.
        F->resize(960, 700);
        // Waits again for the events, then checks that shrinking leads back to the design places
        // and leaves nothing stretched.
        QTRY_COMPARE(F->memDiagnostico->geometry(), QRect(0, 45, 630, 267));
        QCOMPARE(F->gbGuiaCables->geometry(), QRect(630, 45, 322, 267));
    }
};

// The test class is declared in this .cpp, so its moc code has to be included below; without it
// the class has no meta-object and does not link.
PESALINK_APP_TEST_MAIN(TstLayout)
#include "tst_layout.moc"
