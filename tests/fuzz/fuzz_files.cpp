/*
 * Gives each input a newly created file inside the sandbox, and stops the run if that fails.
 */
#include "fuzz_files.h"

#include "foundation/filesystem.h"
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
    // O_EXCL refuses a file that is still there, so the content never lands in an old one.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Directories are made only after ENOENT, which spares later inputs the work.
    if (fd < 0 && errno == ENOENT && NPlatform::MakeParentDirectories(path))
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || !WriteDescriptor(fd, content.data(), content.size())) FuzzFault("cannot write the input's file");
    ::close(fd);
}

void FuzzRemoveFile(const CSandbox& sandbox, const std::string& fixedPath)
{
    ::unlink(sandbox.Real(fixedPath).c_str());
}

CQuickStorage::CQuickStorage() { NPlatform::Host::SetStorageSyncs(false); }

// Turns syncs on without regard to their earlier state, so lifetimes should not overlap.
CQuickStorage::~CQuickStorage() { NPlatform::Host::SetStorageSyncs(true); }
