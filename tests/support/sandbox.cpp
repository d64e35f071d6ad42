/*
 * Gives a test its own directory as the platform's root and puts the earlier root back at the end.
 * The root and the clock offset belong to the whole process, so sandboxes that overlap must end in
 * the reverse order of their making.
 */
#include "support/sandbox.h"

#include "platform/host/sandbox.h"
#include "platform/platform.h"

#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The walk is depth first, so a directory is already empty when remove reaches it.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

}  // namespace

void RemoveTree(const std::string& path)
{
    ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

CSandbox::CSandbox()
    : m_szPreviousRoot(NPlatform::Host::Root())
{
    // An empty TMPDIR counts as unset and falls back to /tmp.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvel-test-XXXXXX";
    char* made = ::mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("no sandbox root can be made at " + pattern);
    m_szRoot = made;
    NPlatform::Host::SetRoot(m_szRoot);
    NPlatform::Host::SetClockOffset(0);
}

CSandbox::~CSandbox()
{
    NPlatform::Host::SetClockOffset(0);
    // The old root is back in place before the tree goes, so no fixed path resolves into a
    // directory being deleted.
    NPlatform::Host::SetRoot(m_szPreviousRoot);
    RemoveTree(m_szRoot);
}

std::string CSandbox::Real(const std::string& fixedPath) const
{
    return NPlatform::Path(fixedPath);
}

void CSandbox::WriteFile(const std::string& fixedPath, const std::string& content) const
{
    const std::string real = Real(fixedPath);
    NPlatform::MakeParentDirectories(real);
    std::ofstream(real, std::ios::binary) << content;
}

std::string CSandbox::ReadFile(const std::string& fixedPath) const
{
    return ReadRealFile(Real(fixedPath));
}

std::string ReadRealFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
