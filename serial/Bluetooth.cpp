/*
 * Turns the platform's paired-device listing into display lines. The port class's method fetches
 * the listing and passes it straight on, so a failure reaches the caller as one more line of text.
 */
#include "Bluetooth.h"

#include "uSerialComm.h"

void FormatPairedDevices(const TBluetoothListing& Listing, std::vector<String>& AList) {
    AList.clear();
    for (const TBluetoothDevice& d : Listing.Devices) {
        // A name made only of blanks counts as missing.
        if (Trim(d.Name).empty())
            AList.push_back(u"Dispositivo Bluetooth (" + d.Address + u")");
        else
            AList.push_back(d.Name + u" (" + d.Address + u")");
    }
    if (Listing.Error)
        AList.push_back(u"Aviso: Bluetooth no disponible o desactivado en este equipo (" +
                        *Listing.Error + u")");
    if (AList.empty())
        AList.push_back(u"(No se detectaron dispositivos Bluetooth emparejados)");
}

void TSerialPort::GetPairedBluetoothDevices(std::vector<String>& AList) {
    FormatPairedDevices(ListPairedBluetoothDevices(), AList);
}
