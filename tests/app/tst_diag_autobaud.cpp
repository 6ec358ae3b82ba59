// The baud-rate scan: the twelve combinations, the wake-up requests, what it
// leaves on screen and on the line.
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include "DiagTest.h"
#include "uSerialComm.h"

namespace {

QString T(const char* s) {
    return QString::fromUtf8(s);
}

QStringList Cabecera() {
    return {QString(52, u'='), T("INICIANDO ESCANEO AUTOMÁTICO DE VELOCIDADES (AUTO-BAUD)"),
            QString(52, u'=')};
}

QString Probando(int baudios, int bits, int paridad) {
    return T("Probando: %1 baudios, %2 bits, Paridad=%3...").arg(baudios).arg(bits).arg(paridad);
}

QString Detectado(int baudios, int bits, int paridad) {
    return T("¡¡DATOS DETECTADOS A %1 BAUDIOS (Bits: %2, Paridad: %3)!!")
        .arg(baudios)
        .arg(bits)
        .arg(paridad);
}

const QString kAplicada = T("¡Configuración correcta detectada y aplicada en pantalla!");

const QStringList kFinal = {
    QString(52, u'-'),
    T("[-] No se recibieron bytes en ninguna velocidad probada."),
    T("REVISIÓN CRÍTICA:"),
    T("1. Comprueba si la báscula requiere pulsar la tecla PRINT / ENVIAR en su teclado."),
    T("2. Comprueba si el cable requiere adaptador cruzado (Null-Modem TX/RX)."),
    T("3. Comprueba en el menú del visor de la báscula que la salida RS232 esté habilitada."),
};

struct TBanco {
    TPty Pty;
    TEntorno E;
    std::shared_ptr<TOsEspia> Os = std::make_shared<TOsEspia>();
    std::unique_ptr<TfrmMainBascula> F;

    // The port selector holds one entry: the pty (or Puerto) followed by Etiqueta.
    explicit TBanco(const QString& Puerto = {}, const QString& Etiqueta = {}) {
        E.Puertos = {((Puerto.isEmpty() ? Pty.SlavePath() : Puerto) + Etiqueta).toStdU16String()};
        TfrmOpciones o = E.Opciones();
        const auto os = Os;
        o.CrearPuerto = [os] { return std::make_unique<TSerialPort>(os); };
        F = std::make_unique<TfrmMainBascula>(o);
    }
};

} // namespace

class TstDiagAutoBaud : public QObject {
    Q_OBJECT

  private slots:
    // What the other tests rely on: the master of a pty sees the speed set on its slave.
    void el_extremo_ve_la_velocidad() {
        if (!VelocidadVisible())
            QSKIP("the far end of this line never sees the speed the window sets");
        TBanco b;
        b.F->cbBaudRate->setCurrentText(QStringLiteral("4800"));
        Conectar(*b.F);
        QCOMPARE(VelocidadVista(b.Pty), 4800);
    }

    // A scale on 4800 baud answers whatever it is sent: found at combination 3.
    void encontrada_a_4800() {
        if (!VelocidadVisible())
            QSKIP("the far end of this line never sees the speed the window sets");
        TBanco b;
        auto bascula = TBasculaPty::APeticion(
            b.Pty, [&pty = b.Pty](const QByteArray&) { return VelocidadVista(pty) == 4800; });
        b.F->cbDataBits->setCurrentIndex(0);
        b.F->cbParidad->setCurrentIndex(1);
        QTest::mouseClick(b.F->btnAutoBaud, Qt::LeftButton);

        QCOMPARE(Lineas(b.F->memDiagnostico),
                 (Cabecera() + QStringList{Probando(9600, 8, 0), Probando(9600, 7, 2),
                                           Probando(4800, 8, 0), Detectado(4800, 8, 0)}));
        QCOMPARE(b.F->cbBaudRate->currentText(), QStringLiteral("4800"));
        QCOMPARE(b.F->cbDataBits->currentText(), QStringLiteral("8 bits"));
        QCOMPARE(b.F->cbParidad->currentText(), QStringLiteral("Ninguna (None)"));
        QCOMPARE(b.E.Dialogos->Textos("Mensaje"), QStringList{kAplicada});
        QVERIFY(b.F->FSerial->Connected());
        QCOMPARE(VelocidadVista(b.Pty), 4800);
        // The scan drives the port itself: no settings saved, no polling.
        QVERIFY(b.E.LeerIni().isEmpty());
        QVERIFY(!b.F->tmrPolling->isActive());
    }

