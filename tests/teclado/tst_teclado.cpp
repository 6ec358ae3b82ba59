// The keyboard output typing into a real X client (destino_x11) on the X server
// the test runs on, the window connected to a pty that stands for the scale, the
// hot key pressed with xdotool as the operator's keyboard would.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>

#include "AppTest.h"
#include "Integracion.h"
#include "ListaHistorial.h"
#include "PaginaIntegracion.h"
#include "Teclado.h"
#include "uConfigBascula.h"
#include "uSerialComm.h"

// Last: Xlib's macros would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// The X client that receives the keystrokes, with the focus while it runs.
class TDestinoX {
  public:
    // Blocks until the client prints its line, up to 5 s. The client prints it after taking the
    // focus, so of two targets the one built last is the one typed into. The id is what follows
    // the first space: "listo 4194305" gives "4194305". If no line comes the id stays empty and
    // Listo() is false.
    explicit TDestinoX(const QString& Archivo,
                       const QString& Titulo = QStringLiteral("Hoja de prueba"))
        : FArchivo(Archivo) {
        FProceso.start(QStringLiteral(PESALINK_DESTINO_X11), {Archivo, Titulo});
        FProceso.waitForReadyRead(5000);
        FId = QString::fromLatin1(FProceso.readLine()).section(u' ', 1).trimmed();
    }
    // The client's event loop has no way out of its own, so it is killed, and waited for so that
    // its window is gone before the test goes on.
    ~TDestinoX() {
        FProceso.kill();
        FProceso.waitForFinished();
    }
    bool Listo() const { return !FId.isEmpty(); }
    // Reads the whole file afresh at each call, so it can be polled while the client appends. A
    // file that cannot be opened reads as empty, the same as nothing typed.
    QString Texto() const {
        QFile f(FArchivo);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void Enfocar() const { QProcess::execute(QStringLiteral("xdotool"), {"windowfocus", FId}); }

  private:
    QString FArchivo;
    QProcess FProceso;
    QString FId;
};

// The operator presses a key, wherever the focus is.
void Tecla(const char* Nombre = "F9") {
    // Returns when xdotool ends, not when the window has reacted: the window handles the key in
    // its event loop, on this same thread, so the tests have to wait after each press.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("key"), QString::fromLatin1(Nombre)});
}

QString Terminal(TfrmMainBascula& f) {
    return f.memTerminal->toPlainText();
}

// Counts the terminal lines that contain the text anywhere. Comparing with 1 checks both that a
// message was given and that it was not repeated.
int LineasCon(TfrmMainBascula& f, const QString& Texto) {
    return int(Terminal(f).split(u'\n').filter(Texto).size());
}

// A window connected to the pty, with the keyboard settings given (keys beyond
// Teclado=1), a stable 12.45 kg on display.
struct TBanco {
    // The settings file is written before the window is created, so the window starts with these
    // values. The extra keys go last and so fall under [Integracion].
    explicit TBanco(const QByteArray& Ajustes = {}) {
        E.Puertos = {Pty.SlavePath().toStdU16String()};
        E.EscribirIni("[Comunicacion]\r\nPort=" + Pty.SlavePath().toUtf8() +
                      "\r\n[Integracion]\r\nTeclado=1\r\n" + Ajustes);
        F = E.Crear();
        F->btnConectarClick();
    }
    // Sends a frame and waits until the window shows it as the last one. Without the wait, a key
    // pressed next could be handled before the reading it is meant to type. The outer blanks are
    // trimmed for the comparison, as in "Stat     Err 101    ".
    void Trama(const QByteArray& t) {
        Pty.Escribir(t + "\r\n");
        const QString visto = QString::fromLatin1(t).trimmed();
        EsperarQue([&] { return F->lblUltimaTrama->text().endsWith(visto); }, 2000);
    }
    // The order counts: members are destroyed from last to first, so the window goes while its
    // settings and the pty it is connected to still exist.
    TPty Pty;
    TEntorno E;
    std::unique_ptr<TfrmMainBascula> F;
};

} // namespace

