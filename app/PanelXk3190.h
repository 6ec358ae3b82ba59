// What the XK3190 protocols are told about the indicator, beside the protocol
// selector: the order of the "=" streams, the A22's sign and requests, the address of
// the command mode, the point of digits sent without one. Shown only while one of the
// two protocols is selected, each with the settings it uses.
#pragma once

#include <QWidget>
#include <functional>

#include "Xk3190.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

class TPanelXk3190 : public QWidget {
  public:
    explicit TPanelXk3190(QWidget* Padre);

    TOpcionesXk3190 Opciones() const;
    // Shows O without raising OnCambio.
    void Mostrar(const TOpcionesXk3190& O);
    // The protocol chosen: the panel shows for the two XK3190 protocols only.
    void SegunProtocolo(int Protocolo);

    // The operator changed a setting.
    std::function<void()> OnCambio;

    QLabel* lblXkOrden{};
    QComboBox* cbXkOrden{};
    QLabel* lblXkDireccion{};
    QSpinBox* spnXkDireccion{};
    QCheckBox* chkXkA22{};
    QLabel* lblXkDecimales{};
    QSpinBox* spnXkDecimales{};

  private:
    bool FMostrando = false;
    void Cambio();
};
