#include "lib/mounts.h"

#include <cerrno>
#include <cstring>
#include <utility>

#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>
#endif

namespace testlib {

namespace {

#ifdef __linux__
// Once per test program: a mount namespace of its own, whose mounts reach
// no other process but the programs it starts. Where that is not allowed
// the mounts are made where the test program stands, and undone by
// mounted all the same.
void own_namespace()
{
    static const bool done = [] {
        if (unshare(CLONE_NEWNS) != 0)
            return false;
        return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    (void)done;
}

std::string failed(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}
#endif

}  // namespace

mounted mounted::read_only_view(const std::string& source, const std::string& target)
{
    mounted m;
#ifdef __linux__
    own_namespace();
    if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        m.why_not_ = failed("bind mount");
        return m;
    }
    m.target_ = target;
    // A bind mount takes read-only only when it is remounted.
    if (mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        m.why_not_ = failed("read-only remount");
#else
    (void)source;
    (void)target;
    m.why_not_ = "mounts are made on Linux only";
#endif
    return m;
}

mounted mounted::tmpfs(const std::string& target, const std::string& options)
{
    mounted m;
#ifdef __linux__
    own_namespace();
    if (mount("tmpfs", target.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        m.why_not_ = failed("tmpfs mount");
        return m;
    }
    m.target_ = target;
#else
    (void)target;
    (void)options;
    m.why_not_ = "mounts are made on Linux only";
#endif
    return m;
}

mounted::mounted(mounted&& other) noexcept
    : target_(std::move(other.target_)), why_not_(std::move(other.why_not_))
{
    other.target_.clear();
}

mounted::~mounted()
{
#ifdef __linux__
    if (!target_.empty())
        umount2(target_.c_str(), MNT_DETACH);
#endif
}

}  // namespace testlib