// The cases share one X server, with its focus, Caps Lock, key grabs and keyboard map. A case that
// changes one of these has to put it back for those that follow.
class TstTeclado : public QObject {
    Q_OBJECT
  private slots:
    // The default separator is the regional one, so the comma in the expected texts comes from
    // this locale: the same 12.450 would be typed with a point under the one cleanup() sets.
    void init() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void laTeclaTecleaElPesoYEnterEnLaVentanaActiva() {
        TBanco b;
        QVERIFY(b.F->FSerial->Connected());
        TDestinoX x(b.E.Dir.filePath("recibido.txt"));
        QVERIFY(x.Listo());
        b.Trama("ST,GS,+  12.450kg");
        Tecla();
        QVERIFY(EsperarQue([&] { return x.Texto() == QStringLiteral("12,450\n"); }));
        QCOMPARE(LineasCon(*b.F, QString::fromUtf8("[TECLADO] 12,450 kg → Hoja de prueba")), 1);
        // Typing is no capture: the history is as it was.
        QCOMPARE(b.F->lvHistorial->rowCount(), 0);
        // Held down, the key types once.
        QProcess::execute("xdotool", {"keydown", "F9"});
        // Long enough for the server's autorepeat to send further presses of the held key.
        QTest::qWait(700);
        QProcess::execute("xdotool", {"keyup", "F9"});
        QVERIFY2(EsperarQue([&] { return x.Texto() == QStringLiteral("12,450\n12,450\n"); }),
                 qPrintable(x.Texto() + u'|' + Terminal(*b.F)));
        // The wait above ends as soon as the text matches, so a third typing would only show up
        // later. The cases below pause and compare again for the same reason.
        QTest::qWait(200);
        QCOMPARE(x.Texto(), QStringLiteral("12,450\n12,450\n"));
    }

    // What is typed: the window's decimals, the separator chosen, the unit or not,
    // the keys before and after.
    void formato_data() {
        QTest::addColumn<QByteArray>("ajustes");
        QTest::addColumn<QByteArray>("trama");
        QTest::addColumn<QString>("tecleado");
        QTest::newRow("defaults") << QByteArray() << QByteArray("ST,GS,+  12.450kg") << "12,450\n";
        // The format is a list: the separator's name, then "unidad" if the unit is wanted, which
        // is typed after a space. The Tab replaces the default Enter.
        QTest::newRow("point, unit, Tab after")
            << QByteArray("TecladoFormato=punto,unidad\r\nTecladoDespues=Tab\r\n")
            << QByteArray("ST,GS,+  12.450kg") << "12.450 kg\t";
        // The number takes the window's three decimals, not those of the frame: 3.5 is typed as
        // 3,500. The lb is left out because the format does not ask for the unit.
        QTest::newRow("Tab before, nothing after")
            << QByteArray("TecladoFormato=coma\r\nTecladoAntes=Tab\r\nTecladoDespues=Nada\r\n")
            << QByteArray("ST,GS,+   3.5lb") << "\t3,500";
        // The blanks the scale puts between the sign and the digits are not typed: "-   0.250kg"
        // gives "-0,250 kg".
        QTest::newRow("negative, with its unit")
            << QByteArray("TecladoFormato=regional,unidad\r\n") << QByteArray("ST,NT,-   0.250kg")
            << "-0,250 kg\n";
        QTest::newRow("zero has no sign")
            << QByteArray() << QByteArray("ST,NT,-   0.000kg") << "0,000\n";
    }
    void formato() {
        QFETCH(QByteArray, ajustes);
        QFETCH(QByteArray, trama);
        QFETCH(QString, tecleado);
        TBanco b(ajustes);
        TDestinoX x(b.E.Dir.filePath("recibido.txt"));
        QVERIFY(x.Listo());
        b.Trama(trama);
        Tecla();
        QVERIFY2(EsperarQue([&] { return x.Texto() == tecleado; }), qPrintable(x.Texto()));
    }

