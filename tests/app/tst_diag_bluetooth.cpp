// The Bluetooth scan: the listing in the terminal, recognising the adapter, the
// refreshed port list and the operator's message.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "Controles.h"
#include "DiagTest.h"

namespace {

// The literals carry accents and "¡" as UTF-8, so they are decoded explicitly.
QString T(const char* s) {
    return QString::fromUtf8(s);
}

const QString kTitulo = T("=== Dispositivos Bluetooth Emparejados en Windows ===");

QString Detectado(const QString& linea) {
    return T("¡Dispositivo detectado!: ") + linea +
           T("\r\nRevisa los puertos marcados con [Bluetooth SPP] en el selector para conectar.");
}

// n counts devices, not listed lines: a note or warning in the listing does not add to it.
QString SinAdaptador(int n) {
    return T("Dispositivos Bluetooth encontrados: %1\r\nDetalles añadidos a la pestaña "
             "Terminal.\r\n\r\nNota: Para que el adaptador DSD TECH SH-B35 cree un puerto COM, "
             "debe estar previamente emparejado en la Configuración de Bluetooth de Windows (PIN "
             "habitual: 9046).")
        .arg(n);
}

// The lambda keeps its own copy of the list, so the caller's may go away. E must outlive the
// window, which callers ensure by declaring it first.
std::unique_ptr<TfrmMainBascula> Ventana(TEntorno& E, const QStringList& emparejados) {
    TfrmOpciones o = E.Opciones();
    o.ListarBluetooth = [emparejados](std::vector<String>& l) {
        l.clear();
        for (const QString& s : emparejados)
            l.push_back(s.toStdU16String());
    };
    return std::make_unique<TfrmMainBascula>(o);
}

// A private bus standing for the system bus, with python-dbusmock's BlueZ on it.
class TBluezFalso {
  public:
    ~TBluezFalso() {
        // The mock is a client of the bus, so it is stopped first. A process that was not started
        // has nothing to end and does not hold up the destructor.
        for (QProcess* p : {&FMock, &FBus}) {
            p->terminate();
            p->waitForFinished(3000);
        }
        if (FDireccionAnterior.isNull())
            qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        else
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", FDireccionAnterior.toUtf8());
    }

    // Empty when it could not start; then the reason.
    QString Arrancar() {
        // Importing the module is the probe. execute() also returns a nonzero value when python3
        // itself cannot be started, so both cases give the same reason.
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"), QStringLiteral("import dbusmock")}) != 0)
            return QStringLiteral("python3-dbusmock is not installed");
        // A null string records that the variable was not set; the destructor then removes it
        // instead of writing it back.
        FDireccionAnterior = qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS")
                                 ? qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS")
                                 : QString();
        // The daemon listens on a socket inside the temporary folder and prints its address on
        // standard output. Without --nofork it would detach, and terminate() would no longer reach
        // it.
        FBus.start(QStringLiteral("/usr/bin/dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile"),
                    QStringLiteral("--address=unix:path=") + FDir.filePath(QStringLiteral("bus")),
                    QStringLiteral("--print-address=1")});
        if (!FBus.waitForReadyRead(10000))
            return QStringLiteral("dbus-daemon did not start");
        // Set before the mock starts, because child processes inherit the environment: this is
        // what makes "--system" in the mock and in dbus-send mean the private bus. trimmed() drops
        // the line end after the address.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", FBus.readLine().trimmed());
        FMock.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                     QStringLiteral("--template"), QStringLiteral("bluez5")});
        // A started process is not yet a service on the bus, so it is pinged until org.bluez
        // answers or the wait runs out.
        if (!EsperarQue(
                [this] {
                    return Enviar({QStringLiteral("/org/bluez"),
                                   QStringLiteral("org.freedesktop.DBus.Peer.Ping")});
                },
                20000))
            return QStringLiteral("the BlueZ mock did not appear on the bus");
        return {};
    }

    // Arguments use the "type:value" form of dbus-send, such as "string:hci0".
    bool Llamar(const QString& Metodo, const QStringList& Argumentos) {
        return Enviar(QStringList{QStringLiteral("/"), QStringLiteral("org.bluez.Mock.") + Metodo} +
                      Argumentos);
    }

  private:
    // With --print-reply, dbus-send waits for the answer, so its exit code tells whether the call
    // succeeded. Without it, the message would be sent and an error would go unseen.
    static bool Enviar(const QStringList& Resto) {
        return QProcess::execute(QStringLiteral("/usr/bin/dbus-send"),
                                 QStringList{QStringLiteral("--system"),
                                             QStringLiteral("--print-reply"),
                                             QStringLiteral("--dest=org.bluez")} +
                                     Resto) == 0;
    }

    // Declared first and so destroyed last: the folder holds the bus socket and must outlast both
    // processes.
    QTemporaryDir FDir;
    QProcess FBus;
    QProcess FMock;
    QString FDireccionAnterior;
};

} // namespace

