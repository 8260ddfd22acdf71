#pragma once
// Reading a process's entries below its /proc/PID folder, opened beforehand.

#include "platform/security/Process.h"

#include <cstddef>
#include <optional>
#include <string>

namespace veyra::platform {

// The effective user and group from the folder's "status"; nullopt when the
// process has gone.
std::optional<ProcessCredentials> ReadProcessCredentials(int procFolder);

// The text of a link below the folder ("exe"); false with errno set.
bool ReadProcLink(int procFolder, const char* name, std::string& target);

// An open regular file read whole from where it stands when it holds at most
// `limit` bytes; nullopt with errno set: EFBIG when it is larger, EINVAL for
// anything but a regular file.
std::optional<std::string> ReadWholeFile(int file, std::size_t limit);

// A regular file opened below `folder` without following a link at its last
// component, read whole when it holds at most `limit` bytes. nullopt with
// errno set: ENOENT when there is none, EFBIG when it is larger, EINVAL for
// anything but a regular file.
std::optional<std::string> ReadSmallFile(int folder, const char* name, std::size_t limit);

}  // namespace veyra::platform
