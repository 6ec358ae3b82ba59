// Port discovery internals: the assembly of the port list from the device map
// and the probe, and (outside Windows) the sysfs scan that stands for both.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "text.h"

// One value of the serial device map: the device's name and the port it gives.
struct TDeviceMapEntry {
    String DeviceName;
    String PortName;
};

// A port the name probe found, with the device path its name points at.
struct TProbedPort {
    String PortName;
    String Target;
};

// Device-map names of Bluetooth serial links ("BthModem", "BthEnum", "Bluetooth").
bool IsBluetoothDeviceName(std::u16string_view DeviceName);
// Probe targets of Bluetooth serial links: "BTHENUM" in any letter case.
bool IsBluetoothTarget(std::u16string_view Target);

// Clears AList and fills it: device-map entries in their order, then probed
// ports not listed yet, then "COM1" when nothing was found.
void AssemblePortList(const std::vector<TDeviceMapEntry>& Map,
                      const std::vector<TProbedPort>& Probed, std::vector<String>& AList);

// Order that reads numbers inside names as numbers: ttyS2 before ttyS10.
bool NaturalLess(std::u16string_view a, std::u16string_view b);

#ifndef _WIN32
// Tells whether the 8250 UART behind a device node is really there; the kernel
// creates ttyS nodes for every possible legacy port.
using TSerialTypeProbe = std::function<bool(const std::filesystem::path& Node)>;
bool Serial8250Present(const std::filesystem::path& Node);

// The Linux stand-ins for the device map and the probe, read below Root
// ("/" in use): ttys under sys/class/tty backed by a device, rfcomm ttys, and
// links in dev that point to pseudo-terminals.
void CollectLinuxPorts(const std::filesystem::path& Root, const TSerialTypeProbe& Probe,
                       std::vector<TDeviceMapEntry>& Map, std::vector<TProbedPort>& Probed);
void ListPortsFromRoot(const std::filesystem::path& Root, const TSerialTypeProbe& Probe,
                       std::vector<String>& AList);
#endif
