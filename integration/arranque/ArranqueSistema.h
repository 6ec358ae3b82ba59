// Starting with the computer: the user's Run key value on Windows, an XDG
// autostart entry elsewhere. One entry, named after the program, that starts the
// program at the path given.
#pragma once

#include <QString>

class TArranqueSistema {
  public:
    // Programa: the executable the entry starts (this program's, in use).
    explicit TArranqueSistema(QString Programa);

    // The program the entry starts now, empty when there is none.
    QString Destino() const;
    // Whether the entry starts this program.
    bool Activo() const { return MismoPrograma(Destino()); }

    // Brings the entry in line with the setting. On: written for this program,
    // replacing one left by a copy that has moved. Off: removed when it starts this
    // program, or a program that no longer exists; another copy's stays.
    // False with the reason when the entry cannot be written or removed.
    bool Aplicar(bool Activo, QString& Error) const;

  private:
    bool MismoPrograma(const QString& Ruta) const;
    bool Escribir(QString& Error) const;
    bool Quitar(QString& Error) const;

    QString FPrograma;
};
