/*
 * Runs the program under test as a child with redirected standard streams, and separately opens
 * the serial port that the child offers. Start comes first: it sets the pid and the parent's
 * descriptor ends that the other process methods use. Wait reaps the child and resets the pid, so
 * the destructor kills just a child nobody waited for. Timed reads fix a deadline once and poll
 * for what is left of it. On the port side, bytes that arrive behind a line stay buffered for the
 * next read.
 */
#include "scale_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as "wait forever".
int MsLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A rate without a case becomes B9600 and reports no error: 9600 itself takes that path, and so
// would 38400.
speed_t SpeedConstant(unsigned baud) {
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 19200:
        return B19200;
    case 115200:
        return B115200;
    default:
        return B9600;
    }
}

} // namespace

ScaleProcess::~ScaleProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, out_, err_})
        if (fd >= 0)
            close(fd);
}

bool ScaleProcess::Start(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         Input input) {
    int in[2], out[2], err[2];
    // Without close-on-exec the child would keep the write end of its own stdin pipe and never see
    // the end of its input.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return false;
    switch (input) {
    case Input::Pipe:
        if (pipe2(in, O_CLOEXEC) != 0)
            return false;
        break;
    case Input::Terminal:
        // in[1] is the terminal's master (the test types there), in[0] its slave.
        if (openpty(&in[1], &in[0], nullptr, nullptr, nullptr) != 0)
            return false;
        fcntl(in[0], F_SETFD, FD_CLOEXEC);
        fcntl(in[1], F_SETFD, FD_CLOEXEC);
        break;
    case Input::DevNull:
        in[0] = open("/dev/null", O_RDONLY | O_CLOEXEC);
        in[1] = -1;
        if (in[0] < 0)
            return false;
        break;
    }
    pid_ = fork();
    if (pid_ < 0)
        return false;
    if (pid_ == 0) {
        // The copies dup2 makes lack the close-on-exec flag, so 0 to 2 survive execv while the
        // originals close.
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        static std::string bin = VSCALE_BIN;
        argv.push_back(bin.data());
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the test runner; 127 is the
        // shell's code for a command that could not be run.
        _exit(127);
    }
    close(in[0]);
    // While the parent held these write ends, reading out_ or err_ could not reach end of file.
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    // Lets Stderr return what is there now instead of blocking while the program runs.
    fcntl(err_, F_SETFL, O_NONBLOCK);
    return true;
}

std::string ScaleProcess::FirstLine(int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (outBuf_.find('\n') == std::string::npos) {
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, MsLeft(end)) <= 0)
            return {};
        char buf[256];
        const ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0)
            return {};
        outBuf_.append(buf, static_cast<std::size_t>(n));
    }
    // The line stays in outBuf_, so a second call returns the same one.
    return outBuf_.substr(0, outBuf_.find('\n'));
}

void ScaleProcess::Write(const std::string& text) {
    if (write(in_, text.data(), text.size()) < 0)
        return;
}

void ScaleProcess::CloseStdin() {
    close(in_);
    in_ = -1;
}

void ScaleProcess::TypeEndOfInput() {
    termios t{};
    if (tcgetattr(in_, &t) != 0)
        return;
    // Asks the terminal which character ends input rather than assuming Ctrl-D; the terminal layer
    // turns it into an end of file.
    Write(std::string(1, static_cast<char>(t.c_cc[VEOF])));
}

bool ScaleProcess::Running() {
    // WNOWAIT leaves the exit status for Wait.
    siginfo_t info{};
    // With WNOHANG, waitid also succeeds when the child has not exited; the zeroed si_pid then
    // tells the two cases apart.
    return pid_ > 0 &&
           waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

void ScaleProcess::Signal(int sig) {
    kill(pid_, sig);
}

int ScaleProcess::Wait(int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (MsLeft(end) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    // Death by a signal maps to 128 plus its number, so an unhandled SIGTERM (15) gives 143, not
    // 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ScaleProcess::Stderr() {
    std::string s;
    char buf[1024];
    ssize_t n;
    while ((n = read(err_, buf, sizeof buf)) > 0)
        s.append(buf, static_cast<std::size_t>(n));
    return s;
}

PortOpener::~PortOpener() {
    Close();
}

bool PortOpener::Open(const std::string& path, unsigned baud) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    return SetBaud(baud);
}

bool PortOpener::SetBaud(unsigned baud) {
    termios t{};
    if (tcgetattr(fd_, &t) != 0)
        return false;
    // Raw mode stops echo and CR/LF translation, so tests see the exact bytes of a frame.
    cfmakeraw(&t);
    t.c_cflag |= CREAD | CLOCAL;
    cfsetispeed(&t, SpeedConstant(baud));
    cfsetospeed(&t, SpeedConstant(baud));
    return tcsetattr(fd_, TCSANOW, &t) == 0;
}

void PortOpener::Close() {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    buf_.clear();
}

void PortOpener::Send(const std::string& bytes) {
    if (write(fd_, bytes.data(), bytes.size()) < 0)
        return;
}

std::string PortOpener::ReadFor(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    std::string got;
    // Bytes left over from ReadLine come first, to keep the order of arrival.
    got.swap(buf_);
    for (int left = ms; left > 0; left = MsLeft(end)) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, left) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n > 0)
            got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

std::string PortOpener::ReadLine(int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (buf_.find('\n') == std::string::npos) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, MsLeft(end)) <= 0)
            return {};
        char buf[4096];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n > 0)
            buf_.append(buf, static_cast<std::size_t>(n));
    }
    const std::size_t lf = buf_.find('\n');
    std::string line = buf_.substr(0, lf + 1);
    // With "a\nb" buffered, "a\n" is returned and "b" waits for the next read.
    buf_.erase(0, lf + 1);
    return line;
}
