// The operator's window: weighing view, connection bar, terminal, history,
// settings and the diagnostics bench.
#pragma once

#include <QFont>
#include <QHash>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Dialogos.h"
#include "FormatoPeso.h"
#include "LecturaTrama.h"
#include "RetencionSondeo.h"
#include "RitmoPintado.h"
#include "text.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class TBasculaConfig;
class TJuezFamilia;
class TBasculaParser;
class TPageControl;
class TPanelXk3190;
class TSerialPort;
class TShape;
class TIntegracion;
class TPaginaIntegracion;
class TVigiaEnlace;
class TAperturaDiferida;
class TBandeja;
class TAvisoVisor;
class TSerialDevice;
enum class TEnlace;
struct TLectura;
class TTerminalDiferido;
class TListaHistorial;

// What the window takes from outside, given at construction. Every member has a
// working default, so the program passes a default-constructed value; tests set
// what they need:
// - ConfigFile: the settings file; empty means "bascula_config.ini" beside the executable.
// - Dialogos: message, question, save and error boxes; empty means the real Qt boxes.
// - ListarPuertos: fills the port list; empty means TSerialPort::GetAvailablePorts.
// - ListarBluetooth: fills the paired-device list; empty means
//   TSerialPort::GetPairedBluetoothDevices.
// - CrearPuerto: makes the window's serial port; empty means a TSerialPort on the
//   platform's serial layer (tests may build one on a fake OS layer).
// - SorteoSimulador: the simulator's random step, -5..5; empty means a uniform draw
//   from a std::mt19937 seeded by std::random_device.
struct TfrmOpciones {
    std::filesystem::path ConfigFile;
    std::shared_ptr<IDialogos> Dialogos;
    std::function<void(std::vector<String>&)> ListarPuertos;
    std::function<void(std::vector<String>&)> ListarBluetooth;
    std::function<std::unique_ptr<TSerialPort>()> CrearPuerto;
    std::function<int()> SorteoSimulador;
};

// Controls and handlers are public: tests click the real widgets and read them,
// and the handlers run exactly as the widgets' signals run them.
class TfrmMainBascula : public QWidget {
  public:
    explicit TfrmMainBascula(TfrmOpciones Opciones = {});
    ~TfrmMainBascula() override;

