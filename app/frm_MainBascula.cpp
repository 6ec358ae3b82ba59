// Creation, settings to and from the screen, keys, close and destruction.
#include "frm_MainBascula.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <random>

#include "AperturaDiferida.h"
#include "AvisoVisor.h"
#include "Bandeja.h"
#include "Controles.h"
#include "FormatoPeso.h"
#include "Integracion.h"
#include "JuezFamilia.h"
#include "TerminalDiferido.h"
#include "VigiaEnlace.h"
#include "uBasculaParser.h"
#include "uConfigBascula.h"
#include "uSerialComm.h"

namespace {

QString Q(const String& s) { return QString::fromStdU16String(s); }
String S(const QString& s) { return s.toStdU16String(); }

// Text up to the first space; text without one is taken whole.
QString NombrePuerto(const QString& texto) { return texto.section(u' ', 0, 0); }

int EnteroO(const QString& texto, int siNo) {
    long long v = 0;
    if (!TryStrToInt(S(texto), v) || v < INT32_MIN || v > INT32_MAX)
        return siNo;
    return static_cast<int>(v);
}

} // namespace

TfrmMainBascula::TfrmMainBascula(TfrmOpciones Opciones) : FOpciones(std::move(Opciones)) {
    if (!FOpciones.Dialogos)
        FOpciones.Dialogos = std::make_shared<TDialogosQt>();
    if (!FOpciones.ListarPuertos)
        FOpciones.ListarPuertos = &TSerialPort::GetAvailablePorts;
    if (!FOpciones.ListarBluetooth)
        FOpciones.ListarBluetooth = &TSerialPort::GetPairedBluetoothDevices;
    if (!FOpciones.CrearPuerto)
        FOpciones.CrearPuerto = [] { return std::make_unique<TSerialPort>(); };
    if (!FOpciones.SorteoSimulador) {
        auto gen = std::make_shared<std::mt19937>(std::random_device{}());
        FOpciones.SorteoSimulador = [gen] {
            return std::uniform_int_distribution<int>(-5, 5)(*gen);
        };
    }
    ConstruirVentana(*this);
    FormCreate();
}

TfrmMainBascula::~TfrmMainBascula() { FormDestroy(); }

void TfrmMainBascula::FormCreate() {
    // Key preview: F2..F5 reach FormKeyDown before the focused control.
    qApp->installEventFilter(this);
    FIniciando = true;
    struct TFin {
        bool& B;
        ~TFin() { B = false; }
    } fin{FIniciando};

    FConfig = FOpciones.ConfigFile.empty()
                  ? std::make_unique<TBasculaConfig>()
                  : std::make_unique<TBasculaConfig>(FOpciones.ConfigFile);
    FConfig->Load();

    FSerial = FOpciones.CrearPuerto();
    FSerial->OnStatusChange = [this](TSerialPort* s, bool c, const String& m) {
        SerialStatusChange(s, c, m);
    };
    FSerial->OnError = [this](TSerialPort* s, const String& m) { SerialError(s, m); };
    FSerial->OnRxString = [this](TSerialPort* s, const String& t) { SerialRxString(s, t); };

    FParser = std::make_unique<TBasculaParser>();
    FParser->OnPeso = [this](TBasculaParser* s, double n, double b, double t, bool e,
                             const String& u, const String& o) { ParserPeso(s, n, b, t, e, u, o); };
    FParser->OnEstado = [this](TBasculaParser* s, TEstadoPeso e, const String& o) {
        ParserEstado(s, e, o);
    };
    FParser->OnRawData = [this](TBasculaParser* s, const String& r, const String& h) {
        ParserRawData(s, r, h);
    };
    VincularVistaHex();
    FJuez = std::make_unique<TJuezFamilia>();

    FSimulacionPeso = 12.45;
    FSimulacionOscilacion = 0;

    CargarPuertos();
    CargarConfigEnPantalla();
    CrearIntegracion();
    pgcDiagnostico->SetActivePageIndex(0);
    ActualizarEstadoConexion(
        false, u"Desconectado. Selecciona el puerto COM del DSD TECH SH-B35 y pulsa Conectar.");
    EnlaceCambiado(FVigia->Estado());

    if (FConfig->AutoConnect()) {
        // A port that is not there now may be some other device's next time:
        // only the one the operator chose is opened by itself.
        if (!FPuertoGuardadoAusente.empty() && cbPuertos->count() > 0) {
            AgregarLinea(memTerminal,
                         QString::fromUtf8("[INFO] No se conectó al iniciar: el puerto guardado "
                                           "%1 no está presente.")
                             .arg(Q(FPuertoGuardadoAusente)));
            return;
        }
        // Start-up is not inside the event loop, so its top-level handler cannot
        // catch here; the error waits for the window to be shown, and starting goes on.
        try {
            btnConectarClick();
        } catch (const std::exception& e) {
            AgregarLinea(memTerminal, QStringLiteral("[ERROR] ") + QString::fromUtf8(e.what()));
            FCajaPendiente = QString::fromUtf8(e.what());
        }
    }
}

