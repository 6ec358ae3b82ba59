// The window's modal boxes and its save dialog behind one small interface, so
// tests answer them without a modal loop.
#pragma once

#include <QString>
#include <optional>

// What the window's save dialog shows: title, "Text|*.ext|Text|*.*" filter and
// the extension added to a typed name that has none.
struct TDialogoGuardar {
    QString Titulo;
    QString Filtro;
    QString ExtensionPorDefecto;
};

class IDialogos {
  public:
    virtual ~IDialogos() = default;
    // Plain box: application title as caption, no icon, one OK button, centred on the screen.
    virtual void Mensaje(const QString& Texto) = 0;
    // Yes/No question; true for Yes.
    virtual bool Pregunta(const QString& Texto) = 0;
    // The chosen path, or nothing when the operator cancels.
    virtual std::optional<QString> GuardarArchivo(const TDialogoGuardar& Dialogo,
                                                  const QString& NombrePropuesto) = 0;
    // Error box of the application's top-level handler.
    virtual void Error(const QString& Texto) = 0;
    // A folder, or nothing when the operator cancels (or there is no chooser).
    virtual std::optional<QString> ElegirCarpeta(const QString& Titulo, const QString& Inicial) {
        (void)Titulo;
        (void)Inicial;
        return std::nullopt;
    }
};

// The real boxes.
class TDialogosQt : public IDialogos {
  public:
    void Mensaje(const QString& Texto) override;
    bool Pregunta(const QString& Texto) override;
    std::optional<QString> GuardarArchivo(const TDialogoGuardar& Dialogo,
                                          const QString& NombrePropuesto) override;
    void Error(const QString& Texto) override;
    std::optional<QString> ElegirCarpeta(const QString& Titulo, const QString& Inicial) override;
};
