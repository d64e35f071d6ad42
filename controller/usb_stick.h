#pragma once
// The USB stick, shared by every unit slot of the controller: one mount point, so whoever
// mounts it holds the lock from before the mount until after the unmount. The only way the
// system mounts the stick.

#include <string>
#include <vector>

inline constexpr const char* cszUSBMountPoint = "/mnt/usb";
inline constexpr const char* cszUSBLockPath = "/var/opt/lib/zdx_usb_lock";

class CUSBStickMount {
public:
    // Takes the lock (a slot that finds it taken tries again every 0.2 s for up to 10 s), then
    // mounts the first of the devices that mounts as vfat. Without the lock nothing is mounted.
    CUSBStickMount(const std::vector<std::string>& devices, unsigned long flags);
    // Unmounts (forced) when still mounted and gives the lock up.
    ~CUSBStickMount();
    CUSBStickMount(const CUSBStickMount&) = delete;
    CUSBStickMount& operator=(const CUSBStickMount&) = delete;

    bool IsMounted() const { return m_fMounted; }
    // 0 or the error number; the lock is kept until the end of the object.
    int Unmount(bool force);

private:
    int m_iLock;
    bool m_fMounted;
};