    // A frame with control characters that still reads as a weight, then one with an
    // escape sequence and a command, which reads as none: only the number is typed.
    void unaTramaConOrdenesYLetrasTecleaSoloElPeso() {
        TBanco b;
        // With two decimals the expected text is 12,45; with the default three it would be 12,450.
        b.F->FConfig->SetDecimales(2);
        TDestinoX x(b.E.Dir.filePath("recibido.txt"));
        QVERIFY(x.Listo());
        b.Trama("ST,GS,+  12.45kg \x07\x1b");
        // This frame gives no reading, so the one before it is still the weight on display and the
        // key types that. None of the letters after the escape may reach the target.
        b.Trama("ST,GS,+  12.45kg\x1b[A rm -rf");
        Tecla();
        QVERIFY2(EsperarQue([&] { return x.Texto() == QStringLiteral("12,45\n"); }),
                 qPrintable(x.Texto() + u'|' + Terminal(*b.F)));
        QTest::qWait(200);
        QCOMPARE(x.Texto(), QStringLiteral("12,45\n"));
    }

    // Nothing but a stable weight is typed; the terminal says why in one line.
    void nadaSinPesoEstable_data() {
        QTest::addColumn<QByteArray>("trama"); // empty: nothing received yet
        QTest::addColumn<QString>("motivo");
        QTest::newRow("overload") << QByteArray("OL,GS,+    .  kg")
                                  << QString::fromUtf8("la báscula indica sobrecarga.");
        QTest::newRow("under zero") << QByteArray("UL,GS,  -0.050,kg")
                                    << QString::fromUtf8("la báscula indica peso bajo cero.");
        QTest::newRow("error") << QByteArray("Stat     Err 101    ")
                               << QString::fromUtf8("la báscula indica un error.");
        QTest::newRow("pieces") << QByteArray("QT,+00012345 PC")
                                << QString::fromUtf8("la báscula no muestra un peso.");
        QTest::newRow("no data") << QByteArray()
                                 << QString::fromUtf8("aún no se ha recibido ningún peso.");
    }
    void nadaSinPesoEstable() {
        QFETCH(QByteArray, trama);
        QFETCH(QString, motivo);
        TBanco b;
        TDestinoX x(b.E.Dir.filePath("recibido.txt"));
        QVERIFY(x.Listo());
        if (!trama.isEmpty()) {
            // A good weight comes first so that there is something wrong to type: if the frame
            // after it did not replace that reading, the key would type 12,450. The "no data" row
            // skips both, since its reason only holds before the first weight.
            b.Trama("ST,GS,+  12.450kg");
            b.Trama(trama);
        }
        Tecla();
        const QString linea = QStringLiteral("[TECLADO] No tecleado: ") + motivo;
        QVERIFY2(EsperarQue([&] { return LineasCon(*b.F, linea) == 1; }),
                 qPrintable(Terminal(*b.F)));
        QTest::qWait(200);
        QCOMPARE(x.Texto(), QString());
    }

    void sinConexionNadaSeTeclea() {
        TBanco b;
        TDestinoX x(b.E.Dir.filePath("recibido.txt"));
        // With a stable weight already received, the missing connection is the only reason left to
        // refuse.
        b.Trama("ST,GS,+  12.450kg");
        b.F->btnConectarClick(); // disconnects
        QVERIFY(!b.F->FSerial->Connected());
        Tecla();
        QVERIFY(EsperarQue([&] {
            return LineasCon(*b.F,
                             QString::fromUtf8(
                                 "[TECLADO] No tecleado: el puerto serie no está conectado.")) == 1;
        }));
        QCOMPARE(x.Texto(), QString());
    }

