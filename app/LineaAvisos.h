// The line under the weight that keeps in sight what the operator must know and
// the terminal alone would bury: a settings file that cannot be saved, captures
// waiting in memory for a disk to take them. Each notice has a key and stays
// until given again empty; the newest one shows, the others once it goes.
#pragma once

#include <QString>
#include <utility>
#include <vector>

class TLineaAvisos {
  public:
    // Sets (or with an empty Texto, removes) the notice under Clave; true when
    // what the line shows changed.
    bool Poner(const QString& Clave, const QString& Texto);
    // The text to show; empty when there is nothing to say.
    QString Texto() const;

  private:
    std::vector<std::pair<QString, QString>> FAvisos; // oldest first
};
