/*
 * Replaces a file through a temporary written beside it, so the target is touched only by the
 * final rename. open creates the uniquely named temporary, write appends to it, commit flushes it,
 * closes it and moves it over the target, and discard closes and deletes it. The handle and the
 * temporary's path are the state these calls share. readWholeFile reads a file whole in 64 KiB
 * chunks.
 */
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/win32/nt_calls.h"

#include <algorithm>
#include <random>

namespace platform {

using namespace win32;

namespace {

std::wstring randomPart() {
    static const wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    // One generator per thread, seeded once from random_device.
    static thread_local std::mt19937_64 random(std::random_device{}());
    std::wstring s;
    for (int i = 0; i < 8; ++i)
        s += letters[random() % (sizeof letters / sizeof letters[0] - 1)];
    return s;
}

} // namespace

Status AtomicFile::open() {
    // Any earlier temporary is closed and deleted first, so open may be called again.
    discard();
    final_ = finalTarget(target_);
    std::filesystem::path folder = final_.parent_path();
    if (folder.empty()) folder = ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The temporary sits in the target's folder so the rename stays on one volume. CREATE_NEW
        // fails on an existing name, and the loop draws a new name, up to 100 tries.
        std::filesystem::path temp = folder / (L"." + final_.filename().wstring() + L".tmp-" + randomPart());
        // Share mode 0 keeps others from opening the temporary while it is written.
        HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            fd_ = handleToInt(h);
            temp_ = temp;
            return {};
        }
        DWORD err = GetLastError();
        if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS)
            return systemFailure("create a file in", utf8Of(folder), err);
    }
    return systemFailure("create a file in", utf8Of(folder), ERROR_FILE_EXISTS);
}

Status AtomicFile::write(std::string_view data) {
    while (!data.empty()) {
        // WriteFile counts in DWORD, so data goes in pieces of at most 1 GiB, and a short write
        // continues from what was written.
        DWORD piece = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
        DWORD written = 0;
        if (fd_ < 0 || !WriteFile(intToHandle(fd_), data.data(), piece, &written, nullptr))
            return systemFailure("write", utf8Of(target_), fd_ < 0 ? ERROR_INVALID_HANDLE : GetLastError());
        data.remove_prefix(written);
    }
    return {};
}

Status AtomicFile::commit() {
    if (fd_ < 0) return systemFailure("write", utf8Of(target_), ERROR_INVALID_HANDLE);
    HANDLE h = intToHandle(fd_);
    // Flushed before the rename, so the new content is on disk when it takes the target's name.
    bool flushed = FlushFileBuffers(h);
    DWORD err = flushed ? 0 : GetLastError();
    // The handle is closed before the move; setting fd_ to -1 keeps discard from closing it again.
    CloseHandle(h);
    fd_ = -1;
    if (!flushed) {
        discard();
        return systemFailure("write", utf8Of(target_), err);
    }
    DWORD attributes = GetFileAttributesW(final_.c_str());
    // A read-only target is cleared for the replace and given its attributes back afterwards: on
    // failure to the old file, on success to the new one.
    bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    if (readOnly)
        SetFileAttributesW(final_.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    if (!MoveFileExW(temp_.c_str(), final_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Failure failed = systemFailure("replace", utf8Of(final_));
        if (readOnly) SetFileAttributesW(final_.c_str(), attributes);
        discard();
        return failed;
    }
    if (readOnly) SetFileAttributesW(final_.c_str(), attributes);
    // Clearing temp_ keeps a later discard from deleting what is now the target.
    temp_.clear();
    return {};
}

void AtomicFile::discard() {
    if (fd_ >= 0) CloseHandle(intToHandle(fd_));
    fd_ = -1;
    if (!temp_.empty()) DeleteFileW(temp_.c_str());
    temp_.clear();
}

Result<std::string> readWholeFile(const std::filesystem::path& path) {
    // Shares read, write and delete, so other handles on the file are not blocked.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return systemFailure("read", utf8Of(path));
    std::string out;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &got, nullptr)) {
            Failure failed = systemFailure("read", utf8Of(path));
            CloseHandle(h);
            return failed;
        }
        // A successful ReadFile of 0 bytes marks the end of the file.
        if (got == 0) break;
        out.append(buffer, got);
    }
    CloseHandle(h);
    return out;
}

} // namespace platform
