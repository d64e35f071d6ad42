// The board's USB stick: the kernel's mount and unmount.
#include "platform/platform.h"

#include <cerrno>
#include <sys/mount.h>

namespace NPlatform {

int Mount(const std::string& fixedDevice, const std::string& fixedMountPoint, const std::string& fsType,
          unsigned long flags)
{
    return ::mount(fixedDevice.c_str(), fixedMountPoint.c_str(), fsType.c_str(), flags, "") == 0 ? 0 : errno;
}

int Unmount(const std::string& fixedMountPoint, int flags)
{
    return ::umount2(fixedMountPoint.c_str(), flags) == 0 ? 0 : errno;
}

}  // namespace NPlatform
