// Linux port discovery. sysfs stands for the serial device map (device name =
// driver name), links to pseudo-terminals in /dev for the name probe.
#include "PortList.h"
#include "uSerialComm.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Last component of a symbolic link's target; empty when Link is no link.
std::string LinkTargetName(const fs::path& Link) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(Link, ec);
    return ec ? std::string() : target.filename().string();
}

// The node name udev gives the tty (DEVNAME of its uevent), else the entry's name.
std::string NodeName(const fs::path& ClassEntry) {
    std::ifstream in(ClassEntry / "uevent");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("DEVNAME=", 0) == 0 && line.size() > 8)
            return line.substr(8);
    return ClassEntry.filename().string();
}

// Since Linux 6.5 a UART's tty hangs from a "serial-base" port under a
// "serial-base" controller; the driver worth naming (serial8250, pnp serial,
// a SoC driver) belongs to the device above them.
std::string DriverName(const fs::path& Root, const fs::path& DeviceLink) {
    std::error_code ec;
    fs::path dev = fs::canonical(DeviceLink, ec);
    if (ec)
        return {};
    const fs::path top = fs::canonical(Root, ec);
    while (LinkTargetName(dev / "subsystem") == "serial-base" && dev.has_parent_path() &&
           dev.parent_path() != top)
        dev = dev.parent_path();
    std::string driver = LinkTargetName(dev / "driver");
    return driver.empty() ? dev.filename().string() : driver;
}

bool IsPtyTarget(const fs::path& Target) {
    if (Target.parent_path() != "/dev/pts")
        return false;
    const std::string n = Target.filename().string();
    return !n.empty() &&
           std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
}

template <class T> void SortByPort(std::vector<T>& v) {
    std::sort(v.begin(), v.end(),
              [](const T& a, const T& b) { return NaturalLess(a.PortName, b.PortName); });
}

void CollectTtys(const fs::path& Root, const TSerialTypeProbe& Probe,
                 std::vector<TDeviceMapEntry>& Map) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(Root / "sys/class/tty", ec)) {
        const std::string name = e.path().filename().string();
        const bool rfcomm = name.rfind("rfcomm", 0) == 0;
        std::error_code lec;
        const bool backed = fs::is_symlink(e.path() / "device", lec);
        if (!rfcomm && !backed)
            continue;
        const std::string node = NodeName(e.path());
        const fs::path nodePath = Root / "dev" / node;
        // sysfs may show ttys whose node this system (a container) does not have.
        if (!fs::exists(nodePath, lec))
            continue;
        String device;
        if (rfcomm) {
            // RFCOMM ttys stay under devices/virtual while no link is up.
            device = u"Bluetooth RFCOMM";
        } else {
            const std::string driver = DriverName(Root, e.path() / "device");
            if (driver == "serial8250" && !Probe(nodePath))
                continue;
            device = FromUtf8(driver);
        }
        Map.push_back({device, FromUtf8("/dev/" + node)});
    }
    SortByPort(Map);
}

void CollectPtyLinks(const fs::path& Root, std::vector<TProbedPort>& Probed) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(Root / "dev", ec)) {
        std::error_code lec;
        if (!e.is_symlink(lec))
            continue;
        fs::path target = fs::read_symlink(e.path(), lec);
        if (lec)
            continue;
        if (target.is_relative())
            target = fs::path("/dev") / target;
        target = target.lexically_normal();
        // A link left behind by a finished socat points at a pty that is gone.
        if (!IsPtyTarget(target) || !fs::exists(Root / target.relative_path(), lec))
            continue;
        Probed.push_back(
            {FromUtf8("/dev/" + e.path().filename().string()), FromUtf8(target.string())});
    }
    SortByPort(Probed);
}

} // namespace

bool Serial8250Present(const fs::path& Node) {
    const int fd = ::open(Node.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    serial_struct info{};
    const bool present = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return present;
}

void CollectLinuxPorts(const fs::path& Root, const TSerialTypeProbe& Probe,
                       std::vector<TDeviceMapEntry>& Map, std::vector<TProbedPort>& Probed) {
    CollectTtys(Root, Probe, Map);
    CollectPtyLinks(Root, Probed);
}

void ListPortsFromRoot(const fs::path& Root, const TSerialTypeProbe& Probe,
                       std::vector<String>& AList) {
    std::vector<TDeviceMapEntry> map;
    std::vector<TProbedPort> probed;
    CollectLinuxPorts(Root, Probe, map, probed);
    AssemblePortList(map, probed, AList);
}

void TSerialPort::GetAvailablePorts(std::vector<String>& AList) {
    ListPortsFromRoot("/", Serial8250Present, AList);
}