    void unPesoEnMovimientoEsperaAEstabilizarse() {
        TBanco b;
        TDestinoX x(b.E.Dir.filePath("recibido.txt"));
        b.Trama("US,GS,+   7.100kg");
        // A press on a moving weight is not refused but kept waiting for a stable one, for up to 3
        // s.
        Tecla();
        QTest::qWait(300);
        QCOMPARE(x.Texto(), QString());
        // It settles within the wait: that weight is typed, once.
        b.Trama("US,GS,+   7.000kg");
        // This stable frame uses up the waiting press, so the same weight sent again below has
        // nothing left to trigger it.
        b.Trama("ST,GS,+   7.000kg");
        QVERIFY(EsperarQue([&] { return x.Texto() == QStringLiteral("7,000\n"); }));
        b.Trama("ST,GS,+   7.000kg");
        QTest::qWait(200);
        QCOMPARE(x.Texto(), QStringLiteral("7,000\n"));

        // One that never settles: nothing after 3 s, and the terminal says so.
        b.Trama("US,GS,+   9.100kg");
        Tecla();
        QElapsedTimer t;
        t.start();
        const QString linea =
            QString::fromUtf8("[TECLADO] No tecleado: el peso no se estabilizó en 3 s.");
        // Moving frames keep coming, so it is the weight that fails to settle and not the scale
        // that goes quiet. The loop ends with the message, or at 3.6 s if it never appears.
        while (t.elapsed() < 3600 && LineasCon(*b.F, linea) == 0) {
            b.Trama("US,GS,+   9.200kg");
            QTest::qWait(100);
        }
        QCOMPARE(LineasCon(*b.F, linea), 1);
        // The timer starts after xdotool has returned, when the window's own 3 s may already be
        // running; hence 2900 and not 3000.
        QVERIFY(t.elapsed() >= 2900);
        QCOMPARE(x.Texto(), QStringLiteral("7,000\n"));
    }

    void cadaCapturaAutomaticaSeTecleaUnaVez() {
        TBanco b("TecladoDisparo=Captura\r\nAutoCapture=1\r\nAutoCaptureMin=1\r\n");
        TDestinoX x(b.E.Dir.filePath("recibido.txt"));
        // Nine frames, two captures. The first stable 5.000 is captured and its two repeats are
        // not; after the return to zero, 2.250 counts as a new load and its repeat again does not.
        // The moving 5.300 and 2.000 are never typed.
        for (const char* t : {"ST,GS,+   0.000kg", "US,GS,+   5.300kg", "ST,GS,+   5.000kg",
                              "ST,GS,+   5.000kg", "ST,GS,+   5.000kg", "ST,GS,+   0.000kg",
                              "US,GS,+   2.000kg", "ST,GS,+   2.250kg", "ST,GS,+   2.250kg"})
            b.Trama(t);
        QVERIFY(EsperarQue([&] { return x.Texto() == QStringLiteral("5,000\n2,250\n"); }));
        QTest::qWait(200);
        QCOMPARE(x.Texto(), QStringLiteral("5,000\n2,250\n"));
        // Typed as well as captured.
        QCOMPARE(b.F->lvHistorial->rowCount(), 2);
        // The hot key is no trigger here: not taken.
        Tecla();
        QTest::qWait(300);
        QCOMPARE(x.Texto(), QStringLiteral("5,000\n2,250\n"));
    }

    // The scale's PRINT key: a reading after a second of silence; a stream is not typed.
    void laImpresionDeLaBasculaSeTeclea() {
        TBanco b("TecladoDisparo=Impresion\r\n");
        TDestinoX x(b.E.Dir.filePath("recibido.txt"));
        // Frames 150 ms apart leave no silence between them, so they count as a stream. The first
        // one after connecting is not taken for a print either: the text must still be empty at
        // the end.
        for (int i = 0; i < 6; ++i) {
            b.Trama("ST,GS,+   4.000kg");
            QTest::qWait(150);
        }
        QCOMPARE(x.Texto(), QString());
        // The 100 ms margin puts the next frame clearly past the silence that marks a print.
        QTest::qWait(TTeclado::SilencioImpresionMs + 100);
        b.Trama("ST,GS,+   4.500kg");
        QVERIFY(EsperarQue([&] { return x.Texto() == QStringLiteral("4,500\n"); }));
        // An operator's zero in the silence is no print.
        QTest::qWait(TTeclado::SilencioImpresionMs + 100);
        // The silence has passed by now, so a reading that followed the zero would look like a
        // print; it must not be typed.
        b.F->btnCeroClick();
        QTest::qWait(300);
        QCOMPARE(x.Texto(), QStringLiteral("4,500\n"));
        // A moving print is not typed, and says why.
        QTest::qWait(TTeclado::SilencioImpresionMs + 100);
        // Unlike the hot key, a print does not wait for the weight to settle: it is refused
        // straight away, with a message of its own.
        b.Trama("US,GS,+   4.800kg");
        QVERIFY(EsperarQue([&] {
            return LineasCon(*b.F, QString::fromUtf8(
                                       "[TECLADO] No tecleado: el peso no está estable.")) == 1;
        }));
        QCOMPARE(x.Texto(), QStringLiteral("4,500\n"));
    }

