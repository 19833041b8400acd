// Replaces a file whole through a flushed temporary sibling and a rename; reads a whole file.
#pragma once

#include <string>
#include <string_view>

#include "platform/errors.h"

namespace quillmere::platform {

enum class ReadStatus {
  kOk,        // `bytes` holds the whole file
  kNotFound,  // nothing at the path (or a folder on the way is missing)
  kFailed,    // it exists but could not be read: permission, I/O error, not a regular file
};

struct FileRead {
  ReadStatus status = ReadStatus::kFailed;
  std::string bytes;  // the content when kOk, else empty
  SysError error;     // why, when not kOk
};

// Reads the whole file at `path`. Links are followed; anything that is not a regular file once
// opened (a folder, a FIFO, a device) is refused as kFailed with EISDIR or EINVAL, without
// blocking on it. A file holding more than `max_bytes` (even one that grows while it is read)
// is refused as kFailed with EFBIG after reading at most `max_bytes` + 1 bytes.
FileRead read_whole_file(const std::string& path,
                         std::size_t max_bytes = static_cast<std::size_t>(-1));

// Replaces the file at `path` with exactly `bytes`: writes a new file beside it in the same
// folder (mode 0666 less the umask), flushes it to disk and renames it over `path`. A reader, and
// the file after a crash, holds the old content or the new one, never a part. The folder must
// exist. A link at `path` is replaced by the file, not followed; a folder at `path` is left as it
// is and reported (EISDIR). On failure the temporary file is removed and `path` is untouched.
// Returns the failure, or a SysError with code 0 on success.
SysError write_file_atomically(const std::string& path, std::string_view bytes);

// Renames `from` to `to`, replacing a file at `to`. Returns the failure or code 0.
SysError rename_file(const std::string& from, const std::string& to);

// Removes the file (or link) at `path`; not found is reported as such (see SysError::not_found).
SysError remove_file(const std::string& path);

// Creates `path` and every missing folder above it (mode 0777 less the umask). A folder that
// already exists, or a link to one, is success. Returns the failure or code 0.
SysError create_folders(const std::string& path);

// As create_folders, but `path` itself, when it has to be made, gets mode 0700 (only the user
// may enter it); the folders above it are made as create_folders makes them. An existing folder
// keeps its mode.
SysError create_private_folders(const std::string& path);

}  // namespace quillmere::platform
