#include "fuzz_files.h"

#include "fuzz_line.h"
#include "platform/host/sandbox.h"
#include "platform/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void FuzzWriteFile(const CSandbox& sandbox, const std::string& fixedPath, std::string_view content)
{
    const std::string path = sandbox.Real(fixedPath);
    ::unlink(path.c_str());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENOENT && NPlatform::MakeParentDirectories(path))
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) FuzzFault("cannot write the input's file");
    for (std::size_t done = 0; done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n <= 0) FuzzFault("cannot write the input's file");
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void FuzzRemoveFile(const CSandbox& sandbox, const std::string& fixedPath)
{
    ::unlink(sandbox.Real(fixedPath).c_str());
}

CQuickStorage::CQuickStorage() { NPlatform::Host::SetStorageSyncs(false); }

CQuickStorage::~CQuickStorage() { NPlatform::Host::SetStorageSyncs(true); }

void FuzzForgetCommands() { NPlatform::Host::ClearRecordedCommands(); }
