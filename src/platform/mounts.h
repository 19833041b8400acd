// The mount table of this process (/proc/self/mountinfo): every mount point, and the one a path is
// on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::platform {

// The mount points listed in a mountinfo text (fifth field of each line), in listing order,
// with the kernel's octal escapes ("\040" for a space) decoded. Lines that do not have the
// shape of a mountinfo line are skipped. Pure; never fails.
std::vector<std::string> parse_mount_points(std::string_view mountinfo);

// The mount points of this process's mount namespace, read from /proc/self/mountinfo now.
// An unreadable table gives an empty list.
std::vector<std::string> mount_points();

// The mount point that `path` lies on: the longest listed mount point that equals `path` or is
// a folder above it, compared component by component. `path` must be absolute and free of
// links, "." and ".." (a resolved path); nothing is resolved here. Nothing when `path` is
// relative. `mounts` is a list from mount_points().
std::optional<std::string> mount_point_of(const std::string& path,
                                          const std::vector<std::string>& mounts);

// The first listed mount point that equals `path` or lies below it ("/a/b" is below "/a",
// "/ab" is not), or nothing. `path` must be a resolved absolute path, as for mount_point_of.
std::optional<std::string> mount_at_or_below(const std::string& path,
                                             const std::vector<std::string>& mounts);

}  // namespace quillmere::platform
