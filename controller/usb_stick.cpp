/*
 * Serialises use of the single mount point with flock on a lock file: the constructor takes the
 * lock and mounts, the destructor unmounts and then closes the descriptor, which drops the lock.
 * Callers learn the outcome from IsMounted, since a failed lock or mount just leaves the object
 * unmounted.
 */
#include "controller/usb_stick.h"

#include "foundation/timer.h"
#include "platform/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr double cdLockRetryS = 0.2;
constexpr std::uint32_t ciLockWaitMs = 10000;

// The lock's descriptor, or -1 when it stayed taken.
int TakeLock()
{
    const int fd = ::open(NPlatform::Path(cszUSBLockPath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    const std::uint32_t start = NPlatform::MonotonicMs();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        // Only a lock held elsewhere or an interrupted call is worth another try.
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (NPlatform::MonotonicMs() - start >= ciLockWaitMs) break;
        CTimer::SleepFor(cdLockRetryS);
    }
    ::close(fd);
    return -1;
}

}  // namespace

CUSBStickMount::CUSBStickMount(const std::vector<std::string>& devices, unsigned long flags)
    : m_iLock(TakeLock()), m_fMounted(false)
{
    if (m_iLock < 0) return;
    for (const std::string& device : devices) {
        if (NPlatform::Mount(device, cszUSBMountPoint, "vfat", flags) == 0) {
            m_fMounted = true;
            return;
        }
    }
}

CUSBStickMount::~CUSBStickMount()
{
    if (m_fMounted) Unmount(true);
    if (m_iLock >= 0) ::close(m_iLock);
}

int CUSBStickMount::Unmount(bool force)
{
    // A second call ends here too, as the first cleared the flag.
    if (!m_fMounted) return EINVAL;
    const int error = NPlatform::Unmount(cszUSBMountPoint, force ? MNT_FORCE : 0);
    // A failed unmount is not tried again on the way out: it is reported once.
    m_fMounted = false;
    return error;
}