void TfrmMainBascula::CargarPuertos() {
    std::vector<String> lista;
    FOpciones.ListarPuertos(lista);
    cbPuertos->clear();
    for (const String& p : lista)
        cbPuertos->addItem(Q(p));
    FPuertoGuardadoAusente.clear();
    for (int i = 0; i < cbPuertos->count(); ++i) {
        if (SameTextAZ(S(NombrePuerto(cbPuertos->itemText(i))), FConfig->Port())) {
            cbPuertos->setCurrentIndex(i);
            return;
        }
    }
    cbPuertos->setCurrentIndex(cbPuertos->count() > 0 ? 0 : -1);
    FPuertoGuardadoAusente = FConfig->Port();
}

void TfrmMainBascula::CargarConfigEnPantalla() {
    const int baud = cbBaudRate->findText(QString::number(FConfig->BaudRate()));
    cbBaudRate->setCurrentIndex(baud >= 0 ? baud : 3);
    cbDataBits->setCurrentIndex(FConfig->DataBits() == 7 ? 0 : 1);
    // An index outside a selector's entries leaves it without selection.
    const auto indice = [](QComboBox* c, int i) {
        c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1);
    };
    indice(cbParidad, FConfig->Parity());
    indice(cbStopBits, FConfig->StopBits());
    indice(cbControlFlujo, FConfig->FlowControl());
    indice(cbProtocolo, FConfig->Protocolo());
    chkAutoConectar->setChecked(FConfig->AutoConnect());
    chkPolling->setChecked(FConfig->PollingEnabled());
    SetTextoPollingCmd(FConfig->PollingCommand());
    edtPollingInterval->setText(QString::number(FConfig->PollingIntervalMs()));
    chkSimulador->setChecked(FConfig->Simulacion()); // runs chkSimuladorClick on a change
    if (FConfig->Simulacion())
        tmrSimulador->start();
    else
        tmrSimulador->stop();
    FParser->SetProtocolo(static_cast<TProtocoloBascula>(FConfig->Protocolo()));
    FParser->SetDecimales(FConfig->Decimales());
    FParser->SetUnidad(FConfig->Unidad());
}

void TfrmMainBascula::GuardarConfigDesdePantalla() {
    FConfig->SetPort(FPuertoGuardadoAusente.empty() ? S(NombrePuerto(cbPuertos->currentText()))
                                                    : FPuertoGuardadoAusente);
    FConfig->SetBaudRate(EnteroO(cbBaudRate->currentText(), 9600));
    FConfig->SetDataBits(cbDataBits->currentIndex() == 0 ? 7 : 8);
    FConfig->SetParity(cbParidad->currentIndex());
    FConfig->SetStopBits(cbStopBits->currentIndex());
    FConfig->SetFlowControl(cbControlFlujo->currentIndex());
    FConfig->SetProtocolo(cbProtocolo->currentIndex());
    FConfig->SetAutoConnect(chkAutoConectar->isChecked());
    FConfig->SetPollingEnabled(chkPolling->isChecked());
    FConfig->SetPollingCommand(TextoPollingCmd());
    FConfig->SetPollingIntervalMs(EnteroO(edtPollingInterval->text(), 300));
    FConfig->SetSimulacion(chkSimulador->isChecked());
    FConfig->Save();
}

void TfrmMainBascula::GuardarAntesDeConectar() {
    try {
        GuardarConfigDesdePantalla();
        FAvisoGuardarAlConectar = false;
        Avisar(QStringLiteral("ajustes"), QString());
    } catch (const std::exception& e) {
        if (!FAvisoGuardarAlConectar)
            GuardadoFallido(QString::fromUtf8(e.what()));
        FAvisoGuardarAlConectar = true;
    }
}

