// A fresh folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    std::vector<std::string> Names() const; // sorted file names in the folder

private:
    std::filesystem::path FPath;
};

void WriteBytes(const std::filesystem::path& Path, std::string_view Bytes);
std::string ReadBytes(const std::filesystem::path& Path);
