// Mounts that a test makes for the program under test (Linux, as root):
// a read-only view of a folder and a small tmpfs. The test program first
// moves into a mount namespace of its own, where it can, so that no mount
// outlives it or shows outside it; every mount is undone when its
// mounted goes. A folder opened before the first mount of a test program
// shows the mounts as they were then: open folders after mounting.
#pragma once

#include <string>

namespace testlib {

class mounted {
public:
    // Mount folder source read-only at target, an existing folder.
    static mounted read_only_view(const std::string& source, const std::string& target);
    // Mount a tmpfs with these options ("size=64k,nr_inodes=8") at target.
    static mounted tmpfs(const std::string& target, const std::string& options);

    mounted(mounted&& other) noexcept;
    mounted& operator=(mounted&&) = delete;
    ~mounted();

    // Whether the mount was made; why not, when it was not.
    bool made() const { return why_not_.empty(); }
    const std::string& why_not() const { return why_not_; }

private:
    mounted() = default;
    std::string target_;     // empty when nothing is mounted
    std::string why_not_;
};

}  // namespace testlib
