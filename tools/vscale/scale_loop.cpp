#include "scale_loop.h"

#include "frames.h"
#include "line_settings.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace vscale {
namespace {

// A real indicator does not wait for a reader: frames beyond this are dropped.
constexpr std::size_t kMaxQueued = 4096;
// How often the loop looks for a program opening or closing the port.
constexpr auto kPeerCheck = std::chrono::milliseconds(50);

} // namespace

// Options, port and model are held by reference and must outlive the loop. The model's clock
// starts here, so time spent before Run counts in the first advance.
ScaleLoop::ScaleLoop(const Options& options, VirtualPort& port, WeightModel& model)
    : o_(options), port_(port), model_(model), stdinOpen_(!options.noStdin),
      lastAdvance_(Clock::now()) {}

void ScaleLoop::Log(const std::string& text) const {
    if (o_.log)
        std::fprintf(stderr, "vscale: %s\n", text.c_str());
}

void ScaleLoop::CheckPeer() {
    const bool present = port_.PeerPresent();
    if (present == peer_)
        return;
    peer_ = present;
    if (!present) {
        // What is still queued belongs to this connection; the next opener must not get it.
        // (Flushing on arrival instead would drop a request sent right after opening.)
        port_.DropQueued();
        out_.clear();
        splitter_ = CommandSplitter();
        xkRequests_ = Xk3190Requests();
        Log("port closed by the other program");
        return;
    }
    LineSettings s;
    if (ReadLineSettings(port_.MasterFd(), s))
        Log("port opened at " + std::to_string(s.baud) + " " + CharFormatText(s.format));
    else
        Log("port opened");
}

// Reads the settings anew on each call, since the other program can change them while the port is
// open. With onlyBaud 9600, a line at 19200 is refused; with no restriction set, nothing is read.
bool ScaleLoop::LineMatches(std::string& why) const {
    if (o_.onlyBaud == 0 && !o_.onlyFormat)
        return true;
    LineSettings s;
    if (!ReadLineSettings(port_.MasterFd(), s)) {
        why = "line settings unreadable";
        return false;
    }
    if ((o_.onlyBaud != 0 && s.baud != o_.onlyBaud) ||
        (o_.onlyFormat && s.format != *o_.onlyFormat)) {
        why = "line at " + std::to_string(s.baud) + " " + CharFormatText(s.format);
        return false;
    }
    return true;
}

Reading ScaleLoop::Shown() const {
    const ModelState m = model_.State();
    Reading r;
    r.gross = m.gross;
    r.tare = m.tare;
    r.tareActive = m.tareActive;
    r.stable = m.stable;
    r.unit = o_.unit;
    r.decimals = o_.Decimals();
    r.condition = o_.condition;
    r.pieces = o_.pieces;
    r.checksum = o_.checksum;
    r.a22 = o_.a22;
    return r;
}

// byOperator only decides whether a refusal is reported: the operator sees the reason on stderr
// even with logging off, while timed and requested frames are skipped silently.
void ScaleLoop::SendFrame(bool byOperator) {
    std::string why;
    if (!peer_ || !LineMatches(why)) {
        if (byOperator)
            std::fprintf(stderr, "vscale: frame not sent: %s\n",
                         peer_ ? why.c_str() : "no program has the port open");
        return;
    }
    Send(FormatFrame(o_.format, Shown(), o_.eol));
}

void ScaleLoop::Send(const std::string& frame) {
    // Drops the whole frame rather than cutting it. With 4080 bytes queued, a 16-byte frame still
    // fits, but a 17-byte one does not.
    if (out_.size() + frame.size() > kMaxQueued) {
        Log("frame dropped, the other program is not reading");
        return;
    }
    Log("TX " + Escaped(frame));
    out_ += frame;
    Flush();
}

void ScaleLoop::Flush() {
    while (!out_.empty()) {
        const ssize_t n = write(port_.MasterFd(), out_.data(), out_.size());
        if (n <= 0)
            return; // EAGAIN: the loop waits for POLLOUT; EIO: the peer check cleans up
        // A write may take only part of the queue; the rest stays at the front, so byte order is
        // kept.
        out_.erase(0, static_cast<std::size_t>(n));
    }
}

void ScaleLoop::ReadPort() {
    char buf[4096];
    const ssize_t n = read(port_.MasterFd(), buf, sizeof buf);
    if (n <= 0)
        return;
    const std::string_view bytes(buf, static_cast<std::size_t>(n));
    std::string why;
    if (!LineMatches(why)) {
        // At the wrong speed a scale understands nothing.
        Log("RX ignored (" + why + "): " + Escaped(bytes));
        return;
    }
    Log("RX " + Escaped(bytes));
    if (o_.format == FrameFormat::Xk3190Comandos)
        for (const std::string& request : xkRequests_.Feed(bytes))
            AnswerXk3190(request);
    for (const std::string& command : splitter_.Feed(bytes)) {
        if (o_.format == FrameFormat::Nci) {
            AnswerNci(command);
            continue;
        }
        switch (ClassifyPortCommand(command, o_.commands)) {
        case PortAction::Zero:
            model_.Zero();
            break;
        case PortAction::Tare:
            if (o_.ignoreTare)
                Log("T ignored (--ignore-tare)");
            else
                model_.Tare();
            break;
        case PortAction::Request:
            if (o_.mode == SendMode::Demand)
                SendFrame(false);
            break;
        case PortAction::Ignore:
            break;
        }
    }
}

