/*
 * Reads a size-capped file into memory and replaces a file through a temporary one beside it,
 * using Win32 handles. A save creates the temporary file, writes and flushes it, closes it and
 * moves it over the target; a failure on the way deletes it and leaves the target's old bytes.
 * THandle closes handles on the early returns, and SystemText turns the error code into the text
 * the caller gets.
 */
#include <windows.h>

#include <algorithm>

#include "FileIo.h"

namespace {

std::string SystemText(DWORD Code) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in text, hence the
    // cast and the LocalFree below.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, Code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring w = n > 0 ? std::wstring(text, n) : std::wstring();
    LocalFree(text);
    // System messages end in CR LF; blanks and control characters at the end are dropped.
    while (!w.empty() && w.back() <= L' ')
        w.pop_back();
    if (w.empty())
        return "Error del sistema " + std::to_string(Code);
    // The first call measures and the second fills. The length is passed explicitly, so no
    // terminating NUL is counted or written.
    const int len = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr,
                                        0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(len), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), utf8.data(), len, nullptr,
                        nullptr);
    return utf8;
}

// Sole owner of a file handle. Copying is disabled because two owners would close the same handle
// twice.
class THandle {
public:
    explicit THandle(HANDLE H) : FH(H) {}
    ~THandle() {
        if (FH != INVALID_HANDLE_VALUE)
            CloseHandle(FH);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    HANDLE Get() const { return FH; }
    // Closes early and reports the result. FH is cleared first, so the destructor does not close
    // the handle again.
    bool Close() {
        const HANDLE h = FH;
        FH = INVALID_HANDLE_VALUE;
        return CloseHandle(h) != 0;
    }

private:
    HANDLE FH;
};

bool WriteAll(HANDLE H, std::span<const std::uint8_t> Bytes) {
    std::size_t done = 0;
    while (done < Bytes.size()) {
        // WriteFile takes a 32-bit count, so the data goes out in pieces of at most 1 MiB: 2.5 MiB
        // takes pieces of 1, 1 and 0.5.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(Bytes.size() - done, 1 << 20));
        DWORD written = 0;
        if (!WriteFile(H, Bytes.data() + done, chunk, &written, nullptr))
            return false;
        done += written;
    }
    return true;
}

// A name no other save is using, in the target's folder so the move stays on one volume.
HANDLE CreateTempBeside(const std::filesystem::path& Path, std::filesystem::path& Temp) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        Temp = Path;
        Temp +=
            L".tmp" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
        // CREATE_NEW fails if the name exists, so an existing file is never overwritten; only that
        // failure moves on to the next counter value. Share mode 0 keeps others out while the file
        // is being written.
        const HANDLE h = CreateFileW(Temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return h;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

TReadResult ReadFileBytes(const std::filesystem::path& Path, std::size_t MaxBytes,
                          std::vector<std::uint8_t>& Bytes, std::string& Error) {
    Bytes.clear();
    // Sharing for writing lets the read succeed while another program has the file open for
    // writing.
    THandle h(CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.Get() == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return TReadResult::Missing;
        Error = SystemText(code);
        return TReadResult::Failed;
    }
    // Device names such as NUL can be opened like files; they and pipes are refused here.
    if (GetFileType(h.Get()) != FILE_TYPE_DISK) {
        Error = SystemText(ERROR_INVALID_FUNCTION);
        return TReadResult::Failed;
    }
    // The extra byte tells a full file from an oversized one: with a cap of 1000, got = 1000 is Ok
    // and got = 1001 is TooLarge.
    Bytes.resize(MaxBytes + 1);
    std::size_t got = 0;
    while (got < Bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(Bytes.size() - got, 1 << 20));
        DWORD n = 0;
        if (!ReadFile(h.Get(), Bytes.data() + got, chunk, &n, nullptr)) {
            Error = SystemText(GetLastError());
            Bytes.clear();
            return TReadResult::Failed;
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got > MaxBytes) {
        Bytes.clear();
        return TReadResult::TooLarge;
    }
    Bytes.resize(got);
    return TReadResult::Ok;
}

bool ReplaceFileBytes(const std::filesystem::path& Path, std::span<const std::uint8_t> Bytes,
                      std::string& Error) {
    const DWORD attributes = GetFileAttributesW(Path.c_str());
    // A missing target is fine, but INVALID_FILE_ATTRIBUTES has all bits set and would look
    // read-only, so it is tested first.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        // A write-protected file stays as it is, as a direct write to it would.
        Error = SystemText(ERROR_ACCESS_DENIED);
        return false;
    }

    std::filesystem::path temp;
    THandle h(CreateTempBeside(Path, temp));
    if (h.Get() == INVALID_HANDLE_VALUE) {
        Error = SystemText(GetLastError());
        return false;
    }
    // The order matters: the data reaches the disk before the name changes hands, and the handle,
    // opened without sharing, must be closed before the file can be moved.
    if (!WriteAll(h.Get(), Bytes) || !FlushFileBuffers(h.Get()) || !h.Close() ||
        !MoveFileExW(temp.c_str(), Path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Taken before the clean-up calls, which can overwrite the last error. The handle is
        // closed next because an open, unshared file cannot be deleted.
        Error = SystemText(GetLastError());
        if (h.Get() != INVALID_HANDLE_VALUE)
            h.Close();
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}
