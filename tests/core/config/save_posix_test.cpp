// What only POSIX systems can show: writes cut short for any user (the file size limit
// binds root too), file modes and symbolic links.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "TempDir.h"
#include "uConfigBascula.h"

namespace {

// Lowers the size limit of files written by this process for one scope; writes past it fail
// with EFBIG instead of raising SIGXFSZ.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes) {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit lowered = FOld;
        lowered.rlim_cur = Bytes;
        FActive = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    bool Active() const { return FActive; }

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
    bool FActive = false;
};

} // namespace

TEST(SavePosixFailure, OldFileStaysByteIdenticalAndNothingIsLeftBehind) {
    // Sizes below, at and just past the old file's: each write stops somewhere else.
    const std::string old = "[Otra]\r\nK=1\r\n[Bascula]\r\nDecimales=2\r\n";
    for (rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{16}, rlim_t{old.size()}, rlim_t{200}}) {
        TTempDir dir;
        const auto file = dir.Path() / "bascula_config.ini";
        WriteBytes(file, old);
        TBasculaConfig c(file);
        c.Load();
        c.SetPort(u"COM7");
        std::string what;
        {
            TFileSizeLimit small(limit);
            ASSERT_TRUE(small.Active());
            try {
                c.Save();
            } catch (const EConfigWriteError& e) {
                what = e.what();
            }
        }
        EXPECT_EQ(what.rfind("No se pudo escribir el archivo de configuración " + file.string() +
                                 ": File too large",
                             0),
                  0u)
            << "limit " << limit << ": " << what;
        EXPECT_EQ(ReadBytes(file), old) << limit;
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"bascula_config.ini"}) << limit;

        // The same object saves fine once the disk has room again.
        c.Save();
        TBasculaConfig reloaded(file);
        reloaded.Load();
        EXPECT_EQ(reloaded.Port(), u"COM7");
        EXPECT_EQ(reloaded.Decimales(), 2);
    }
}

TEST(SavePosixFailure, NewFileIsNotCreatedHalfWritten) {
    TTempDir dir;
    const auto file = dir.Path() / "bascula_config.ini";
    TBasculaConfig c(file);
    {
        TFileSizeLimit small(50);
        ASSERT_TRUE(small.Active());
        EXPECT_THROW(c.Save(), EConfigWriteError);
    }
    EXPECT_TRUE(dir.Names().empty());
}

TEST(SavePosix, KeepsModeOfTheOldFile) {
    TTempDir dir;
    const auto file = dir.Path() / "bascula_config.ini";
    WriteBytes(file, "[Bascula]\n");
    namespace fs = std::filesystem;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    TBasculaConfig(file).Save();
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(SavePosix, SymbolicLinkIsFollowed) {
    TTempDir dir;
    namespace fs = std::filesystem;
    fs::create_directory(dir.Path() / "real");
    const auto target = dir.Path() / "real" / "settings.ini";
    WriteBytes(target, "[Bascula]\nDecimales=2\n");
    const auto link = dir.Path() / "bascula_config.ini";
    fs::create_symlink(target, link);
    TBasculaConfig c(link);
    c.Load();
    c.SetUnidad(u"g");
    c.Save();
    EXPECT_TRUE(fs::is_symlink(link));
    TBasculaConfig reloaded(target);
    reloaded.Load();
    EXPECT_EQ(reloaded.Unidad(), u"g");
    EXPECT_EQ(reloaded.Decimales(), 2);
}