// An NCI scale speaks only when asked: W weight and status, S status, Z zero and status,
// anything else a question mark.
void ScaleLoop::AnswerNci(const std::string& command) {
    if (command == "W") {
        SendFrame(false);
    } else if (command == "S" || command == "Z") {
        if (command == "Z")
            model_.Zero();
        // Goes straight to Send, without the checks in SendFrame; ReadPort has already matched the
        // line.
        Send(NciStatusAnswer(Shown()));
    } else if (command == "T" && !o_.ignoreTare) {
        // T gets no reply. With ignoreTare set, this branch is skipped and T is answered as an
        // unknown command.
        model_.Tare();
    } else if (command != "CR") {
        Send(NciUnknownAnswer());
    }
}

// An XK3190 in command mode answers only requests addressed to it whose checksum
// holds; the A22 also zeroes and tares on request.
void ScaleLoop::AnswerXk3190(const std::string& request) {
    const Xk3190Reply r = Xk3190Answer(request, o_.address, o_.a22);
    switch (r.verb) {
    case Xk3190Verb::Zero:
        model_.Zero();
        break;
    case Xk3190Verb::Tare:
        if (!o_.ignoreTare)
            model_.Tare();
        break;
    case Xk3190Verb::Send:
        Send(Xk3190WeightAnswer(Shown(), request[2], o_.address, o_.a22));
        return;
    case Xk3190Verb::None:
        break;
    }
    if (!r.answer.empty())
        Send(r.answer);
}

// Tare from the operator works even with ignoreTare, which covers only commands from the port.
void ScaleLoop::HandleOperatorLine(const std::string& line, bool& quit) {
    const OperatorCommand c = ParseOperatorLine(line);
    switch (c.verb) {
    case OperatorVerb::Load:
        model_.Load(c.value);
        break;
    case OperatorVerb::Unload:
        model_.Unload();
        break;
    case OperatorVerb::Print:
        SendFrame(true);
        break;
    case OperatorVerb::Zero:
        model_.Zero();
        break;
    case OperatorVerb::Tare:
        model_.Tare();
        break;
    case OperatorVerb::Quit:
        quit = true;
        break;
    case OperatorVerb::BadNumber:
        std::fprintf(stderr, "vscale: load needs a number, e.g. load 12.5\n");
        break;
    case OperatorVerb::Empty:
    case OperatorVerb::Unknown:
        // The print key of a printing indicator: any line sends.
        if (o_.mode == SendMode::Print)
            SendFrame(true);
        else if (c.verb == OperatorVerb::Unknown)
            std::fprintf(stderr, "vscale: unknown command (load N, unload, p, z, t, q)\n");
        break;
    }
}

void ScaleLoop::ReadStdin(bool& quit) {
    char buf[1024];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        // Takes stdin out of the poll set; at end of input it would report ready on every pass.
        stdinOpen_ = false;
        // Ctrl-D at a terminal is the operator leaving. Started from a script or a service,
        // stdin is /dev/null or a pipe that closes at once: the scale must keep running then,
        // until a signal stops it.
        if (isatty(STDIN_FILENO))
            quit = true;
        else
            Log("standard input closed; running until a signal");
        return;
    }
    // A line may arrive over several reads, so the partial text stays in stdinLine_. Characters
    // beyond 256 are discarded up to the newline, and input after a quitting line is not handled.
    for (ssize_t i = 0; i < n && !quit; ++i) {
        if (buf[i] == '\n') {
            HandleOperatorLine(stdinLine_, quit);
            stdinLine_.clear();
        } else if (stdinLine_.size() < 256) {
            stdinLine_ += buf[i];
        }
    }
}

int ScaleLoop::Run(int signalFd) {
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / o_.rate));
    auto nextFrame = Clock::now() + period;
    bool quit = false;
    while (!quit) {
        const auto now = Clock::now();
        model_.Advance(std::chrono::duration<double>(now - lastAdvance_).count());
        lastAdvance_ = now;
        CheckPeer();
        if (o_.mode == SendMode::Continuous && o_.format != FrameFormat::Nci &&
            o_.format != FrameFormat::Xk3190Comandos && now >= nextFrame) {
            SendFrame(false);
            nextFrame += period;
            if (nextFrame < now) // the machine stalled: do not send a burst to catch up
                nextFrame = now + period;
        }

        auto wait = kPeerCheck;
        if (o_.mode == SendMode::Continuous)
            wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      nextFrame - Clock::now()) +
                                      std::chrono::milliseconds(1));
        pollfd fds[3];
        nfds_t count = 0;
        fds[count++] = {signalFd, POLLIN, 0};
        const int stdinSlot = stdinOpen_ ? static_cast<int>(count) : -1;
        if (stdinOpen_)
            fds[count++] = {STDIN_FILENO, POLLIN, 0};
        const int portSlot = peer_ ? static_cast<int>(count) : -1;
        if (peer_)
            fds[count++] = {port_.MasterFd(),
                            static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0};
        const int ready = poll(fds, count, static_cast<int>(std::max<long long>(0, wait.count())));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::perror("vscale: poll");
            return 1;
        }
        if (fds[0].revents != 0) {
            Log("signal received, stopping");
            break;
        }
        if (stdinSlot >= 0 && fds[stdinSlot].revents != 0)
            ReadStdin(quit);
        if (portSlot >= 0 && (fds[portSlot].revents & POLLIN))
            ReadPort();
        if (portSlot >= 0 && (fds[portSlot].revents & POLLOUT))
            Flush();
    }
    return 0;
}

} // namespace vscale
