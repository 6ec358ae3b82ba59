#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileIo.h"

namespace {

std::string SystemText(int Code) {
    return std::strerror(Code);
}

class TFd {
public:
    explicit TFd(int Fd) : FFd(Fd) {}
    ~TFd() {
        if (FFd >= 0)
            close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    // Closes now, so a late write error (NFS, full disk) is seen.
    bool Close() {
        const int fd = FFd;
        FFd = -1;
        return close(fd) == 0;
    }

private:
    int FFd;
};

bool WriteAll(int Fd, std::span<const std::uint8_t> Bytes) {
    std::size_t done = 0;
    while (done < Bytes.size()) {
        const ssize_t n = write(Fd, Bytes.data() + done, Bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A name no other save is using, in the target's folder so the rename stays on one file system.
int CreateTempBeside(const std::filesystem::path& Path, std::filesystem::path& Temp) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        Temp = Path;
        Temp += ".tmp" + std::to_string(getpid()) + "-" + std::to_string(++counter);
        const int fd = open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Best effort: only root may give a file away, and a failure here costs nothing but the mode.
void KeepOwnerAndMode(int Fd, const struct stat& Old) {
    if (Old.st_uid != geteuid() || Old.st_gid != getegid()) {
        [[maybe_unused]] const int ignored = fchown(Fd, Old.st_uid, Old.st_gid);
    }
    fchmod(Fd, Old.st_mode & 07777);
}

void SyncFolder(const std::filesystem::path& Folder) {
    const int fd = open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

TReadResult ReadFileBytes(const std::filesystem::path& Path, std::size_t MaxBytes,
                          std::vector<std::uint8_t>& Bytes, std::string& Error) {
    Bytes.clear();
    // Non-blocking, so a FIFO put in the file's place cannot hang the start-up.
    TFd fd(open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return TReadResult::Missing;
        Error = SystemText(errno);
        return TReadResult::Failed;
    }
    struct stat st;
    if (fstat(fd.Get(), &st) != 0) {
        Error = SystemText(errno);
        return TReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        Error = SystemText(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return TReadResult::Failed;
    }
    // The size is only a hint; reading stops one byte past the cap whatever the file claims.
    Bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), MaxBytes) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == Bytes.size()) {
            if (got > MaxBytes)
                break;
            Bytes.resize(std::min(Bytes.size() * 2, MaxBytes + 1));
        }
        const ssize_t n = read(fd.Get(), Bytes.data() + got, Bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Error = SystemText(errno);
            Bytes.clear();
            return TReadResult::Failed;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got > MaxBytes) {
        Bytes.clear();
        return TReadResult::TooLarge;
    }
    Bytes.resize(got);
    return TReadResult::Ok;
}

bool ReplaceFileBytes(const std::filesystem::path& Link, std::span<const std::uint8_t> Bytes,
                      std::string& Error) {
    // A settings file that is a symbolic link is updated where it points, not replaced by a copy.
    std::error_code ec;
    std::filesystem::path Path = Link;
    if (std::filesystem::is_symlink(Link, ec)) {
        const std::filesystem::path target = std::filesystem::canonical(Link, ec);
        if (!ec)
            Path = target;
    }
    struct stat old;
    const bool exists = stat(Path.c_str(), &old) == 0;
    if (exists) {
        // A write-protected file stays as it is, as a direct write to it would.
        const int probe = open(Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) {
            Error = SystemText(errno);
            return false;
        }
        close(probe);
    }

    std::filesystem::path temp;
    TFd fd(CreateTempBeside(Path, temp));
    if (fd.Get() < 0) {
        Error = SystemText(errno);
        return false;
    }
    if (exists)
        KeepOwnerAndMode(fd.Get(), old);
    if (!WriteAll(fd.Get(), Bytes) || fsync(fd.Get()) != 0 || !fd.Close() ||
        rename(temp.c_str(), Path.c_str()) != 0) {
        Error = SystemText(errno);
        unlink(temp.c_str());
        return false;
    }
    SyncFolder(Path.parent_path());
    return true;
}
