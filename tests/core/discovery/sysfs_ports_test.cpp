// Linux port discovery read from a fake sysfs and /dev built in a temp folder,
// laid out as the kernel lays out real ones.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "PortList.h"
#include "uSerialComm.h"

namespace fs = std::filesystem;

namespace {

// Builds a small sysfs and /dev tree in a temp folder and checks which ports ListPortsFromRoot
// reports from it, in what order and with which tag. FakeRoot writes the folders, files and links;
// the fixture passes its path to the listing with a probe that answers from `present` and notes
// each question in `probed`. A test therefore fills the tree and `present` before it calls List(),
// and reads `probed` afterwards. The last two tests leave the fake tree and use Serial8250Present
// and the running machine's own ports.
class FakeRoot {
  public:
    FakeRoot() {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char tmpl[] = "/tmp/pesalink-sysfs-XXXXXX";
        root_ = mkdtemp(tmpl);
        fs::create_directories(root_ / "sys/class/tty");
        fs::create_directories(root_ / "dev/pts");
    }
    ~FakeRoot() {
        // The error_code form keeps a failed removal from throwing out of the destructor, which
        // would end the program. remove_all deletes links without following them, so targets
        // outside the tree stay.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& Path() const { return root_; }

    // Paths must be relative: joining an absolute one would drop root_ and write outside the temp
    // folder.
    void Dir(const fs::path& p) { fs::create_directories(root_ / p); }
    void File(const fs::path& p, const std::string& text = {}) {
        fs::create_directories((root_ / p).parent_path());
        // Opening truncates, so a second call for the same path replaces the text.
        std::ofstream(root_ / p) << text;
    }
    // A relative link, as sysfs makes them, from `from` to `to` (both below the root).
    void Link(const fs::path& from, const fs::path& to) {
        fs::create_directories((root_ / from).parent_path());
        // The target is worked out from the folder that holds the link: from sys/class/tty/ttyXR0
        // to sys/devices/platform it is ../../devices/platform.
        fs::create_directory_symlink(to.lexically_relative(from.parent_path()), root_ / from);
    }
    // Stores the target as given, so it may dangle or point out of the tree. The parent folder
    // must already exist.
    void RawLink(const fs::path& from, const fs::path& target) {
        fs::create_symlink(target, root_ / from);
    }
    void Driver(const fs::path& device, const fs::path& bus, const std::string& name) {
        Dir("sys/bus" / bus / "drivers" / name);
        Link(device / "driver", "sys/bus" / bus / "drivers" / name);
        Dir("sys/bus" / bus);
        Link(device / "subsystem", "sys/bus" / bus);
    }
    // A tty under `device`; the class entry points at it and it points back.
    void Tty(const std::string& name, const fs::path& device, bool node = true) {
        const fs::path tty = device / "tty" / name;
        File(tty / "uevent", "MAJOR=4\nMINOR=64\nDEVNAME=" + name + "\n");
        // The fs::path around the name makes the slash a path join; a literal and a std::string
        // have no such operator.
        Link("sys/class/tty" / fs::path(name), tty);
        Link(tty / "device", device);
        if (node)
            File("dev" / fs::path(name));
    }
    // Unlike Tty, this makes no device link, which is how the tree shows that no hardware stands
    // behind the terminal.
    void VirtualTty(const std::string& name) {
        const fs::path tty = "sys/devices/virtual/tty" / fs::path(name);
        File(tty / "uevent", "DEVNAME=" + name + "\n");
        Link("sys/class/tty" / fs::path(name), tty);
        File("dev" / fs::path(name));
    }

  private:
    fs::path root_;
};

std::vector<std::string> Utf8(const std::vector<String>& v) {
    std::vector<std::string> r;
    for (const String& s : v)
        r.push_back(ToUtf8(s));
    return r;
}

class SysfsPorts : public testing::Test {
  protected:
    // The probe answers from a set of present ports and records what it was asked.
    TSerialTypeProbe Probe() {
        return [this](const fs::path& node) {
            // Noted relative to the root, as in dev/ttyS1, so that expectations do not depend on
            // the random folder name.
            probed.insert(node.lexically_relative(tree.Path()).string());
            return present.count(node.filename().string()) > 0;
        };
    }
    std::vector<std::string> List() {
        std::vector<String> list{u"stale"};
        ListPortsFromRoot(tree.Path(), Probe(), list);
        return Utf8(list);
    }