    void unTecleadoALaVez() {
        // At 60 ms a key, the six characters and the Enter take around 400 ms, so the second
        // press, 100 ms after the first, falls in the middle of the typing.
        TBanco b("TecladoPausaMs=60\r\n");
        TDestinoX x(b.E.Dir.filePath("recibido.txt"));
        b.Trama("ST,GS,+  12.450kg");
        Tecla();
        QTest::qWait(100);
        Tecla();
        QVERIFY(EsperarQue([&] { return x.Texto() == QStringLiteral("12,450\n"); }));
        QTest::qWait(300);
        QCOMPARE(x.Texto(), QStringLiteral("12,450\n"));
        // The second press is refused, not queued: after the pause the text is still there only
        // once, and the terminal gives the reason.
        QCOMPARE(LineasCon(*b.F, QString::fromUtf8(
                                     "[TECLADO] No tecleado: ya se está tecleando otro peso.")),
                 1);
    }

    // The focus moves to another program mid-typing: the rest is not typed there.
    void siElFocoCambiaSeInterrumpe() {
        // At 150 ms a key the typing lasts about a second, enough for xdotool to move the focus
        // before it ends.
        TBanco b("TecladoPausaMs=150\r\n");
        // Started first, so that x takes the focus after it and is the window being typed into.
        TDestinoX otro(b.E.Dir.filePath("otro.txt"), QStringLiteral("Otro programa"));
        TDestinoX x(b.E.Dir.filePath("recibido.txt"));
        QVERIFY(otro.Listo() && x.Listo());
        b.Trama("ST,GS,+  12.450kg");
        Tecla();
        // The focus may only move once a first character has arrived; moved earlier, the other
        // window would simply be the target.
        QVERIFY(EsperarQue([&] { return !x.Texto().isEmpty(); }));
        otro.Enfocar();
        QVERIFY(EsperarQue([&] {
            return LineasCon(*b.F, QString::fromUtf8(
                                       "[TECLADO] Interrumpido: cambió la ventana activa.")) == 1;
        }));
        QTest::qWait(400);
        // How many keys got through depends on timing, so what is checked is that the text is cut
        // short of its 7 characters and is a beginning of the full one, such as "12,".
        QVERIFY2(x.Texto().size() < 7 && QStringLiteral("12,450\n").startsWith(x.Texto()),
                 qPrintable(x.Texto()));
        QCOMPARE(otro.Texto(), QString());
        // An interrupted typing must not also be reported as done.
        QCOMPARE(LineasCon(*b.F, QStringLiteral("[TECLADO] 12,450 kg")), 0);
    }

    // The operator left Caps Lock on: the unit still comes out as the window shows it.
    void conBloqMayusLaUnidadSaleIgual() {
        TBanco b("TecladoFormato=regional,unidad\r\n");
        TDestinoX x(b.E.Dir.filePath("recibido.txt"));
        b.Trama("ST,GS,+  12.450kg");
        Tecla("Caps_Lock");
        Tecla();
        // The result is kept and checked only after Caps Lock is switched off again: a failed
        // QVERIFY2 returns at once and would leave it on in the server for the next cases.
        const bool tecleado =
            EsperarQue([&] { return x.Texto() == QStringLiteral("12,450 kg\n"); });
        Tecla("Caps_Lock");
        QVERIFY2(tecleado, qPrintable(x.Texto()));
    }

