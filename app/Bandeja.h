// The tray icon of a station that runs out of sight: the weight and the link's
// state in its tip, the state in its colour; a click brings the window back.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QMenu;
class QSystemTrayIcon;
enum class TEnlace;

class TBandeja : public QObject {
  public:
    struct TVentana {
        std::function<void()> Mostrar; // bring the window to the front
        std::function<void()> Salir;   // close the program for good
    };
    explicit TBandeja(TVentana Ventana, QObject* Padre = nullptr);
    ~TBandeja() override;

    void SetActiva(bool Activa); // shown in the tray or not
    bool Activa() const { return FActiva; }
    // Whether the desktop has a tray to show it in.
    static bool Disponible();

    void Peso(const QString& Texto); // "12.345 kg": in the tip within a second
    void Estado(TEnlace Estado, const QString& Puerto);
    // The tip as it stands (or will, once its second is up).
    QString Consejo() const;

  private:
    void Refrescar();

    TVentana FVentana;
    QSystemTrayIcon* FIcono;
    QMenu* FMenu;
    bool FActiva = false;
    QString FPeso;
    QString FEstado;
    // A streaming scale changes the weight fifty times a second; the tip, which
    // may cost a message to the desktop each time, follows once a second.
    QTimer FRefresco;
};
