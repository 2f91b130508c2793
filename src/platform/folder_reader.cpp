// What a folder reader does the same on every system; opening, reading and
// closing are the backend's.
#include "platform/folder_reader.h"

#include <utility>

namespace platform {

FolderReader::~FolderReader() {
    close();
}

FolderReader::FolderReader(FolderReader&& other) noexcept
    : fd_(other.fd_), device_(other.device_), path_(std::move(other.path_)) {
    other.fd_ = -1;
}

FolderReader& FolderReader::operator=(FolderReader&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        device_ = other.device_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

} // namespace platform
