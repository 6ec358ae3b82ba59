// Paired devices read from a BlueZ stand-in (python-dbusmock's bluez5
// template) on a private bus that DBUS_SYSTEM_BUS_ADDRESS points at.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include <systemd/sd-bus.h>

#include "uSerialComm.h"

namespace fs = std::filesystem;

namespace {

// Checks what GetPairedBluetoothDevices lists for different states of the bus, the adapters and
// the devices. Before each test the fixture starts a private dbus-daemon, points
// DBUS_SYSTEM_BUS_ADDRESS at it and connects bus_. A test that needs BlueZ calls StartMock first,
// because AddAdapter and AddDevice are calls to the mock over that connection. Listing then runs
// the code under test, and the whole list is compared, warning lines included. The address
// variable belongs to the process, so TearDown restores it for the tests that follow.
constexpr const char* kPython = "/usr/bin/python3";
const std::string kWarn = "Aviso: Bluetooth no disponible o desactivado en este equipo (";
const std::string kNone = "(No se detectaron dispositivos Bluetooth emparejados)";

// A child process started with fork/exec; stopped and reaped with the object.
class Child {
  public:
    // Output goes to stdoutFd when given, else nowhere; the mock logs every call.
    Child(const std::vector<std::string>& argv, int stdoutFd = -1) {
        // execv wants an array of char* ended by a null pointer. The pointers refer to the strings
        // in argv, which outlive the call, so nothing is copied.
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            const int null = open("/dev/null", O_WRONLY);
            // With the default stdoutFd of -1 the output goes to /dev/null. dup2 puts the chosen
            // descriptor in place of the inherited one before execv, and it survives the exec.
            dup2(stdoutFd >= 0 ? stdoutFd : null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execv(args[0], args.data());
            // Reached only when execv fails. _exit ends the child without running the exit
            // handlers or flushing the buffers it copied from the test process.
            _exit(127);
        }
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            kill(pid_, SIGCONT); // a stopped child takes the SIGTERM only then
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool Started() const { return pid_ > 0; }
    void Signal(int sig) const { kill(pid_, sig); }

  private:
    pid_t pid_ = -1;
};

// The exit status is 0 only if the interpreter starts and the import works, so a missing python3
// also counts as not installed.
bool DbusmockInstalled() {
    const std::string cmd = std::string(kPython) + " -c 'import dbusmock' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// The list goes in with a "stale" entry. Since the tests compare the complete result, they also
// prove that the call replaces what the list held instead of appending to it.
std::vector<std::string> Listing() {
    std::vector<String> list{u"stale"};
    TSerialPort::GetPairedBluetoothDevices(list);
    std::vector<std::string> r;
    for (const String& s : list)
        r.push_back(ToUtf8(s));
    return r;
}

class Bluez : public testing::Test {
  protected:
    void SetUp() override {
        if (!DbusmockInstalled())
            GTEST_SKIP() << "python3-dbusmock is not installed (scripts/setup-deps installs it)";
        const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        if (old)
            savedAddress_ = old;
        // mkdtemp writes the unique name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/pesalink-bus-XXXXXX";
        dir_ = mkdtemp(tmpl);
        StartBus();
    }

    void TearDown() override {
        // Order matters: the connection is closed while the daemon still runs, then the mock,
        // itself a client of the bus, is stopped, and the daemon goes last.
        if (bus_)
            sd_bus_flush_close_unref(bus_);
        mock_.reset();
        daemon_.reset();
        if (savedAddress_)
            setenv("DBUS_SYSTEM_BUS_ADDRESS", savedAddress_->c_str(), 1);
        else
            unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        if (!dir_.empty()) {
            // With an error_code, remove_all reports a failure there instead of throwing out of
            // TearDown.
            std::error_code ec;
            fs::remove_all(dir_, ec);
        }
    }

    // A bus daemon of its own; its address is the "system bus" from then on.
    void StartBus() {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const std::string address = "unix:path=" + (dir_ / "bus").string();
        daemon_ = std::make_unique<Child>(
            std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                                     "--address=" + address, "--print-address=1"},
            fds[1]);
        // The parent must drop its copy of the write end. Otherwise a daemon that dies early would
        // never show as end of file on fds[0], and the loop would sit out its timeout.
        close(fds[1]);
        std::string line;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        // Reads one character at a time up to the newline that ends the printed address. The 10
        // seconds apply to each wait, and a timeout, an error or end of file leaves the line
        // without a newline, which the assertion below catches.
        while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0 &&
               read(fds[0], &c, 1) == 1)
            line.push_back(c);
        close(fds[0]);
        ASSERT_NE(line.find('\n'), std::string::npos) << "dbus-daemon did not start";
        setenv("DBUS_SYSTEM_BUS_ADDRESS", line.substr(0, line.find('\n')).c_str(), 1);
        // sd_bus_open_system takes its address from the variable set just above, so the two lines
        // cannot be swapped.
        ASSERT_GE(sd_bus_open_system(&bus_), 0);
    }