void TfrmMainBascula::GuardadoFallido(const QString& Texto) {
    AgregarLinea(memTerminal, QStringLiteral("[ERROR] ") + Texto);
    Avisar(QStringLiteral("ajustes"), Texto);
    FCajaPendiente = Texto;
    // A box now would hold up the port's opening: it waits for the event loop,
    // and for a window in sight.
    if (!FIniciando && isVisible())
        QTimer::singleShot(0, this, [this] { MostrarCajaPendiente(); });
}

void TfrmMainBascula::MostrarCajaPendiente() {
    if (FCajaPendiente.isEmpty() || FIniciando || !isVisible())
        return;
    const QString texto = std::exchange(FCajaPendiente, QString());
    Dialogos().Error(texto);
}

void TfrmMainBascula::Avisar(const QString& Clave, const QString& Texto) {
    FAviso->Poner(Clave, Texto);
}

void TfrmMainBascula::FormKeyDown(int& Key, Qt::KeyboardModifiers) {
    switch (Key) {
    case Qt::Key_F2:
        btnCeroClick();
        break;
    case Qt::Key_F3:
        btnTaraClick();
        break;
    case Qt::Key_F4:
        btnBorrarTaraClick();
        break;
    case Qt::Key_F5:
        btnCapturarClick();
        break;
    default:
        return;
    }
    Key = 0;
}

bool TfrmMainBascula::eventFilter(QObject* o, QEvent* e) {
    FRitmoPintado.Entrada(e);
    if (e->type() != QEvent::KeyPress || !o->isWidgetType())
        return false;
    // Only keys aimed at this window, not at a message box it opened. An open
    // drop-down list is a popup window of its own, owned by a selector of ours.
    QWidget* ventana = static_cast<QWidget*>(o)->window();
    while (ventana && ventana->windowType() == Qt::Popup && ventana->parentWidget())
        ventana = ventana->parentWidget()->window();
    if (ventana != this)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    int key = k->key();
    FormKeyDown(key, k->modifiers());
    return key == 0;
}

bool TfrmMainBascula::event(QEvent* e) {
    if (FRitmoPintado.Aplazar(e))
        return true;
    return QWidget::event(e);
}

void TfrmMainBascula::FormClose() { GuardarConfigDesdePantalla(); }

void TfrmMainBascula::closeEvent(QCloseEvent* e) {
    // A station kept in the tray goes on working out of sight.
    if (FBandeja && FBandeja->Activa() && !FSaliendo) {
        hide();
        e->ignore();
        return;
    }
    // A diagnostic that pumps events must not see its window vanish: close when it ends.
    if (FOperacionEnCurso) {
        FCierrePendiente = true;
        e->ignore();
        return;
    }
    // A settings file that cannot be written must not keep the program open.
    try {
        FormClose();
    } catch (const std::exception& ex) {
        Dialogos().Error(QString::fromUtf8(ex.what()));
    }
    e->accept();
    // With the tray in use a hidden window is no reason to end, so the end is said here.
    if (FBandeja && FBandeja->Activa())
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TfrmMainBascula::FormDestroy() {
    qApp->removeEventFilter(this);
    tmrPolling->stop();
    tmrMonitorModem->stop();
    // Closing the port may still hand over readings and the disconnection, which
    // go to the integration: it goes after the port, while the rest still stands.
    if (FApertura)
        FApertura->Cancelar();
    if (FSerial)
        FSerial->Close();
    FVigia.reset();
    FIntegracion.reset();
    FSerial.reset();
    FParser.reset();
    FJuez.reset();
    FConfig.reset();
}

void TfrmMainBascula::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // What start-up could not say in a box, said once the window is there.
    if (!FCajaPendiente.isEmpty())
        QTimer::singleShot(0, this, [this] { MostrarCajaPendiente(); });
    if (FCentrada)
        return;
    FCentrada = true;
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - frameGeometry().center() + pos());
}

bool TfrmMainBascula::IniciarOperacion() {
    if (FOperacionEnCurso)
        return false;
    FOperacionEnCurso = true;
    return true;
}