class TstDiagBluetooth : public QObject {
    Q_OBJECT

  private slots:
    void reconocimiento_data() {
        QTest::addColumn<QStringList>("emparejados");
        QTest::addColumn<QString>("mensaje");
        const QString shb35 = T("DSD TECH SH-B35 (00:11:22:33:44:55)");
        const QString auriculares = T("Auriculares (AA:BB:CC:DD:EE:FF)");
        // The adapter comes second here, so a search that stopped at the first entry would miss
        // it.
        QTest::newRow("the adapter") << QStringList{auriculares, shb35} << Detectado(shb35);
        // Matching ignores case and does not need the maker's name; "adsdf" below shows that a
        // match may also lie inside a word.
        QTest::newRow("model name alone") << QStringList{T("sh-b35 (01:02:03:04:05:06)")}
                                          << Detectado(T("sh-b35 (01:02:03:04:05:06)"));
        QTest::newRow("mixed-case Bascula") << QStringList{T("Bascula Nave 2 (10:20:30:40:50:60)")}
                                            << Detectado(T("Bascula Nave 2 (10:20:30:40:50:60)"));
        QTest::newRow("dsd inside a word") << QStringList{T("adsdf (00:00:00:00:00:01)")}
                                           << Detectado(T("adsdf (00:00:00:00:00:01)"));
        QTest::newRow("accented Báscula is not BASCULA")
            << QStringList{T("Báscula (10:20:30:40:50:60)"), auriculares} << SinAdaptador(2);
        // Both the SH-B35 and "BASCULA 2" match, and the last match is the one reported.
        QTest::newRow("the later of two matches")
            << QStringList{shb35, auriculares, T("BASCULA 2 (11:11:11:11:11:11)")}
            << Detectado(T("BASCULA 2 (11:11:11:11:11:11)"));
        // The listing's notes are no device: not counted, not searched.
        QTest::newRow("nothing paired")
            << QStringList{T("(No se detectaron dispositivos Bluetooth emparejados)")}
            << SinAdaptador(0);
        QTest::newRow("Bluetooth off")
            << QStringList{T("Aviso: Bluetooth no disponible o desactivado en este equipo "
                             "(org.bluez no responde)")}
            << SinAdaptador(0);
        // Two lines are listed but one is a warning, so the message says 1.
        QTest::newRow("a device, then the warning")
            << QStringList{auriculares, T("Aviso: Bluetooth no disponible o desactivado en este "
                                          "equipo (fallo al leer el segundo)")}
            << SinAdaptador(1);
        QTest::newRow("a warning that names the adapter is no device")
            << QStringList{T("Aviso: Bluetooth no disponible o desactivado en este equipo "
                             "(DSD TECH SH-B35 no responde)")}
            << SinAdaptador(0);
    }
    void reconocimiento() {
        QFETCH(QStringList, emparejados);
        QFETCH(QString, mensaje);
        TEntorno E;
        auto f = Ventana(E, emparejados);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // Removes what the window wrote while it was built, so the terminal can be compared with
        // the scan's block alone.
        f->memTerminal->clear();
        QTest::mouseClick(f->btnEscanearBluetooth, Qt::LeftButton);

        QStringList bloque{kTitulo};
        // Notes and warnings are printed with the same "  - " prefix as devices; they are left out
        // of the count and the search, not of the listing.
        for (const QString& s : emparejados)
            bloque << T("  - ") + s;
        QCOMPARE(Lineas(f->memTerminal), bloque);
        QCOMPARE(E.Dialogos->Textos("Mensaje"), QStringList{mensaje});
        // The terminal stays where it was; the scan does not connect.
        QCOMPARE(f->pgcDiagnostico->ActivePage(), f->tsDiagnostico);
        QVERIFY(!f->FSerial->Connected());
    }

