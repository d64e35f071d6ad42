// The host build's USB stick: a directory of this machine that a "mount" links into the
// sandbox's mount point. Nothing is really mounted. Whether a stick is in lives in a control
// file, so that forked processes and the run's other programs share it.
#include "platform/host/sandbox.h"
#include "platform/host/stand_ins.h"
#include "platform/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NPlatform {
namespace {

// InsertStick makes this node beside the stick's own device, so a program that looks for the whole
// disk finds it too.
constexpr const char* cszWholeDevice = "/dev/sda";

// Two lines: the real directory, then the fixed path of the device.
std::string StickFile() { return Host::Root() + "/.platform/stick"; }

// The stick's directory and device; false when no stick is in.
bool ReadStick(std::string* directory, std::string* device)
{
    // A file that is missing or cannot be opened fails the first getline, which reads as "no
    // stick".
    std::ifstream in(StickFile());
    return std::getline(in, *directory) && std::getline(in, *device);
}

// An empty regular file plays the device node; that is enough for DevicePresent, which only calls
// stat. A file already there keeps its contents, as O_TRUNC is not given.
void MakeDevice(const std::string& fixedDevice)
{
    const std::string path = Path(fixedDevice);
    MakeParentDirectories(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

// A link at the mount point is the whole mounted state. lstat is needed because stat would follow
// the link and report the stick's directory instead.
bool IsLink(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

int Mount(const std::string& fixedDevice, const std::string& fixedMountPoint, const std::string& fsType,
          unsigned long flags)
{
    // Recorded before any check, so refused attempts are in the record too.
    Host::StandIns::RecordCommand(
        {"mount", fixedDevice, fixedMountPoint, fsType, (flags & MS_SYNCHRONOUS) ? "MS_SYNCHRONOUS" : "0"});
    int status = 0;
    if (Host::StandIns::ForcedStatus("mount", &status)) return status;
    if (!DevicePresent(fixedDevice)) return ENOENT;
    std::string directory;
    std::string device;
    // The device must be the very one inserted: with /dev/sda1 in, mounting /dev/sda gives EINVAL
    // although its node exists.
    if (!ReadStick(&directory, &device) || device != fixedDevice || fsType != "vfat") return EINVAL;
    const std::string point = Path(fixedMountPoint);
    if (IsLink(point)) return EBUSY;
    struct stat st {};
    if (::stat(point.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ENOENT;
    // rmdir removes only an empty directory, so files lying in the mount point are not lost; both
    // error numbers for "not empty" become EBUSY.
    if (::rmdir(point.c_str()) != 0) return errno == ENOTEMPTY || errno == EEXIST ? EBUSY : errno;
    if (::symlink(directory.c_str(), point.c_str()) != 0) {
        // Saved first, since the mkdir that puts the mount point back may overwrite errno.
        const int error = errno;
        ::mkdir(point.c_str(), 0755);
        return error;
    }
    return 0;
}

int Unmount(const std::string& fixedMountPoint, int flags)
{
    Host::StandIns::RecordCommand({"umount", fixedMountPoint, (flags & MNT_FORCE) ? "MNT_FORCE" : "0"});
    int status = 0;
    if (Host::StandIns::ForcedStatus("umount", &status)) return status;
    const std::string point = Path(fixedMountPoint);
    if (!IsLink(point)) return EINVAL;
    // Only the link goes, the stick's files stay. The empty directory made next is what a later
    // Mount needs to find.
    if (::unlink(point.c_str()) != 0) return errno;
    ::mkdir(point.c_str(), 0755);
    return 0;
}

namespace Host {

void InsertStick(const std::string& realDirectory, const std::string& fixedDevice)
{
    ::mkdir(Root().c_str(), 0777);
    ::mkdir((Root() + "/.platform").c_str(), 0777);
    {
        // The inner block closes the stream, so the text is written out before the rename; a
        // reader in another process then sees the old file or the whole new one.
        std::ofstream out(StickFile() + ".new");
        out << realDirectory << "\n" << fixedDevice << "\n";
    }
    ::rename((StickFile() + ".new").c_str(), StickFile().c_str());
    // The devices come after the control file, so whoever sees a new device node can already read
    // which stick it belongs to.
    MakeDevice(cszWholeDevice);
    MakeDevice(fixedDevice);
}

void RemoveStick()
{
    std::string directory;
    std::string device;
    // The device's name is known only from the control file, so it is read before that file is
    // deleted. A link at the mount point is left for Unmount, which needs no stick.
    if (ReadStick(&directory, &device)) ::unlink(Path(device).c_str());
    ::unlink(Path(cszWholeDevice).c_str());
    ::unlink(StickFile().c_str());
}

bool StickInserted()
{
    std::string directory;
    std::string device;
    return ReadStick(&directory, &device);
}

}  // namespace Host
}  // namespace NPlatform
