/*
 * Creates a pseudo-terminal pair, keeps the master side for the scale and offers the slave by
 * path, optionally under a symlink. Open comes first, because linking, changing the owner and the
 * peer check use the descriptor or path it sets. GiveTo covers the link only if MakeLink has
 * already succeeded. On destruction the link goes before the master is closed.
 */
#include "pty.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace vscale {
namespace {

std::string SysError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Fails when the path is missing or is not a link.
bool ReadLink(const std::string& path, std::string& target) {
    char buf[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    if (n < 0)
        return false;
    // readlink writes no terminating null, so its return value sets the length.
    target.assign(buf, static_cast<std::size_t>(n));
    return true;
}

} // namespace

VirtualPort::~VirtualPort() {
    RemoveLink();
    if (master_ >= 0)
        close(master_);
}

bool VirtualPort::Open(std::string& error) {
    // Non-blocking, so a full queue makes a write return at once instead of stalling the caller.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error = SysError("pty");
        return false;
    }
    const char* name = ptsname(master_);
    if (name == nullptr) {
        error = SysError("ptsname");
        return false;
    }
    slavePath_ = name;
    termios t{};
    if (tcgetattr(master_, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(master_, TCSANOW, &t);
    }
    // A fresh master does not report a hang-up until a slave has been opened and closed
    // once; doing that here makes "nobody connected" look the same from the start.
    const int s = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s < 0) {
        error = SysError(slavePath_);
        return false;
    }
    close(s);
    return true;
}

bool VirtualPort::MakeLink(const std::string& path, std::string& error) {
    struct stat st {};
    // lstat looks at the link itself, so one whose target is gone is still found.
    if (lstat(path.c_str(), &st) == 0) {
        std::string target;
        if (!S_ISLNK(st.st_mode) || !ReadLink(path, target) || target.rfind("/dev/pts/", 0) != 0) {
            error = path + " exists and is not an old link to a pseudo-terminal; not replacing it";
            return false;
        }
        if (unlink(path.c_str()) != 0) {
            error = SysError(path);
            return false;
        }
    }
    if (symlink(slavePath_.c_str(), path.c_str()) != 0) {
        error = SysError(path);
        return false;
    }
    // Recorded only after symlink succeeds, so RemoveLink has nothing to do after a refused path.
    link_ = path;
    return true;
}

void VirtualPort::RemoveLink() {
    if (link_.empty())
        return;
    // Only our own link: another run may have taken the name over meanwhile.
    std::string target;
    if (ReadLink(link_, target) && target == slavePath_)
        unlink(link_.c_str());
    link_.clear();
}

bool VirtualPort::GiveTo(unsigned uid, std::string& error) {
    if (chown(slavePath_.c_str(), uid, static_cast<gid_t>(-1)) != 0) {
        error = SysError(slavePath_);
        return false;
    }
    // lchown changes the link's own owner; chown would follow it to the slave.
    if (!link_.empty() && lchown(link_.c_str(), uid, static_cast<gid_t>(-1)) != 0) {
        error = SysError(link_);
        return false;
    }
    return true;
}

bool VirtualPort::PeerPresent() const {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 0) < 0)
        return false;
    // poll reports POLLHUP even though only POLLIN was requested.
    return (p.revents & POLLHUP) == 0;
}

void VirtualPort::DropQueued() const {
    tcflush(master_, TCIOFLUSH);
}

} // namespace vscale