    // A keyboard map without the comma: a spare key code is given it for the typing.
    void unCaracterQueElMapaNoTiene() {
        Display* d = XOpenDisplay(nullptr);
        QVERIFY(d);
        const KeyCode coma = XKeysymToKeycode(d, XK_comma);
        QVERIFY(coma);
        int por = 0;
        KeySym* antes = XGetKeyboardMapping(d, coma, 1, &por);
        // A copy, because the array belongs to Xlib and is freed next, and the symbols are needed
        // at the end to restore the key. There are as many as the map has columns for each key
        // code.
        std::vector<KeySym> guardado(antes, antes + por);
        XFree(antes);
        std::vector<KeySym> vacio(por, NoSymbol);
        // Clears each column of the key, so the comma is gone from it with any modifier. The map
        // belongs to the server, so the change reaches the window and the target too.
        XChangeKeyboardMapping(d, coma, por, vacio.data(), 1);
        XSync(d, False);
        QCOMPARE(XKeysymToKeycode(d, XK_comma), KeyCode(0));
        {
            // In a block of its own so that the window and the target are gone before the map is
            // put back.
            TBanco b;
            TDestinoX x(b.E.Dir.filePath("recibido.txt"));
            b.Trama("ST,GS,+  12.450kg");
            Tecla();
            QVERIFY2(EsperarQue([&] { return x.Texto() == QStringLiteral("12,450\n"); }),
                     qPrintable(x.Texto()));
        }
        XChangeKeyboardMapping(d, coma, por, guardado.data(), 1);
        XCloseDisplay(d);
    }

    void otroProgramaTieneLaTecla() {
        Display* otro = XOpenDisplay(nullptr);
        QVERIFY(otro);
        const KeyCode f9 = XKeysymToKeycode(otro, XK_F9);
        // X lets only one client grab a given key and modifiers on a window, so the window's own
        // request for F9 fails while this one stands.
        XGrabKey(otro, f9, 0, DefaultRootWindow(otro), False, GrabModeAsync, GrabModeAsync);
        // Makes sure the server holds the grab before the window is created and asks for the same
        // key.
        XSync(otro, False);
        TBanco b;
        const QString aviso = QString::fromUtf8(
            "Otro programa ya usa la tecla F9 como atajo global: elige otra tecla.");
        QCOMPARE(b.F->FPaginaIntegracion->lblEstadoTeclado->text(), aviso);
        QCOMPARE(LineasCon(*b.F, QStringLiteral("[TECLADO] ") + aviso), 1);
        // Another key works.
        b.F->FPaginaIntegracion->cbTecladoTecla->setCurrentText("F8");
        // Saving applies the new key to the running window, which replaces the warning with a
        // status that names F8.
        b.F->btnGuardarAjustesClick();
        QVERIFY(b.F->FPaginaIntegracion->lblEstadoTeclado->text().contains("F8"));
        TDestinoX x(b.E.Dir.filePath("recibido.txt"));
        b.Trama("ST,GS,+  12.450kg");
        Tecla("F8");
        QVERIFY(EsperarQue([&] { return x.Texto() == QStringLiteral("12,450\n"); }));
        // Closing the connection also releases the grab on F9, which the later cases need.
        XCloseDisplay(otro);
    }

    // A file edited by hand: values out of range or unknown keep to what can be done.
    void ajustesEscritosAMano() {
        // Each value fails in its own way. F13 and Escape are not offered and give the defaults,
        // F9 and Enter; 99999 is brought down to the maximum; the unknown "otra" is skipped while
        // the rest of its list counts. The empty trigger list is respected as no trigger, not
        // turned into the default hot key.
        TBanco b("TecladoTecla=F13\r\nTecladoPausaMs=99999\r\nTecladoDisparo=\r\n"
                 "TecladoDespues=Escape\r\nTecladoFormato=coma,unidad,otra\r\n");
        const TAjustesTeclado& t = b.F->FIntegracion->Ajustes().Teclado;
        QCOMPARE(t.Tecla, QStringLiteral("F9"));
        QCOMPARE(t.PausaMs, TAjustesTeclado::PausaMaxima);
        QCOMPARE(t.Disparo, 0);
        QVERIFY(t.Despues == TTeclaExtra::Enter);
        QVERIFY(t.Separador == TSeparadorTeclado::Coma && t.ConUnidad);
        QCOMPARE(b.F->FPaginaIntegracion->lblEstadoTeclado->text(),
                 QString::fromUtf8("Activo, pero sin nada que lo dispare."));
    }

