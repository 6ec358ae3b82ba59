// What a reading becomes as keystrokes, whether it may be typed, and the settings'
// words, without any system behind: the rules alone.
#include <QTest>

#include "AjustesTeclado.h"
#include "Teclado.h"
#include "TextoTeclado.h"

// Checks the pure functions that turn a reading into typed text, decide whether it may be typed,
// and convert settings to and from words. Qt Test runs a slot once per row of the slot with the
// same name plus _data, so the weight, unit and refusal rules are tables; the settings' words are
// checked in one plain slot. Except on Windows, a last test drives a TTeclado object through a
// simulated Wayland session, changing an environment variable of the process while it does so.
class TstTextoTeclado : public QObject {
    Q_OBJECT
  private slots:
    void peso_data() {
        QTest::addColumn<double>("neto");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<QString>("texto");
        QTest::newRow("three decimals") << 12.45 << 3 << "12,450";
        QTest::newRow("rounded half up") << 12.4456 << 3 << "12,446";
        QTest::newRow("negative") << -0.5 << 2 << "-0,50";
        // The sign is decided after rounding: -0.0004 to three decimals is zero, so no minus may
        // remain, while -0.5 to two decimals keeps its own.
        QTest::newRow("rounds to zero: no sign") << -0.0004 << 3 << "0,000";
        QTest::newRow("negative zero") << -0.0 << 1 << "0,0";
        QTest::newRow("no decimals: no separator") << 1234.6 << 0 << "1235";
        // Thousands are not grouped: 123456.789 to one decimal gives 123456,8, with the decimal
        // separator as the only punctuation.
        QTest::newRow("large") << 123456.789 << 1 << "123456,8";
        // NaN still gives a well-formed zero with the decimals asked for, never letters.
        QTest::newRow("not a number") << std::nan("") << 2 << "0,00";
    }
    void peso() {
        QFETCH(double, neto);
        QFETCH(int, decimales);
        QFETCH(QString, texto);
        // The separator is passed in, so the result does not depend on the locale of the machine
        // running the test.
        QCOMPARE(PesoTecleado(neto, decimales, u','), texto);
    }

    void soloUnidadesConocidas_data() {
        QTest::addColumn<QString>("unidad");
        QTest::addColumn<QString>("tecleada");
        for (const char* u : {"kg", "g", "lb", "oz", "t", "ct"})
            QTest::newRow(u) << QString::fromLatin1(u) << QString::fromLatin1(u);
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("a command") << "rm -rf"
                                   << "";
        QTest::newRow("escape") << "\x1b[A"
                                << "";
        QTest::newRow("other case") << "KG"
                                    << "";
    }
    // Checks the unit filter alone and then inside the full text. A refused unit takes its leading
    // space with it, but the weight is still typed: "kg" gives "1.000 kg", "KG" gives just
    // "1.000".
    void soloUnidadesConocidas() {
        QFETCH(QString, unidad);
        QFETCH(QString, tecleada);
        QCOMPARE(UnidadTecleable(unidad), tecleada);
        TLectura l;
        l.HayPeso = l.Estable = true;
        l.Neto = 1;
        l.Unidad = unidad;
        TAjustesTeclado a;
        a.ConUnidad = true;
        // With no extra key afterwards, the text compared ends at the weight or the unit.
        a.Despues = TTeclaExtra::Nada;
        QCOMPARE(TeclasDeLectura(l, a, u'.'), tecleada.isEmpty()
                                                  ? QStringLiteral("1.000")
                                                  : QStringLiteral("1.000 ") + tecleada);
    }

    void motivo_data() {
        QTest::addColumn<bool>("hayPeso");
        QTest::addColumn<bool>("estable");
        QTest::addColumn<int>("estado");
        QTest::addColumn<int>("enlace");
        QTest::addColumn<QString>("motivo");
        // State and link travel as int so that a row can hold a number outside the named values,
        // such as 99; motivo() casts them back.
        const int normal = int(TEstadoLectura::Normal), con = int(TEnlace::Conectado);
        QTest::newRow("stable weight") << true << true << normal << con << "";
        QTest::newRow("moving") << true << false << normal << con << "el peso no está estable.";
        QTest::newRow("nothing yet")
            << false << false << normal << con << "aún no se ha recibido ningún peso.";
        // Both weight flags are true here, so only the state can cause the refusal; the link rows
        // below isolate the link in the same way.
        QTest::newRow("overload") << true << true << int(TEstadoLectura::Sobrecarga) << con
                                  << "la báscula indica sobrecarga.";
        QTest::newRow("not a weight") << true << true << int(TEstadoLectura::NoEsPeso) << con
                                      << "la báscula no muestra un peso.";
        // A state added after this was written is no weight either.
        QTest::newRow("a later state")
            << true << true << 99 << con << "la báscula no muestra un peso.";
        QTest::newRow("lost link") << true << true << normal << int(TEnlace::Perdida)
                                   << "se perdió la conexión con la báscula.";
        QTest::newRow("silent line")
            << true << true << normal << int(TEnlace::SinDatos) << "la báscula no envía datos.";
    }
    void motivo() {
        QFETCH(bool, hayPeso);
        QFETCH(bool, estable);
        QFETCH(int, estado);
        QFETCH(int, enlace);
        QFETCH(QString, motivo);
        TLectura l;
        l.HayPeso = hayPeso;
        l.Estable = estable;
        l.Estado = static_cast<TEstadoLectura>(estado);
        l.Enlace = static_cast<TEnlace>(enlace);
        // An empty reason means the reading may be typed.
        QCOMPARE(MotivoSinTeclear(l), motivo);
    }

