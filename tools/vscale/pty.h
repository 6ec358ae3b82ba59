// The pseudo-terminal the virtual scale sits on, and the optional symlink that names it.
#pragma once

#include <string>

namespace vscale {

class VirtualPort {
  public:
    VirtualPort() = default;
    VirtualPort(const VirtualPort&) = delete;
    VirtualPort& operator=(const VirtualPort&) = delete;
    ~VirtualPort();

    // Creates the pair in raw mode, so nothing the scale sends echoes back as a command.
    bool Open(std::string& error);
    // Points `path` at the slave. An old link to some /dev/pts/N (left by a killed run) is
    // replaced; anything else at that path is left alone and reported.
    bool MakeLink(const std::string& path, std::string& error);
    void RemoveLink();
    // Hands the port (and the link) to another user, so a port made by root can be opened
    // by the user's own programs.
    bool GiveTo(unsigned uid, std::string& error);

    int MasterFd() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }

    // Whether some program has the slave open. The master reports a hang-up while nobody does.
    bool PeerPresent() const;
    // Drops bytes queued in either direction, so a new opener never gets old frames.
    void DropQueued() const;

  private:
    int master_ = -1;
    std::string slavePath_;
    std::string link_;
};

} // namespace vscale