    void ajustesDeLaPaginaIdaYVuelta() {
        TBanco b;
        TPaginaIntegracion& p = *b.F->FPaginaIntegracion;
        QCOMPARE(p.gbTeclado->title(), QString::fromUtf8("Teclear el peso en otra aplicación"));
        // Defaults once switched on: the hot key alone, F9, regional separator, Enter.
        QVERIFY(p.chkTeclado->isChecked());
        QVERIFY(p.chkTecladoTecla->isChecked());
        QVERIFY(!p.chkTecladoCaptura->isChecked() && !p.chkTecladoImpresion->isChecked());
        QCOMPARE(p.cbTecladoTecla->currentText(), QStringLiteral("F9"));
        QCOMPARE(p.cbTecladoDespues->currentText(), QStringLiteral("Enter"));
        p.chkTecladoCaptura->setChecked(true);
        p.chkTecladoImpresion->setChecked(true);
        p.cbTecladoTecla->setCurrentText("F11");
        p.cbTecladoSeparador->setCurrentIndex(1);
        p.chkTecladoUnidad->setChecked(true);
        p.cbTecladoAntes->setCurrentText("Tab");
        p.cbTecladoDespues->setCurrentText("Nada");
        p.edtTecladoPausa->setText("25");
        b.F->btnGuardarAjustesClick();
        const QByteArray ini = b.E.LeerIni();
        // The triggers are joined in a fixed order in one key, and the separator and the unit
        // share another: index 1 of the separator box is written as "punto".
        QCOMPARE(ValorIni(ini, "TecladoDisparo"), QStringLiteral("Tecla,Captura,Impresion"));
        QCOMPARE(ValorIni(ini, "TecladoTecla"), QStringLiteral("F11"));
        QCOMPARE(ValorIni(ini, "TecladoFormato"), QStringLiteral("punto,unidad"));
        QCOMPARE(ValorIni(ini, "TecladoAntes"), QStringLiteral("Tab"));
        QCOMPARE(ValorIni(ini, "TecladoDespues"), QStringLiteral("Nada"));
        QCOMPARE(ValorIni(ini, "TecladoPausaMs"), QStringLiteral("25"));
        // The first window is destroyed before the second is created, so the second can only have
        // these values from the settings file, and finds the port and the hot key free.
        b.F.reset();
        auto g = b.E.Crear();
        TPaginaIntegracion& q = *g->FPaginaIntegracion;
        QVERIFY(q.chkTecladoCaptura->isChecked() && q.chkTecladoImpresion->isChecked());
        QCOMPARE(q.cbTecladoTecla->currentText(), QStringLiteral("F11"));
        QCOMPARE(q.cbTecladoSeparador->currentIndex(), 1);
        QVERIFY(q.chkTecladoUnidad->isChecked());
        QCOMPARE(q.cbTecladoAntes->currentText(), QStringLiteral("Tab"));
        QCOMPARE(q.cbTecladoDespues->currentText(), QStringLiteral("Nada"));
        QCOMPARE(q.edtTecladoPausa->text(), QStringLiteral("25"));
        // Comparing the whole structure, and not just the controls, also covers what the
        // integration really works with. Any field not set here has to come back with its default.
        TAjustesTeclado esperado;
        esperado.Activo = true;
        esperado.Disparo = TAjustesTeclado::DisparoTecla | TAjustesTeclado::DisparoCaptura |
                           TAjustesTeclado::DisparoImpresion;
        esperado.Tecla = QStringLiteral("F11");
        esperado.Separador = TSeparadorTeclado::Punto;
        esperado.ConUnidad = true;
        esperado.Antes = TTeclaExtra::Tab;
        esperado.Despues = TTeclaExtra::Nada;
        esperado.PausaMs = 25;
        QVERIFY(g->FIntegracion->Ajustes().Teclado == esperado);
    }
};

PESALINK_APP_TEST_MAIN(TstTeclado)
#include "tst_teclado.moc"
