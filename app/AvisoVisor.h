// A short notice on the line under the weight digits, where the operator is looking
// when a key did nothing: it says why, then goes by itself.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QLabel;

class TAvisoVisor : public QObject {
  public:
    // How long a notice stays.
    static constexpr int DuracionMs = 3000;

    // Etiqueta: the line, hidden until a notice comes.
    explicit TAvisoVisor(QLabel* Etiqueta, QObject* Padre = nullptr);
    // Shows Texto for DuracionMs; a new notice replaces the one shown and starts anew.
    void Mostrar(const QString& Texto);
    const QTimer& Temporizador() const { return FTimer; }

  private:
    QLabel* FEtiqueta;
    QTimer FTimer;
};