    // 4800 baud, 7 bits, even parity, asked with "P\r\n": combination 4, after the
    // first wake-up request. Started while connected, it first disconnects.
    void encontrada_a_4800_7E1_tras_despertar() {
        TBanco b;
        auto bascula = TBasculaPty::APeticion(b.Pty, [os = b.Os](const QByteArray&) {
            const TCommState st = os->Estado();
            return st.BaudRate == 4800 && st.ByteSize == 7 && st.Parity == 2;
        });
        b.F->cbStopBits->setCurrentIndex(2);
        Conectar(*b.F);
        QCOMPARE(b.Os->Estado().StopBits, 2);
        b.F->memTerminal->clear();
        b.F->btnAutoBaudClick();

        QCOMPARE(Lineas(b.F->memDiagnostico),
                 (Cabecera() + QStringList{Probando(9600, 8, 0), Probando(9600, 7, 2),
                                           Probando(4800, 8, 0), Probando(4800, 7, 2),
                                           Detectado(4800, 7, 2)}));
        QCOMPARE(bascula->Recibido(), QByteArray("P\r\n\r").repeated(3) + "P\r\n");
        QCOMPARE(b.F->cbBaudRate->currentText(), QStringLiteral("4800"));
        QCOMPARE(b.F->cbDataBits->currentText(), QStringLiteral("7 bits"));
        QCOMPARE(b.F->cbParidad->currentText(), QStringLiteral("Par (Even)"));
        // One stop bit on the line; the stop-bits selector is not the scan's.
        QCOMPARE(b.Os->Estado().StopBits, 0);
        QCOMPARE(b.F->cbStopBits->currentIndex(), 2);
        const QStringList terminal = Lineas(b.F->memTerminal);
        QVERIFY2(terminal.value(0).endsWith(T("] Desconectado de ") + b.Pty.SlavePath() + u'.'),
                 qPrintable(terminal.value(0)));
        QVERIFY(terminal.value(1).endsWith(T("] Conectado a ") + b.Pty.SlavePath() +
                                           T(" a 9600 baudios.")));
        QVERIFY(b.F->FSerial->Connected());
    }

    // A tagged entry is scanned under its bare name; a streaming scale is found at
    // the first combination before any request is sent.
    void entrada_bluetooth_y_bascula_continua() {
        TBanco b({}, QStringLiteral(" [Bluetooth SPP]"));
        auto bascula = TBasculaPty::Continua(b.Pty);
        TfrmMainBascula* f = b.F.get();
        f->btnAutoBaudClick();
        QCOMPARE(Lineas(f->memDiagnostico),
                 (Cabecera() + QStringList{Probando(9600, 8, 0), Detectado(9600, 8, 0)}));
        QCOMPARE(QString::fromStdU16String(f->FSerial->PortName()), b.Pty.SlavePath());
        QVERIFY(f->FSerial->Connected());
        QCOMPARE(bascula->Recibido(), QByteArray());
    }

    // A port that never opens: one error report per combination, then the final lines.
    void puerto_que_no_abre() {
        TBanco b(PuertoInexistente());
        b.F->btnAutoBaudClick();
        const QString aviso = AvisoNoAbre(PuertoInexistente());
        QStringList esperado = Cabecera();
        for (int baudios : {9600, 4800, 2400, 19200, 1200, 115200})
            esperado << Probando(baudios, 8, 0) << T("[ERROR] ") + aviso << Probando(baudios, 7, 2)
                     << T("[ERROR] ") + aviso;
        QCOMPARE(Lineas(b.F->memDiagnostico), esperado + kFinal);
        QCOMPARE(b.E.Dialogos->Textos("Mensaje"), QStringList(12, aviso));
        QVERIFY(!b.F->FSerial->Connected());
    }

    // Silence everywhere: both wake-up requests at every combination, the final
    // lines, no message, the port closed.
    void nada_responde() {
        TBanco b;
        auto bascula = TBasculaPty::APeticion(b.Pty, {});
        // Each combination opens and closes the port; the Bluetooth listing must
        // stay out of reach through all of those status changes.
        QList<bool> bluetooth;
        const auto original = b.F->FSerial->OnStatusChange;
        b.F->FSerial->OnStatusChange = [&](TSerialPort* s, bool c, const String& m) {
            original(s, c, m);
            bluetooth << b.F->btnEscanearBluetooth->isEnabled();
        };
        b.F->btnAutoBaudClick();
        QCOMPARE(bluetooth, QList<bool>(24, false));
        QVERIFY(b.F->btnEscanearBluetooth->isEnabled());
        const QStringList l = Lineas(b.F->memDiagnostico);
        QCOMPARE(l.mid(l.size() - kFinal.size()), kFinal);
        QCOMPARE(l.count(Probando(115200, 7, 2)), 1);
        QVERIFY(b.E.Dialogos->Textos("Mensaje").isEmpty());
        QVERIFY(!b.F->FSerial->Connected());
        QCOMPARE(bascula->Recibido(), QByteArray("P\r\n\r").repeated(12));
        QCOMPARE(b.Os->Estado().BaudRate, 115200);
    }
};

PESALINK_APP_TEST_MAIN(TstDiagAutoBaud)
#include "tst_diag_autobaud.moc"
