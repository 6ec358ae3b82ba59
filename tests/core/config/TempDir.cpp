/*
 * Gives tests a uniquely named folder that lives as long as its object, plus whole-file binary
 * read and write helpers that throw when the stream reports failure.
 */
#include "TempDir.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

TTempDir::TTempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        FPath =
            std::filesystem::temp_directory_path() / ("pesalink-config-" + std::to_string(rd()));
        // False means the name already exists, so another number is drawn; other errors throw.
        if (std::filesystem::create_directory(FPath))
            return;
    }
    throw std::runtime_error("no temporary folder");
}

TTempDir::~TTempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(FPath, ec);
}

std::vector<std::string> TTempDir::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FPath))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so sorting makes comparisons with a fixed list
    // repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

void WriteBytes(const std::filesystem::path& Path, std::string_view Bytes) {
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + Path.string());
}

std::string ReadBytes(const std::filesystem::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + Path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