    // The port list is read again, so a port created by a new pairing shows up;
    // a second scan adds its own block under the first.
    void puertos_releidos_y_bloques_acumulados() {
        TEntorno E;
        int lecturas = 0;
        TfrmOpciones o = E.Opciones();
        o.ListarBluetooth = [](std::vector<String>& l) {
            l = {u"DSD TECH SH-B35 (00:11:22:33:44:55)"};
        };
        // The first reading happens while the window is built and sees COM1 alone. Each scan then
        // reads again, which gives the 3 readings checked at the end.
        o.ListarPuertos = [&lecturas](std::vector<String>& l) {
            ++lecturas;
            l = {u"COM1"};
            if (lecturas > 1)
                l.push_back(u"COM7 [Bluetooth SPP]");
        };
        auto f = std::make_unique<TfrmMainBascula>(o);
        f->memTerminal->clear();
        f->btnEscanearBluetoothClick();
        // Two entries, not three: the new list replaces the old one instead of being added to it.
        QCOMPARE(f->cbPuertos->count(), 2);
        QCOMPARE(f->cbPuertos->itemText(1), QStringLiteral("COM7 [Bluetooth SPP]"));
        QCOMPARE(f->cbPuertos->currentText(), QStringLiteral("COM1")); // the configured port
        f->btnEscanearBluetoothClick();
        const QStringList bloque{kTitulo, T("  - DSD TECH SH-B35 (00:11:22:33:44:55)")};
        QCOMPARE(Lineas(f->memTerminal), bloque + bloque);
        QCOMPARE(lecturas, 3);
    }

    // The whole way down: the window's scan over the real listing, on a BlueZ stand-in.
    void bluez_de_verdad() {
        // Declared before the window, so the private bus is still there while the window is
        // destroyed.
        TBluezFalso bluez;
        const QString fallo = bluez.Arrancar();
        if (!fallo.isEmpty())
            QSKIP(qPrintable(fallo));
        QVERIFY(bluez.Llamar(QStringLiteral("AddAdapter"),
                             {QStringLiteral("string:hci0"), QStringLiteral("string:pesalink")}));
        const std::pair<const char*, const char*> emparejados[] = {
            {"00:0E:0E:12:34:56", "DSD TECH SH-B35"}, {"00:0E:0E:00:00:07", "Teléfono"}};
        // The adapter hci0 has to exist first, as each device is added under it. Adding a device
        // and pairing it are separate calls.
        for (const auto& [direccion, nombre] : emparejados) {
            const QString d = QStringLiteral("string:") + T(direccion);
            QVERIFY(
                bluez.Llamar(QStringLiteral("AddDevice"), {QStringLiteral("string:hci0"), d,
                                                           QStringLiteral("string:") + T(nombre)}));
            QVERIFY(bluez.Llamar(QStringLiteral("PairDevice"),
                                 {QStringLiteral("string:hci0"), d, QStringLiteral("int32:0")}));
        }
        TEntorno E;
        TfrmOpciones o = E.Opciones();
        o.ListarBluetooth = nullptr; // the platform's listing
        auto f = std::make_unique<TfrmMainBascula>(o);
        f->memTerminal->clear();
        f->btnEscanearBluetoothClick();
        // The phone was added second but is listed first, which fits the order of the addresses:
        // ...00:00:07 comes before ...12:34:56.
        QCOMPARE(Lineas(f->memTerminal),
                 (QStringList{kTitulo, T("  - Teléfono (00:0E:0E:00:00:07)"),
                              T("  - DSD TECH SH-B35 (00:0E:0E:12:34:56)")}));
        // Both addresses begin with 00:0E:0E, so it is the name that singles out the adapter.
        QCOMPARE(E.Dialogos->Textos("Mensaje"),
                 QStringList{Detectado(T("DSD TECH SH-B35 (00:0E:0E:12:34:56)"))});
    }
};

PESALINK_APP_TEST_MAIN(TstDiagBluetooth)
#include "tst_diag_bluetooth.moc"