    // Header
    QWidget* pnlHeader{};
    QLabel* lblTitulo{};
    QLabel* lblSubtitulo{};
    TShape* shpEstadoConexion{};
    QLabel* lblEstadoConexion{};
    // Connection bar
    QWidget* pnlBarraConexion{};
    QLabel* lblPuerto{};
    QLabel* lblBaudRate{};
    TShape* shpLedRx{};
    QLabel* lblBytesRx{};
    QComboBox* cbPuertos{};
    QPushButton* btnRefrescarPuertos{};
    QPushButton* btnEscanearBluetooth{};
    QComboBox* cbBaudRate{};
    QPushButton* btnConectar{};
    QPushButton* btnTestDiagnostico{};
    QCheckBox* chkAutoConectar{};
    // Weight display
    QWidget* pnlVisor{};
    QLabel* lblStatusEstabilidad{};
    QLabel* lblPesoDigital{};
    QLabel* lblUnidad{};
    QWidget* pnlSubVisor{};
    QLabel* lblBruto{};
    QLabel* lblTara{};
    QLabel* lblUltimaTrama{};
    // The notices line under the digits (AvisoVisor.h).
    QLabel* lblAviso{};
    // Action bar
    QWidget* pnlBotonesAccion{};
    QPushButton* btnCero{};
    QPushButton* btnTara{};
    QPushButton* btnBorrarTara{};
    QPushButton* btnCapturar{};
    QPushButton* btnCopiar{};
    // Pages
    TPageControl* pgcDiagnostico{};
    QWidget* tsDiagnostico{};
    QWidget* tsTerminal{};
    QWidget* tsHistorial{};
    QWidget* tsAjustes{};
    QWidget* tsIntegracion{};
    // Diagnostics page
    QWidget* pnlDiagTop{};
    QLabel* lblStatusCTS{};
    QLabel* lblStatusDSR{};
    QPushButton* btnEjecutarDiagnostico{};
    QPushButton* btnAutoBaud{};
    QPushButton* btnProbarP{};
    QPushButton* btnProbarCR{};
    QPushButton* btnProbarW{};
    QPushButton* btnProbarSI{};
    QPlainTextEdit* memDiagnostico{};
    QGroupBox* gbGuiaCables{};
    QPlainTextEdit* memGuiaCables{};
    // Terminal page
    QWidget* pnlTerminalTop{};
    QLabel* lblComando{};
    QCheckBox* chkVerHex{};
    QCheckBox* chkPausarScroll{};
    QPushButton* btnLimpiarTerminal{};
    QLineEdit* edtComando{};
    QPushButton* btnEnviarComando{};
    QPlainTextEdit* memTerminal{};
    TTerminalDiferido* FTerminalRx{}; // received lines on their way to memTerminal
    // History page
    QWidget* pnlHistorialTop{};
    QLabel* lblTotalCapturas{};
    QPushButton* btnExportarCSV{};
    QPushButton* btnLimpiarHistorial{};
    TListaHistorial* lvHistorial{};
    // Settings page
    QGroupBox* gbPuertoSerie{};
    QLabel* lblDataBits{};
    QLabel* lblParidad{};
    QLabel* lblStopBits{};
    QLabel* lblControlFlujo{};
    QComboBox* cbDataBits{};
    QComboBox* cbParidad{};
    QComboBox* cbStopBits{};
    QComboBox* cbControlFlujo{};
    QGroupBox* gbProtocoloBascula{};
    QLabel* lblProtocolo{};
    QLabel* lblPollingCmd{};
    QLabel* lblPollingInterval{};
    QLabel* lblDecimalesTrama{};
    QSpinBox* spnDecimalesTrama{};
    QComboBox* cbProtocolo{};
    QCheckBox* chkPolling{};
    QLineEdit* edtPollingCmd{};
    QLineEdit* edtPollingInterval{};
    QCheckBox* chkSimulador{};
    TPanelXk3190* pnlXk3190{};
    QPushButton* btnGuardarAjustes{};
    QGroupBox* gbInfoSHB35{};
    QPlainTextEdit* memInfoSHB35{};
    // Timers and the save dialog's settings
    QTimer* tmrPolling{};
    QTimer* tmrSimulador{};
    QTimer* tmrLedRxOff{};
    QTimer* tmrMonitorModem{};
    TDialogoGuardar dlgSaveCSV;

    // Owned objects: created in FormCreate, freed in FormDestroy.
    std::unique_ptr<TSerialPort> FSerial;
    std::unique_ptr<TBasculaParser> FParser;
    std::unique_ptr<TBasculaConfig> FConfig;
    // Serving the weight to other programs, and its page (a child of tsIntegracion).
    std::unique_ptr<TIntegracion> FIntegracion;
    TPaginaIntegracion* FPaginaIntegracion{};
    // The unattended station: the link watched, and a lost port opened again.
    std::unique_ptr<TVigiaEnlace> FVigia;
    // Names the family of the frames the automatic test receives, while it listens.
    std::unique_ptr<TJuezFamilia> FJuez;
    bool FJuzgando = false;
    // The selected family's request has been put in the polling box once.
    bool FPeticionOfrecida = false;
    TAperturaDiferida* FApertura{};
    TBandeja* FBandeja{};
    TAvisoVisor* FAviso{};
    double FSimulacionPeso = 0;
    std::int32_t FSimulacionOscilacion = 0;