    FakeRoot tree;
    std::set<std::string> present;
    std::set<std::string> probed;
};

TEST_F(SysfsPorts, EmptyTreeFallsBackToCom1) {
    EXPECT_EQ(List(), std::vector<std::string>{"COM1"});
}

TEST_F(SysfsPorts, MissingTreeFallsBackToCom1) {
    std::vector<String> list;
    ListPortsFromRoot(tree.Path() / "nowhere", Probe(), list);
    EXPECT_EQ(Utf8(list), std::vector<std::string>{"COM1"});
}

TEST_F(SysfsPorts, UsbAndAcmTtysNameTheirDriver) {
    const fs::path usb = "sys/devices/pci0000:00/0000:00:14.0/usb1/1-1";
    tree.Driver(usb / "1-1:1.0/ttyUSB0", "usb-serial", "ftdi_sio");
    tree.Tty("ttyUSB0", usb / "1-1:1.0/ttyUSB0");
    tree.Driver(usb / "1-2:1.0", "usb", "cdc_acm");
    tree.Tty("ttyACM0", usb / "1-2:1.0");
    // The order comes from the names, A before U, and not from the order of creation.
    EXPECT_EQ(List(),
              (std::vector<std::string>{"/dev/ttyACM0 [cdc_acm]", "/dev/ttyUSB0 [ftdi_sio]"}));
    EXPECT_TRUE(probed.empty());
}

TEST_F(SysfsPorts, VirtualTtysAreNotPorts) {
    tree.VirtualTty("tty0");
    tree.VirtualTty("console");
    tree.VirtualTty("ptmx");
    EXPECT_EQ(List(), std::vector<std::string>{"COM1"});
}

TEST_F(SysfsPorts, IdleRfcommIsBluetooth) {
    // Built just like tty0 in the test above, so only the name can make these count as ports.
    tree.VirtualTty("rfcomm0");
    tree.VirtualTty("rfcomm1");
    EXPECT_EQ(List(), (std::vector<std::string>{"/dev/rfcomm0 [Bluetooth SPP]",
                                                "/dev/rfcomm1 [Bluetooth SPP]"}));
}

TEST_F(SysfsPorts, TtyWithoutNodeIsSkipped) {
    const fs::path usb = "sys/devices/usb1/1-1/1-1:1.0/ttyUSB3";
    tree.Driver(usb, "usb-serial", "pl2303");
    tree.Tty("ttyUSB3", usb, false);
    EXPECT_EQ(List(), std::vector<std::string>{"COM1"});
}

TEST_F(SysfsPorts, DeviceWithoutDriverIsNamedByItsFolder) {
    tree.Tty("ttyXR0", "sys/devices/platform/xr-uart.0");
    EXPECT_EQ(List(), std::vector<std::string>{"/dev/ttyXR0 [xr-uart.0]"});
}

// Legacy 8250 ports exist in sysfs whether or not a UART answers; only the
// probe tells. Old kernels hang the tty straight from the serial8250 platform
// device, newer ones through serial-base port and controller devices.
TEST_F(SysfsPorts, Serial8250PortsNeedTheProbe) {
    const fs::path platform = "sys/devices/platform/serial8250";
    tree.Driver(platform, "platform", "serial8250");
    tree.Tty("ttyS2", platform);
    tree.Tty("ttyS3", platform);
    const fs::path ctrl = platform / "serial8250:0";
    tree.Driver(ctrl, "serial-base", "ctrl");
    // Here ttyS1 hangs from serial8250:0.1, whose driver is port, below a controller whose driver
    // is ctrl. The expected tag is serial8250, so the search must climb past both serial-base
    // devices.
    for (const char* n : {"1", "10"}) {
        const fs::path port = ctrl / (std::string("serial8250:0.") + n);
        tree.Driver(port, "serial-base", "port");
        tree.Tty(std::string("ttyS") + n, port);
    }
    // A port the firmware describes: its pnp driver, and no probe.
    const fs::path pnp = "sys/devices/pnp0/00:00";
    tree.Driver(pnp, "pnp", "serial");
    tree.Driver(pnp / "00:00:0", "serial-base", "ctrl");
    tree.Driver(pnp / "00:00:0/00:00:0.0", "serial-base", "port");
    tree.Tty("ttyS0", pnp / "00:00:0/00:00:0.0");
    // ttyS3 is left out, so it is asked about but not listed. ttyS0 is left out too, yet it is
    // listed, because its pnp driver spares it the question.
    present = {"ttyS1", "ttyS2", "ttyS10"};

    EXPECT_EQ(List(),
              (std::vector<std::string>{"/dev/ttyS0 [serial]", "/dev/ttyS1 [serial8250]",
                                        "/dev/ttyS2 [serial8250]", "/dev/ttyS10 [serial8250]"}));
    EXPECT_EQ(probed, (std::set<std::string>{"dev/ttyS1", "dev/ttyS2", "dev/ttyS3", "dev/ttyS10"}));
}

TEST_F(SysfsPorts, LinksToLivePseudoTerminalsComeLast) {
    tree.File("dev/pts/3");
    tree.File("dev/pts/12");
    tree.File("dev/pts/ptmx");
    tree.RawLink("dev/ttyV1", "pts/3");        // relative, as ln -s makes it
    tree.RawLink("dev/ttyV10", "/dev/pts/12"); // absolute, as socat makes it
    // Normalized, this is /dev/pts/3 again, and both links to that terminal are kept. Absolute
    // targets are looked up below the fake root, where the live terminals are.
    tree.RawLink("dev/ttyV2", "/dev/../dev/pts/3");
    tree.RawLink("dev/ttyGone", "/dev/pts/9"); // its pty has closed
    tree.RawLink("dev/ptmx", "pts/ptmx");
    tree.RawLink("dev/stdin", "/proc/self/fd/0");
    tree.RawLink("dev/gps0", "ttyUSB0");
    tree.File("dev/pts/sub/4");
    // The target exists but lies one folder deeper than pts, so it does not count as a terminal.
    tree.RawLink("dev/ttyDeep", "pts/sub/4");
    tree.VirtualTty("rfcomm0");
    EXPECT_EQ(List(), (std::vector<std::string>{"/dev/rfcomm0 [Bluetooth SPP]", "/dev/ttyV1",
                                                "/dev/ttyV2", "/dev/ttyV10"}));
}

TEST_F(SysfsPorts, UeventNodeNameWins) {
    const fs::path dev = "sys/devices/platform/soc/uart0";
    tree.Driver(dev, "platform", "msm_serial");
    tree.Tty("ttyMSM0", dev, false);
    // Replaces the text Tty wrote. Only dev/ttyHS0 exists, so going by the class name ttyMSM0
    // would find no node and give COM1.
    tree.File(dev / "tty/ttyMSM0/uevent", "MAJOR=242\nDEVNAME=ttyHS0\n");
    tree.File("dev/ttyHS0");
    EXPECT_EQ(List(), std::vector<std::string>{"/dev/ttyHS0 [msm_serial]"});
}

TEST(Serial8250Probe, AnythingButAKnownUartIsAbsent) {
    EXPECT_FALSE(Serial8250Present("/nonexistent/ttyS0"));
    char name[] = "/tmp/pesalink-notatty-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_FALSE(Serial8250Present(name)); // the ioctl fails on a plain file
    unlink(name);
    // O_NOCTTY keeps the terminal from becoming the test's controlling one. The other end can be
    // opened only after grantpt and unlockpt, and the master stays open until the check is done
    // because closing it hangs up the pair.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    EXPECT_FALSE(Serial8250Present(ptsname(master))); // a pty has no UART
    close(master);
}

TEST(GetAvailablePorts, MachineListHasTheEntryForms) {
    std::vector<String> list{u"stale"};
    TSerialPort::GetAvailablePorts(list);
    ASSERT_FALSE(list.empty());
    // A machine without ports gives the lone fallback, which has no /dev/ prefix and would fail
    // the checks below.
    if (list.size() == 1 && list[0] == u"COM1")
        return;
    for (const String& e : list) {
        // rfind from position 0 can match only at the start, which makes it a prefix test.
        EXPECT_EQ(e.rfind(u"/dev/", 0), 0u) << ToUtf8(e);
        const auto blank = e.find(u' ');
        if (blank != String::npos) {
            EXPECT_EQ(e[blank + 1], u'[') << ToUtf8(e);
            EXPECT_EQ(e.back(), u']') << ToUtf8(e);
        }
    }
}

} // namespace
