// POSIX serial lines: termios on a non-blocking descriptor.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "SerialOs.h"
#include "SerialTermios_posix.h"

namespace {

constexpr int kIdleMs = 20;
// Under a steady stream, what arrives within this span after a hand-over goes over
// as one batch: a scale at 60 frames a second then costs twenty hand-overs a second,
// at 600 twenty instead of six hundred, and no byte waits longer than this. The
// window repaints every 100 ms, so half of that is never seen; a line quiet for
// longer than the span (a scale of up to twenty frames a second) is handed over as
// it comes.
constexpr std::uint32_t kBatchWindowMs = 50;
constexpr int kWriteTimeoutMs = 1000;

int Fd(TOsHandle h) {
    return static_cast<int>(h);
}

// What a read or an ioctl answers once the device has gone: a USB adapter pulled
// out, a pty whose master closed, a Bluetooth link hung up.
bool ErrorOfLostDevice(int e) {
    return e == EIO || e == ENXIO || e == ENODEV;
}

class TPosixSerialOs final : public ISerialOs {
  public:
    TOsHandle Open(const String& PortName) override {
        const std::string path = ToUtf8(PortName);
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            FError = errno;
            return kInvalidOsHandle;
        }
        // TIOCEXCL keeps other opens out, but root passes it; the lock holds for all.
        if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) {
            FError = errno;
            ::close(fd);
            return kInvalidOsHandle;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            FError = errno == EWOULDBLOCK ? EBUSY : errno;
            ::ioctl(fd, TIOCNXCL);
            ::close(fd);
            return kInvalidOsHandle;
        }
        // The receive thread sleeps in poll until data comes or this pipe is written.
        int wake[2];
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            FError = errno;
            ::ioctl(fd, TIOCNXCL);
            ::close(fd);
            return kInvalidOsHandle;
        }
        std::lock_guard<std::mutex> guard(FWakeLock);
        FWakes[fd] = {wake[0], wake[1], false};
        return static_cast<TOsHandle>(fd);
    }

    int LastError() override { return FError.load(); }

    bool GetCommState(TOsHandle h, TCommState& st) override {
        termios t{};
        if (::tcgetattr(Fd(h), &t) != 0)
            return false;
        st = TCommState{};
        st.BaudRate = static_cast<std::int32_t>(cfgetospeed(&t));
        st.XonChar = static_cast<char>(t.c_cc[VSTART]);
        st.XoffChar = static_cast<char>(t.c_cc[VSTOP]);
        return true;
    }

    bool SetCommState(TOsHandle h, const TCommState& st) override {
        termios t{};
        if (::tcgetattr(Fd(h), &t) != 0)
            return false;
        bool customBaud = false;
        if (!BuildTermios(t, st, customBaud)) {
            errno = EINVAL;
            return false;
        }
        if (::tcsetattr(Fd(h), TCSANOW, &t) != 0)
            return false;
        return !customBaud || SetCustomBaud(Fd(h), st.BaudRate);
    }

    bool SetTimeouts(TOsHandle h) override {
        // Non-blocking descriptor and VMIN=VTIME=0: reads return at once. The write
        // limit is kept by Write itself.
        termios t{};
        if (::tcgetattr(Fd(h), &t) != 0)
            return false;
        if (t.c_cc[VMIN] == 0 && t.c_cc[VTIME] == 0)
            return true;
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        return ::tcsetattr(Fd(h), TCSANOW, &t) == 0;
    }

    void Purge(TOsHandle h) override { ::tcflush(Fd(h), TCIOFLUSH); }

    void SetDTR(TOsHandle h, bool Active) override { SetLine(h, TIOCM_DTR, Active); }
    void SetRTS(TOsHandle h, bool Active) override { SetLine(h, TIOCM_RTS, Active); }

    bool GetModemStatus(TOsHandle h, std::uint32_t& Bits) override {
        int lines = 0;
        if (::ioctl(Fd(h), TIOCMGET, &lines) != 0)
            return false;
        Bits = 0;
        if (lines & TIOCM_CTS)
            Bits |= kMsCtsOn;
        if (lines & TIOCM_DSR)
            Bits |= kMsDsrOn;
        if (lines & TIOCM_RNG)
            Bits |= kMsRingOn;
        if (lines & TIOCM_CAR)
            Bits |= kMsRlsdOn;
        return true;
    }

    std::uint32_t BytesWaiting(TOsHandle h) override {
        int n = 0;
        if (::ioctl(Fd(h), FIONREAD, &n) != 0) {
            if (ErrorOfLostDevice(errno))
                MarkLost(h);
            return 0;
        }
        return n < 0 ? 0 : static_cast<std::uint32_t>(n);
    }

    bool Read(TOsHandle h, std::uint8_t* Buffer, std::uint32_t Count,
              std::uint32_t& BytesRead) override {
        BytesRead = 0;
        ssize_t r;
        do {
            r = ::read(Fd(h), Buffer, Count);
        } while (r < 0 && errno == EINTR);
        if (r < 0) {
            const int e = errno;
            if (ErrorOfLostDevice(e))
                MarkLost(h);
            return e == EAGAIN || e == EWOULDBLOCK;
        }
        BytesRead = static_cast<std::uint32_t>(r);
        return true;
    }

    bool Write(TOsHandle h, const std::uint8_t* Data, std::uint32_t Count,
               std::uint32_t& Written) override {
        Written = 0;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
        while (Written < Count) {
            const ssize_t r = ::write(Fd(h), Data + Written, Count - Written);
            if (r > 0) {
                Written += static_cast<std::uint32_t>(r);
                continue;
            }
            if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                if (ErrorOfLostDevice(errno))
                    MarkLost(h);
                return false;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false; // held back (flow control, a full queue) for a second
            pollfd p{Fd(h), POLLOUT, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
                return false;
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
                MarkLost(h);
                return false;
            }
        }
        return true;
    }

    void Close(TOsHandle h) override {
        ::ioctl(Fd(h), TIOCNXCL);
        ::close(Fd(h));
        std::lock_guard<std::mutex> guard(FWakeLock);
        const auto it = FWakes.find(Fd(h));
        if (it == FWakes.end())
            return;
        ::close(it->second.Read);
        ::close(it->second.Write);
        FWakes.erase(it);
    }

    void IdleWait(TOsHandle h) override {
        const int wake = WakeFd(h);
        pollfd p[2] = {{Fd(h), POLLIN, 0}, {wake, POLLIN, 0}};
        // Without a pipe to end it, the wait is bounded as a 20 ms turn.
        if (::poll(p, 2, wake < 0 ? kIdleMs : -1) <= 0 || p[1].revents != 0)
            return;
        // A hang-up is the device gone: a USB adapter pulled out, a pty whose
        // master closed, a Bluetooth link dropped (CLOCAL keeps a mere carrier drop
        // from hanging up). A quiet line never says so.
        const bool hungUp = (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        if (hungUp)
            MarkLost(h);
        // Readable with nothing queued is end of file: the far end or the device
        // is gone, and poll would answer at once for ever.
        if (hungUp || BytesWaiting(h) == 0)
            GatherWait(h, kIdleMs);
    }

    bool IdleWaitEndsOnData() override { return true; }

    void WakeIdle(TOsHandle h) override {
        std::lock_guard<std::mutex> guard(FWakeLock);
        const auto it = FWakes.find(Fd(h));
        if (it == FWakes.end())
            return;
        const char one = 1;
        // Never read back: the pipe stays readable, so every later wait ends at once.
        [[maybe_unused]] const ssize_t r = ::write(it->second.Write, &one, 1);
    }

    std::uint32_t BatchWindowMs() override { return kBatchWindowMs; }

    void GatherWait(TOsHandle h, std::uint32_t Ms) override {
        pollfd p{WakeFd(h), POLLIN, 0};
        // Without its pipe (a handle this object did not open) poll just sleeps.
        ::poll(&p, 1, static_cast<int>(Ms));
    }

    void Pause() override { std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs)); }

    bool DeviceLost(TOsHandle h) override {
        std::lock_guard<std::mutex> guard(FWakeLock);
        const auto it = FWakes.find(Fd(h));
        return it != FWakes.end() && it->second.Lost;
    }

    bool DevicePresent(const String& PortName) override {
        // Through links too: a link left pointing at a node that went is no device.
        struct stat st {};
        return ::stat(ToUtf8(PortName).c_str(), &st) == 0;
    }

  private:
    static void SetLine(TOsHandle h, int line, bool on) {
        ::ioctl(Fd(h), on ? TIOCMBIS : TIOCMBIC, &line);
    }

    void MarkLost(TOsHandle h) {
        std::lock_guard<std::mutex> guard(FWakeLock);
        const auto it = FWakes.find(Fd(h));
        if (it != FWakes.end())
            it->second.Lost = true;
    }

    int WakeFd(TOsHandle h) {
        std::lock_guard<std::mutex> guard(FWakeLock);
        const auto it = FWakes.find(Fd(h));
        return it == FWakes.end() ? -1 : it->second.Read;
    }

    // What each open line keeps beside its descriptor.
    struct TWakePipe {
        int Read;
        int Write;
        bool Lost; // the device has gone
    };

    std::atomic<int> FError{0}; // opens may run on several threads
    std::mutex FWakeLock;
    std::map<int, TWakePipe> FWakes; // by line descriptor
};

} // namespace

std::shared_ptr<ISerialOs> MakeSerialOs() {
    return std::make_shared<TPosixSerialOs>();
}
