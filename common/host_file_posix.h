// What the POSIX host layer's sources share beyond common/host_file.h:
// opening a file by its place in an open directory, which the directory
// search does for its matches. Only the POSIX sources include it.
#ifndef KISS_COMMON_HOST_FILE_POSIX_H_
#define KISS_COMMON_HOST_FILE_POSIX_H_

#include <cstdint>
#include <memory>
#include <string>

#include "common/host_file.h"

namespace kiss {

// Opens `name`, one entry of the directory open as `directoryFd`, for
// reading: no lookup, no other directory. `size` gets the size of the file
// opened. Returns null as File::Open does.
std::unique_ptr<File> OpenInDirectory(int directoryFd, const std::string& name, std::int64_t& size);

}  // namespace kiss

#endif  // KISS_COMMON_HOST_FILE_POSIX_H_