void TfrmMainBascula::TerminarOperacion() {
    FOperacionEnCurso = false;
    if (FCierrePendiente) {
        FCierrePendiente = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void TfrmMainBascula::AgregarLinea(QPlainTextEdit* Memo, const QString& Linea) {
    QString t = Linea;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    // Received lines still waiting go first, so the terminal keeps the order of events.
    if (TTerminalDiferido* diferido = TTerminalDiferido::De(Memo))
        diferido->Escribir(t);
    else
        Memo->appendPlainText(t);
}

int TfrmMainBascula::LineasMemo(const QPlainTextEdit* Memo) {
    return Memo->document()->isEmpty() ? 0 : Memo->blockCount();
}

void TfrmMainBascula::PonerTexto(QLabel* Etiqueta, const QString& Texto) {
    FRitmoPintado.OlvidarTexto(Etiqueta);
    // Setting the same text again would still cost a relayout and a repaint.
    if (Etiqueta->text() == Texto)
        return;
    Etiqueta->setText(Texto);
    // Measuring a text costs a shaping pass, the largest cost of a streaming scale.
    // Texts come back (a counter's shape, the same frames batch after batch), so
    // their sizes are kept; a batch is at most 4096 characters.
    if (Texto.size() > 4096) {
        AjustarEtiqueta(Etiqueta);
        MantenerAlBorde(Etiqueta, Etiqueta->sizeHint().width());
        return;
    }
    TMedidas& m = FMedidas[Etiqueta];
    if (m.Fuente != Etiqueta->font()) {
        m.Fuente = Etiqueta->font();
        m.Hints.clear();
        m.Caracteres = 0;
        // Where every digit is as wide as the others (tabular figures, as in most
        // fonts), a number's size depends only on how many digits it has.
        const QFontMetrics fm(m.Fuente);
        m.CifrasIguales = true;
        for (char16_t c = u'1'; c <= u'9'; ++c)
            m.CifrasIguales = m.CifrasIguales &&
                              fm.horizontalAdvance(QChar(c)) == fm.horizontalAdvance(QChar(u'0'));
    }
    QString clave = Texto;
    if (m.CifrasIguales) {
        for (QChar& c : clave)
            if (c >= u'1' && c <= u'9')
                c = u'0';
    }
    auto it = m.Hints.constFind(clave);
    if (it == m.Hints.cend()) {
        // Bounded whatever a line sends: garbage only costs the measuring.
        if (m.Hints.size() >= 1024 || m.Caracteres > 65536) {
            m.Hints.clear();
            m.Caracteres = 0;
        }
        m.Caracteres += clave.size();
        it = m.Hints.insert(clave, Etiqueta->sizeHint());
    }
    AjustarEtiqueta(Etiqueta, *it);
    MantenerAlBorde(Etiqueta, it->width());
}

void TfrmMainBascula::MantenerAlBorde(QLabel* Etiqueta, int Ancho) {
    struct TJunto {
        QLabel* Etiqueta;
        TShape* Circulo;
        int X, CirculoX, AnchoDiseno; // the designed places
    };
    const TJunto juntos[] = {{lblEstadoConexion, shpEstadoConexion, 735, 700, 102},
                             {lblBytesRx, shpLedRx, 848, 825, 61}};
    // Room kept from the edge.
    constexpr int kMargen = 8;
    for (const TJunto& j : juntos) {
        if (Etiqueta != j.Etiqueta)
            continue;
        // Only as wide as its text: a box left wide by a longer one would reach the edge.
        const int ancho = qMax(j.AnchoDiseno, Ancho);
        const int x = qMin(j.X, Etiqueta->parentWidget()->width() - kMargen - ancho);
        if (x == Etiqueta->x() && ancho == Etiqueta->width())
            return;
        Etiqueta->setGeometry(x, Etiqueta->y(), ancho, Etiqueta->height());
        j.Circulo->move(x - (j.X - j.CirculoX), j.Circulo->y());
        return;
    }
}

QString TfrmMainBascula::FormatearPeso(double Valor) const {
    return FFormatos.Formato(Valor, FConfig->Decimales(), QLocale().decimalPoint().at(0));
}

void TfrmMainBascula::IniciarSondeo() {
    const int ms = EnteroO(edtPollingInterval->text(), 300);
    if (ms < 0)
        throw std::range_error("Range check error");
    FRetencionSondeo.Reiniciar();
    // A period of 0 is accepted and never ticks. A Qt timer would tick on every
    // pass of the event loop, and setInterval restarts one that is running, so
    // stop it first: a scan or an earlier connection may have left it going.
    if (ms == 0) {
        tmrPolling->stop();
        tmrPolling->setInterval(0);
        return;
    }
    tmrPolling->setInterval(ms);
    tmrPolling->start();
}
