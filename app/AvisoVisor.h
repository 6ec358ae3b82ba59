// The line under the weight digits, where the operator is looking. It carries two
// kinds of notice: why a key did nothing, for a few seconds; and what the terminal
// alone would bury (a settings file that cannot be saved, captures waiting for a
// disk), kept under a key until given again empty. A passing notice shows over the
// kept ones, which come back when it goes.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include "LineaAvisos.h"

class QLabel;

class TAvisoVisor : public QObject {
  public:
    // How long a passing notice stays.
    static constexpr int DuracionMs = 3000;
    // The widest the line may grow; a longer kept notice is cut, whole in its tip.
    static constexpr int AnchoMaximo = 912;

    // Etiqueta: the line, hidden while it has nothing to say.
    explicit TAvisoVisor(QLabel* Etiqueta, QObject* Padre = nullptr);
    // Shows Texto for DuracionMs; a new one replaces the one shown and starts anew.
    void Mostrar(const QString& Texto);
    // Sets (or with an empty Texto, removes) the kept notice under Clave.
    void Poner(const QString& Clave, const QString& Texto);
    const QTimer& Temporizador() const { return FTimer; }

  private:
    void Pintar();

    QLabel* FEtiqueta;
    QTimer FTimer;
    QString FPasajero;
    TLineaAvisos FFijos;
};