    // The BlueZ stand-in; returns when it owns org.bluez.
    void StartMock() {
        // The mock inherits the environment at fork, so --system leads it to the private bus.
        // StartBus must have run before.
        mock_ = std::make_unique<Child>(std::vector<std::string>{
            kPython, "-m", "dbusmock", "--system", "--template", "bluez5"});
        ASSERT_TRUE(mock_->Started());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            sd_bus_message* reply = nullptr;
            // sd-bus stores a "b" value in an int; a bool here would be overwritten past its end.
            int owned = 0;
            // Asks the bus daemon itself, so the question gets an answer while the mock is still
            // starting. It is repeated every 50 ms for up to 20 seconds.
            if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "NameHasOwner", nullptr, &reply, "s",
                                   "org.bluez") >= 0 &&
                sd_bus_message_read(reply, "b", &owned) >= 0 && owned) {
                sd_bus_message_unref(reply);
                return;
            }
            sd_bus_message_unref(reply);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FAIL() << "the BlueZ mock did not appear on the bus";
    }

    // The types string must match the arguments one for one, "s" for a const char* and "i" for an
    // int, because they pass through C varargs unchecked. A failed call is reported with the D-Bus
    // error text, and the test goes on.
    template <class... A> void MockCall(const char* method, const char* types, A... args) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int rc = sd_bus_call_method(bus_, "org.bluez", "/", "org.bluez.Mock", method, &error,
                                          nullptr, types, args...);
        EXPECT_GE(rc, 0) << method << ": " << (error.message ? error.message : "");
        sd_bus_error_free(&error);
    }
    void AddAdapter(const char* hci) { MockCall("AddAdapter", "ss", hci, "pesalink-test"); }
    void AddDevice(const char* hci, const char* address, const char* name, bool paired) {
        MockCall("AddDevice", "sss", hci, address, name);
        if (paired)
            MockCall("PairDevice", "ssi", hci, address, 0);
    }

    sd_bus* bus_ = nullptr;
    std::unique_ptr<Child> mock_;

  private:
    fs::path dir_;
    std::optional<std::string> savedAddress_;
    std::unique_ptr<Child> daemon_;
};

TEST_F(Bluez, AdapterWithoutPairedDevices) {
    StartMock();
    AddAdapter("hci0");
    AddDevice("hci0", "11:22:33:44:55:66", "Seen, not paired", false);
    EXPECT_EQ(Listing(), std::vector<std::string>{kNone});
}

// BlueZ runs but there is no adapter to ask, or it is switched off: Bluetooth
// is unavailable, not "nothing paired".
TEST_F(Bluez, NoAdapterAtAll) {
    StartMock();
    EXPECT_EQ(Listing(), std::vector<std::string>{kWarn + "no hay ningún adaptador Bluetooth)"});
}

TEST_F(Bluez, AdapterSwitchedOff) {
    StartMock();
    AddAdapter("hci0");
    AddDevice("hci0", "00:0E:0E:12:34:56", "SH-B35", true);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // The adapter keeps its paired device, so the expected warning shows that the power state is
    // looked at before the devices are listed.
    const int rc = sd_bus_set_property(bus_, "org.bluez", "/org/bluez/hci0", "org.bluez.Adapter1",
                                       "Powered", &error, "b", 0);
    ASSERT_GE(rc, 0) << (error.message ? error.message : "");
    sd_bus_error_free(&error);
    EXPECT_EQ(Listing(), std::vector<std::string>{kWarn + "el adaptador hci0 está apagado)"});
}

TEST_F(Bluez, OnlyTheCurrentAdapterCounts) {
    // hci0 is current; a second adapter switched off changes nothing.
    StartMock();
    AddAdapter("hci0");
    AddAdapter("hci1");
    AddDevice("hci0", "00:0E:0E:12:34:56", "SH-B35", true);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ASSERT_GE(sd_bus_set_property(bus_, "org.bluez", "/org/bluez/hci1", "org.bluez.Adapter1",
                                  "Powered", &error, "b", 0),
              0);
    sd_bus_error_free(&error);
    EXPECT_EQ(Listing(), std::vector<std::string>{"SH-B35 (00:0E:0E:12:34:56)"});
}

