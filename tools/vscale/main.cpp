// vscale: a scale indicator on a pseudo-terminal, for trying Pesalink without a scale.
#include "line_settings.h"
#include "options.h"
#include "pty.h"
#include "scale_loop.h"
#include "weight_model.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <random>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Ctrl-C, kill and a closed terminal all reach the loop as a readable fd, so the link is
// removed on the normal way out.
int StopSignalsFd() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    // Blocking comes first: an unblocked signal would still take its default action and end the
    // process before signalfd could deliver it.
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0)
        return -1;
    // A write to a closed pipe then fails with an error instead of killing the program.
    std::signal(SIGPIPE, SIG_IGN);
    return signalfd(-1, &set, SFD_CLOEXEC);
}

// Who should own the port: the --user given, or, when root runs it through sudo, the user
// who ran sudo (a root-owned pty is closed to the user's window).
bool PortOwner(const std::string& user, bool& give, unsigned& uid, std::string& error) {
    // Returning true with give still false means the port keeps its owner; false is kept for a
    // --user name that is not found.
    give = false;
    if (!user.empty()) {
        const passwd* pw = getpwnam(user.c_str());
        if (pw == nullptr) {
            error = "unknown user " + user;
            return false;
        }
        give = true;
        uid = pw->pw_uid;
        return true;
    }
    const char* sudoUid = std::getenv("SUDO_UID");
    // The variable counts only for root, since an ordinary user's environment can hold it too. A
    // value that is not entirely a number is passed over and ownership stays as it is.
    if (getuid() == 0 && sudoUid != nullptr) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(sudoUid, &end, 10);
        if (end != sudoUid && *end == '\0') {
            give = true;
            uid = static_cast<unsigned>(v);
        }
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace vscale;
    Options options;
    std::string error;
    // Exit code 2 stands for options that cannot be honoured, 1 for a failure of the system during
    // setup.
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "vscale: %s\n(vscale --help)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }
    // Done before the port and link exist, so a Ctrl-C during setup stays pending and reaches the
    // loop instead of ending the program with the link left behind.
    const int signalFd = StopSignalsFd();
    if (signalFd < 0) {
        std::perror("vscale: signals");
        return 1;
    }
    VirtualPort port;
    if (!port.Open(error)) {
        std::fprintf(stderr, "vscale: %s\n", error.c_str());
        return 1;
    }
    // The trial changes the line settings for a moment, so it runs before the path is printed and
    // a reader could open the port.
    if (options.onlyFormat && !CharFormatSticks(port.MasterFd(), *options.onlyFormat)) {
        std::fprintf(stderr,
                     "vscale: this system's pseudo-terminals cannot show the character format "
                     "%s (Linux always reports 8N1), so --only-format %s would never answer\n",
                     CharFormatText(*options.onlyFormat).c_str(),
                     CharFormatText(*options.onlyFormat).c_str());
        return 2;
    }
    if (!options.link.empty() && !port.MakeLink(options.link, error)) {
        std::fprintf(stderr, "vscale: %s\n", error.c_str());
        return 1;
    }
    bool give = false;
    unsigned uid = 0;
    if (!PortOwner(options.user, give, uid, error) || (give && !port.GiveTo(uid, error))) {
        std::fprintf(stderr, "vscale: %s\n", error.c_str());
        return 1;
    }
    // Printed only once link and owner are in place, so a script can open the port as soon as it
    // reads the line. The flush is needed because stdout is buffered in full when it goes to a
    // pipe.
    std::printf("%s\n", port.SlavePath().c_str());
    std::fflush(stdout);

    ModelParams params;
    params.decimals = options.Decimals();
    params.initialLoad = options.weight;
    params.settleSeconds = options.settle;
    params.drift = options.drift;
    params.autoSeconds = options.autoSeconds;
    params.capacity = options.capacity;
    // Without --seed each run gets a random one; --log prints the value used, so a run can be
    // repeated by passing it back.
    params.seed = options.seed ? *options.seed : std::random_device{}();
    if (options.log)
        std::fprintf(stderr, "vscale: seed %u\n", static_cast<unsigned>(params.seed));
    WeightModel model(params);

    ScaleLoop loop(options, port, model);
    const int code = loop.Run(signalFd);
    close(signalFd);
    return code;
}