    // Life cycle and keys
    void FormCreate();
    void FormClose();
    void FormDestroy();
    // Key is a Qt::Key; set to 0 when handled so the key goes no further.
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void CargarPuertos();
    void CargarConfigEnPantalla();
    void GuardarConfigDesdePantalla();
    // Saves before connecting: a folder that cannot be written says so once and
    // the port opens all the same, since reading the scale needs no file.
    void GuardarAntesDeConectar();

    // Connection and status
    void btnConectarClick();
    void ActualizarEstadoConexion(bool Connected, const String& Msg);
    void SerialStatusChange(TSerialPort* Sender, bool Connected, const String& Msg);
    void SerialError(TSerialPort* Sender, const String& ErrorMsg);
    void btnRefrescarPuertosClick();

    // Receive path and live display
    void SerialRxString(TSerialPort* Sender, const String& Text);
    void ParserRawData(TBasculaParser* Sender, const String& RawStr, const String& RawHex);
    void ParserPeso(TBasculaParser* Sender, double PesoNeto, double PesoBruto, double Tara,
                    bool Estable, const String& Unidad, const String& TramaOriginal);
    // The scale says its display holds no weight: the label says why, the last
    // weight stays dimmed.
    void ParserEstado(TBasculaParser* Sender, TEstadoPeso Estado, const String& TramaOriginal);
    void tmrLedRxOffTimer();
    // The receive LED's colour, painted without waiting for the window's pace.
    void PonerLedRx(const QColor& Color);
    // What the weight, unit, gross, tare and stability labels show of one reading.
    struct TPesoPorMostrar {
        double Neto, Bruto, Tara;
        bool Estable;
        String Unidad;
        TEstadoPeso Estado = TEstadoPeso::Peso;
        // 0 and -0 compare equal: the labels write both as 0.
        bool operator==(const TPesoPorMostrar&) const = default;
    };
    void MostrarPeso(const TPesoPorMostrar& Peso);
    // The parser's last weights were reset (connecting): the display, the API and
    // MQTT say there is no reading until the next one comes.
    void OlvidarLectura();
    // Hands a reading or a state to the integration.
    void InformarLectura(const TPesoPorMostrar& Peso, const String& TramaOriginal);
    // The parser renders hex only while a terminal line would show it.
    void VincularVistaHex();

    // Modem lines
    void ActualizarLineasModem();
    void tmrMonitorModemTimer();

    // Operator commands, terminal, polling, simulator, settings
    void btnCeroClick();
    void btnTaraClick();
    void btnBorrarTaraClick();
    void btnEnviarComandoClick();
    void btnLimpiarTerminalClick();
    void tmrPollingTimer();
    void chkSimuladorClick();
    void tmrSimuladorTimer();
    void btnGuardarAjustesClick();

    // Capture history. Only a current reading is captured (a moving one as
    // "Inestable"): none is while nothing was read since connecting, while the line is
    // silent or lost, or while the scale shows no weight. This says why ("" when it
    // is current); a refused capture beeps and says it under the digits and in the
    // terminal.
    QString MotivoSinCapturar() const;
    void btnCapturarClick();
    void btnCopiarClick();
    void btnExportarCSVClick();
    void btnLimpiarHistorialClick();

    // Integration: built in FormCreate, fed by the handlers above.
    void CrearIntegracion();
    void GuardarIntegracion();
    // Why a command from another program is refused now; empty when it is not.
    QString RechazoOrdenExterna() const;

    // The watched link (frm_Enlace.cpp): a lost device, a silent line, reconnecting.
    void CrearVigia();
    // Applies the station's settings: the watch (at the next opening), the tray
    // icon and the start with the computer.
    void AjustarEstacion();
    void SerialLinkLost(TSerialPort* Sender, const String& Msg);
    // Paints what the link's state adds to the connected or disconnected looks and
    // tells the integration.
    void EnlaceCambiado(TEnlace Estado);
    void IntentarReconexion();
    // Goes on as the connect button does, with the port's settings as they were.
    void Reabrir(TSerialDevice Device);
    // The program's first showing: in front, minimised, or in the tray alone (frm_Bandeja.cpp).
    void MostrarAlIniciar();
    void MostrarDesdeBandeja();
    // Closing for good, not into the tray.
    void Salir();

