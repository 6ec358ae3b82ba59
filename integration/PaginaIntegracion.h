// The page "Integración": the settings of hands-free capture, the capture log,
// the local API, MQTT, the unattended station and the keyboard output, with their
// states in words.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "AjustesIntegracion.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;
class TIntegracion;

class TPaginaIntegracion : public QObject {
  public:
    // What the page needs from the window: a folder chooser (nothing when the
    // operator cancels), a yes/no question, and saving every setting.
    struct TVentana {
        std::function<std::optional<QString>(const QString& Inicial)> ElegirCarpeta;
        std::function<bool(const QString&)> Pregunta;
        std::function<void()> Guardar;
    };

    // Builds the controls on Pagina (a page of the window's page control).
    TPaginaIntegracion(QWidget* Pagina, TIntegracion& Integracion, TVentana Ventana);

    void CargarEnPantalla(const TAjustesIntegracion& A);
    // The settings as the page shows them; what the page cannot show (the token
    // when not renewed) comes from Base.
    TAjustesIntegracion DesdePantalla(const TAjustesIntegracion& Base) const;
    // Refreshes the address and the three states.
    void ActualizarEstado();

    QGroupBox* gbCaptura{};
    QCheckBox* chkAutoCaptura{};
    QLineEdit* edtAutoCapturaMin{};
    QLineEdit* edtCarpetaRegistro{};
    QPushButton* btnElegirCarpeta{};
    QLabel* lblEstadoRegistro{};
    QGroupBox* gbApi{};
    QCheckBox* chkApi{};
    QLineEdit* edtApiPuerto{};
    QCheckBox* chkApiTodas{};
    QLineEdit* edtApiOrigenes{};
    QLineEdit* edtApiDireccion{};
    QPushButton* btnCopiarDireccion{};
    QLineEdit* edtApiToken{};
    QPushButton* btnCopiarToken{};
    QPushButton* btnRenovarToken{};
    QLabel* lblEstadoApi{};
    QGroupBox* gbMqtt{};
    QCheckBox* chkMqtt{};
    QLineEdit* edtMqttHost{};
    QLineEdit* edtMqttPuerto{};
    QLineEdit* edtMqttTema{};
    QLineEdit* edtMqttUsuario{};
    QLineEdit* edtMqttClave{};
    QCheckBox* chkMqttTls{};
    QPushButton* btnMqttCertificados{};
    // The TLS files, which do not fit in the group: a small window of the page's own
    // that the button opens; what it holds is saved with the rest.
    QDialog* dlgMqttTls{};
    QLineEdit* edtMqttCa{};
    QLineEdit* edtMqttCert{};
    QLineEdit* edtMqttKey{};
    QLineEdit* edtMqttFrase{};
    QLabel* lblEstadoMqtt{};
    QGroupBox* gbEstacion{};
    QCheckBox* chkVigilarEnlace{};
    QCheckBox* chkReconectar{};
    QLineEdit* edtSinDatos{};
    QCheckBox* chkIniciarConSistema{};
    QCheckBox* chkIniciarMinimizado{};
    QCheckBox* chkMinimizarBandeja{};
    // The weight typed into another program.
    QGroupBox* gbTeclado{};
    QCheckBox* chkTeclado{};
    QCheckBox* chkTecladoTecla{};
    QComboBox* cbTecladoTecla{};
    QCheckBox* chkTecladoCaptura{};
    QCheckBox* chkTecladoImpresion{};
    QComboBox* cbTecladoSeparador{};
    QCheckBox* chkTecladoUnidad{};
    QComboBox* cbTecladoAntes{};
    QComboBox* cbTecladoDespues{};
    QLineEdit* edtTecladoPausa{};
    QLabel* lblEstadoTeclado{};
    // The groups do not all fit the page's height: it scrolls.
    QScrollArea* sbIntegracion{};
    QPushButton* btnGuardarIntegracion{};

    void btnElegirCarpetaClick();
    void btnCopiarDireccionClick();
    void btnCopiarTokenClick();
    void btnRenovarTokenClick();

  private:
    TIntegracion& FIntegracion;
    TVentana FVentana;
    QString FToken; // shown masked; renewed here until saved
};