    void palabrasDeLosAjustes() {
        // Names match whatever their case and the spaces around them; the next check shows that an
        // unknown word is skipped without losing the known ones.
        QCOMPARE(LeerDisparo("Tecla, captura ,IMPRESION"), TAjustesTeclado::DisparoTecla |
                                                               TAjustesTeclado::DisparoCaptura |
                                                               TAjustesTeclado::DisparoImpresion);
        QCOMPARE(LeerDisparo("Captura,otra"), TAjustesTeclado::DisparoCaptura);
        QCOMPARE(LeerDisparo(""), 0);
        // 0 to 7 covers each combination of three bits, including 0, so writing and reading back
        // must lose no trigger.
        for (int d = 0; d < 8; ++d)
            QCOMPARE(LeerDisparo(TextoDisparo(d)), d);
        for (auto s :
             {TSeparadorTeclado::Regional, TSeparadorTeclado::Punto, TSeparadorTeclado::Coma})
            for (bool u : {false, true}) {
                TSeparadorTeclado leido = TSeparadorTeclado::Regional;
                // Starts as the opposite of the expected value, so the comparison passes only if
                // LeerFormato really writes it.
                bool unidad = !u;
                LeerFormato(TextoFormato(s, u), leido, unidad);
                QCOMPARE(leido, s);
                QCOMPARE(unidad, u);
            }
        TTeclaExtra t = TTeclaExtra::Enter;
        LeerTeclaExtra("tab", t);
        QCOMPARE(t, TTeclaExtra::Tab);
        LeerTeclaExtra("Escape", t); // not offered: kept
        QCOMPARE(t, TTeclaExtra::Tab);
        // Unlike an unknown word, an empty one is a choice: it replaces Tab with no key.
        LeerTeclaExtra("", t);
        QCOMPARE(t, TTeclaExtra::Nada);
        QCOMPARE(NombreTecla(" f9 "), QStringLiteral("F9"));
        QCOMPARE(NombreTecla("F12"), QStringLiteral("F12"));
        // F0 and F13 lie just outside the range; a leading zero, a modifier or a plain letter is
        // refused too, and refusal is an empty name.
        for (const char* no : {"F0", "F13", "F09", "Ctrl+F9", "A", ""})
            QCOMPARE(NombreTecla(no), QString());
    }

#ifndef _WIN32
    // Under Wayland nothing can be typed into other programs: the page says so, a
    // capture says why it was not typed, and nothing else changes.
    void conWaylandSeDiceQueHaceFaltaX11() {
        qputenv("WAYLAND_DISPLAY", "wayland-0");
        // Declared before the TTeclado whose callback holds a reference to it, so it outlives that
        // object.
        QStringList lineas;
        TTeclado::TVentana v;
        v.Linea = [&](const QString& l) { lineas << l; };
        TTeclado t(v);
        TAjustesTeclado a;
        a.Activo = true;
        a.Disparo = TAjustesTeclado::DisparoTecla | TAjustesTeclado::DisparoCaptura;
        t.Ajustar(a);
        // Removed before the first comparison, because a failing QCOMPARE returns from the slot at
        // once and would leave the variable set for whatever runs next.
        qunsetenv("WAYLAND_DISPLAY");
        const QString aviso = QString::fromUtf8("Teclear en otra aplicación necesita una sesión "
                                                "X11: con Wayland no es posible. Todo lo demás "
                                                "funciona igual.");
        QCOMPARE(t.Estado(), aviso);
        TLectura l;
        l.HayPeso = l.Estable = true;
        l.Neto = 2;
        l.Enlace = TEnlace::Conectado;
        t.Captura(l);
        // Comparing the whole list also proves that applying the settings logged nothing: the
        // capture's refusal is the only entry.
        QCOMPARE(lineas, QStringList{QStringLiteral("[TECLADO] No tecleado: ") + aviso});
        QVERIFY(!t.Tecleando());
    }
#endif
};

QTEST_GUILESS_MAIN(TstTextoTeclado)
#include "tst_texto_teclado.moc"