    // Diagnostics
    void EsperarDatos(std::int64_t TotalAntes, std::uint32_t LimiteMs);
    void ProbarComando(const String& Cmd, const String& Descripcion);
    void btnProbarPClick();
    void btnProbarCRClick();
    void btnProbarWClick();
    void btnProbarSIClick();
    void EjecutarTestComunicacion();
    // The automatic test's last lines: which family the frames it received match, and
    // whether to select that protocol (Sondeo: the test has just set polling).
    void EscucharFormato(std::uint32_t LimiteMs, unsigned long Tramas);
    void NombrarFormato(bool Sondeo);
    // A named protocol with polling on: the family's request becomes the polling
    // command, the first time, unless the settings file holds one.
    void OfrecerPeticionDeFamilia();
    // The XK3190 protocols' settings: read with the other settings and given to the
    // parser, saved with them, and given to the parser as the operator changes them
    // (a polling request made for the old address follows the new one).
    void CargarOpcionesXk3190EnPantalla();
    void GuardarOpcionesXk3190DesdePantalla();
    void OpcionesXk3190Cambiadas();
    // The automatic test named the XK3190 continuous protocol: the "=" order is left
    // to the stream, which the test cannot tell. Whether it changed.
    bool OrdenXk3190SegunFlujo();
    void btnEjecutarDiagnosticoClick();
    void btnTestDiagnosticoClick();
    void btnAutoBaudClick();
    void btnEscanearBluetoothClick();

    // Keeps a notice in sight under the digits until given again empty (AvisoVisor.h).
    void Avisar(const QString& Clave, const QString& Texto);
    // A settings file that could not be saved where nobody may be there to answer
    // a box (start-up, an unattended path): said in the terminal and under the
    // digits at once, and in a box once the window is shown, after the port opened.
    void GuardadoFallido(const QString& Texto);
    void MostrarCajaPendiente();

    // Shared helpers of the handlers above.
    // Appends one line (CR LF, CR or LF inside it break it into several).
    static void AgregarLinea(QPlainTextEdit* Memo, const QString& Linea);
    // Lines a memo holds; an empty memo holds none.
    static int LineasMemo(const QPlainTextEdit* Memo);
    // Sets a label's text when it differs, widening it to fit; lblUnidad keeps its right edge.
    void PonerTexto(QLabel* Etiqueta, const QString& Texto);
    // The header's state and the byte counter sit near the window's right edge: a text
    // too long for their place (a long port name, a big count) moves them and their
    // circle left rather than past it. Ancho: the text's width.
    void MantenerAlBorde(QLabel* Etiqueta, int Ancho);
    // A weight with the settings' decimals and the locale's decimal separator.
    QString FormatearPeso(double Valor) const;
    // Sets the polling period from edtPollingInterval (300 when not a number) and
    // starts tmrPolling; a negative period throws std::range_error, 0 never ticks.
    void IniciarSondeo();
    // The polling command as sent, control characters included; the box shows
    // them as escapes ("P\\r\\n"), which these two translate.
    String TextoPollingCmd() const;
    void SetTextoPollingCmd(const String& Texto);
    // Long operations that pump events (probes, test, scan) run one at a time
    // and hold the window open: IniciarOperacion is false while one runs;
    // TerminarOperacion ends it and carries out a close requested meanwhile.
    bool IniciarOperacion();
    void TerminarOperacion();
    bool OperacionEnCurso() const { return FOperacionEnCurso; }

    const TfrmOpciones& Opciones() const { return FOpciones; }
    IDialogos& Dialogos() const { return *FOpciones.Dialogos; }
    const TRitmoPintado& RitmoPintado() const { return FRitmoPintado; }

  protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    bool event(QEvent* e) override;

  private:
    friend void ConstruirVentana(TfrmMainBascula& f);
    TfrmOpciones FOpciones;
    bool FOperacionEnCurso = false;
    bool FCierrePendiente = false;
    // A reconnection is opening the port: its failures are no operator's to answer.
    bool FReabriendo = false;
    bool FSaliendo = false; // a close that goes past the tray
    bool FCentrada = false;
    // The saved port when it was not in the list at start-up: it stays the setting
    // until the operator picks or connects another.
    String FPuertoGuardadoAusente;
    bool FAvisoGuardarAlConectar = false;
    // The history's bound has been said since the list was last emptied.
    bool FAvisoHistorialMax = false;
    bool FIniciando = false;  // inside FormCreate: nobody can answer a box yet
    QString FCajaPendiente;   // the box held back until the window is shown
    // Polling into a line that takes nothing holds back instead of blocking the
    // window on every tick.
    TRetencionSondeo FRetencionSondeo;
    // Size hints of label texts already measured, per label and for its current
    // font: a streaming scale repeats the same few dozen weights, and measuring
    // each text anew is most of what a reading costs.
    struct TMedidas {
        QFont Fuente;
        QHash<QString, QSize> Hints; // by text, digits as 0 when CifrasIguales
        qsizetype Caracteres = 0;    // held in the keys
        bool CifrasIguales = false;
    };
    QHash<const QLabel*, TMedidas> FMedidas;
    mutable TFormatosRecientes FFormatos;
    // While a received batch is fed, only its last reading reaches the labels: a
    // batch of a streaming scale holds several frames, and the eye sees the last.
    bool FEnLote = false;
    // The terminal said why frames read nothing: once for each run of such frames.
    bool FAvisoFormato = false;
    std::optional<TPesoPorMostrar> FPesoPorMostrar;
    // Nothing has been read since the parser's weights were reset on connecting.
    bool FSinLectura = false;
    // The parser's events come from the operator's zero or tare, not from a frame.
    bool FOrdenLocal = false;
    // What the weight labels were last given, so that a steady scale's readings, batch
    // after batch, cost no formatting; forgotten when other code writes those labels.
    struct TPesoMostrado {
        TPesoPorMostrar Peso;
        int Decimales;
        QChar Separador;
        bool operator==(const TPesoMostrado&) const = default;
    };
    std::optional<TPesoMostrado> FPesoMostrado;
    // CTS and DSR as the modem labels show them; none while they show "--".
    std::optional<std::pair<bool, bool>> FLineasMostradas;
    // Repaints at most every PeriodoPintadoMs, 10 times a second, the pace of the
    // receive LED and of the terminal: a streaming scale would otherwise paint with
    // every batch for changes no eye can follow (indicators themselves show 5 to 10
    // readings a second). The user's input is answered at once. A repaint that waits
    // goes with the next batch, or DemoraPintadoMs later when none comes: a little
    // more than the receive loop's 20 ms turn, so that in a stream a batch is first.
    static constexpr int PeriodoPintadoMs = 100;
    static constexpr int DemoraPintadoMs = 25;
    // Received lines reach the terminal at most every PeriodoTerminalMs: each write
    // redraws its whole visible page, so under heavy output it jumps many lines at a
    // time, ten times a second, as terminals do. Like a waiting repaint, they go
    // with a batch, or DemoraPintadoMs later when none comes.
    static constexpr int PeriodoTerminalMs = 100;
    TRitmoPintado FRitmoPintado{this, PeriodoPintadoMs, DemoraPintadoMs,
                                [this](QLabel* l, const QString& t) { PonerTexto(l, t); }};
};

// Builds every control, timer and binding of the window (frm_MainBascula_layout.cpp).
void ConstruirVentana(TfrmMainBascula& f);
