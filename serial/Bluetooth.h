// Paired Bluetooth device listing: what each platform's manager reports, and
// the lines made of it.
#pragma once

#include <optional>
#include <vector>

#include "text.h"

struct TBluetoothDevice {
    String Name;    // as the manager gives it, blanks included; may be empty
    String Address; // "AA:BB:CC:DD:EE:FF"
};

// What the platform's manager answered: the paired devices of the current
// adapter in its order, and the message of the failure that ended the listing.
struct TBluetoothListing {
    std::vector<TBluetoothDevice> Devices;
    std::optional<String> Error;
};

// Clears AList and writes one line per device, then the warning for a failure,
// then the "none found" line when nothing else was written.
void FormatPairedDevices(const TBluetoothListing& Listing, std::vector<String>& AList);

// The platform's listing (BlueZ over the system D-Bus, or the Win32 Bluetooth API).
TBluetoothListing ListPairedBluetoothDevices();
