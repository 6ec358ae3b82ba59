// The protocol selector: entries grouped under headings that cannot be chosen, each
// entry holding its protocol's number, so the settings keep the number whatever the
// entry's place in the list.
#pragma once

#include <QString>

class QComboBox;

// Fills C with the groups and their protocols; the automatic reading is selected.
void LlenarSelectorProtocolo(QComboBox* C);
// The selected entry's protocol number, -1 with none selected.
int ProtocoloElegido(const QComboBox* C);
// Selects the entry of protocol P; none when no entry has that number.
void ElegirProtocolo(QComboBox* C, int P);
// The name of protocol P as the selector shows it; empty when it has no entry.
QString NombreProtocolo(const QComboBox* C, int P);
// Whether P reads digits sent without a point, so the frame's decimals are a setting.
bool UsaDecimalesDeTrama(int P);