TEST_F(Bluez, PairedDevicesInAddressOrder) {
    StartMock();
    AddAdapter("hci0");
    // Added out of order to test the sorting. The lower case address comes out in upper case, a
    // name that is empty or only blanks gives way to "Dispositivo Bluetooth", and "Báscula " keeps
    // its trailing blank, hence two spaces before the bracket.
    AddDevice("hci0", "00:0E:0E:12:34:56", "SH-B35", true);
    AddDevice("hci0", "aa:bb:cc:dd:ee:0f", "Báscula ", true);
    AddDevice("hci0", "00:0E:0E:00:00:01", "", true);
    AddDevice("hci0", "00:0E:0E:00:00:02", " \t ", true);
    AddDevice("hci0", "00:0E:0E:00:00:03", "Phone", false);
    EXPECT_EQ(Listing(), (std::vector<std::string>{
                             "Dispositivo Bluetooth (00:0E:0E:00:00:01)",
                             "Dispositivo Bluetooth (00:0E:0E:00:00:02)",
                             "SH-B35 (00:0E:0E:12:34:56)",
                             "Báscula  (AA:BB:CC:DD:EE:0F)",
                         }));
}

TEST_F(Bluez, DeviceWithoutNameProperty) {
    StartMock();
    AddAdapter("hci0");
    // BlueZ leaves Name out for a device that never told its name.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // Builds the device by hand. In the arguments, 3 is the number of properties, each given as
    // key, type and value, and the final 0 is an empty list of methods.
    const int rc =
        sd_bus_call_method(bus_, "org.bluez", "/", "org.freedesktop.DBus.Mock", "AddObject", &error,
                           nullptr, "ssa{sv}a(ssss)", "/org/bluez/hci0/dev_00_0E_0E_AB_CD_EF",
                           "org.bluez.Device1", 3, "Address", "s", "00:0E:0E:AB:CD:EF", "Paired",
                           "b", 1, "Adapter", "o", "/org/bluez/hci0", 0);
    ASSERT_GE(rc, 0) << (error.message ? error.message : "");
    sd_bus_error_free(&error);
    EXPECT_EQ(Listing(), std::vector<std::string>{"Dispositivo Bluetooth (00:0E:0E:AB:CD:EF)"});
}

TEST_F(Bluez, OnlyTheFirstAdaptersDevices) {
    StartMock();
    // hci10 is added first and also sorts first as plain text, yet hci2 is expected. Neither the
    // order of creation nor a simple string comparison would pass.
    AddAdapter("hci10");
    AddAdapter("hci2");
    AddAdapter("hci3");
    AddDevice("hci10", "00:00:00:00:10:01", "On hci10", true);
    AddDevice("hci2", "00:00:00:00:02:01", "On hci2", true);
    AddDevice("hci3", "00:00:00:00:03:01", "On hci3", true);
    EXPECT_EQ(Listing(), std::vector<std::string>{"On hci2 (00:00:00:00:02:01)"});
}

TEST_F(Bluez, NoBluezOnTheBus) {
    // The daemon answers for the missing name with its own message.
    EXPECT_EQ(Listing(), std::vector<std::string>{
                             kWarn + "The name org.bluez was not provided by any .service files)"});
}

TEST_F(Bluez, BluezThatNeverAnswers) {
    StartMock();
    AddAdapter("hci0");
    AddDevice("hci0", "00:0E:0E:12:34:56", "SH-B35", true);
    // A stopped process keeps its connection and its name, so the call is delivered but gets no
    // reply and has to run into its timeout.
    mock_->Signal(SIGSTOP);
    // The expected text is taken from the system's own error message instead of being written out,
    // so it follows the C library in use.
    const std::string reason = std::generic_category().message(ETIMEDOUT);
    EXPECT_EQ(Listing(), std::vector<std::string>{kWarn + reason + ")"});
}

TEST_F(Bluez, NoBusAtAll) {
    // Replaces the address StartBus had set. The socket path does not exist, so connecting fails
    // with ENOENT; TearDown puts the earlier value back.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/pesalink/bus", 1);
    const std::string reason = std::generic_category().message(ENOENT);
    EXPECT_EQ(Listing(), std::vector<std::string>{kWarn + reason + ")"});
}

} // namespace
