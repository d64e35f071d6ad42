#include "foundation/filesystem.h"

#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const cszLibraryPrefix = "/var/opt/lib/";
const char* const cszHTMLPrefix = "/var/";
const char* const cszHTMLBranch = "www/";
const char* const cszSetupBranch = "/setup";
const char* const cszDataBranch = "/data/";
const char* const cszCalibrationBranch = "/calibration";
const char* const cszUnitLinkPrefix = "unit_";
const char* const cszOffsetCalibration = "offset-calibration";
const char* const cszSlopeCalibration = "slope-calibration";
const char* const cszCommonSettings = "common";
const char* const cszUntitled = "untitled";
const char* const cszHTMLExtension = ".html";

// Makes a name from outside one plain file name: a separator or NUL would lead into another
// directory or cut the path short, and "." or ".." would name a directory. Other names stay
// as they are.
std::string PlainFileName(const std::string& name)
{
    if (name == "." || name == "..") return std::string(name.size(), '_');
    std::string plain = name;
    std::replace(plain.begin(), plain.end(), '/', '_');
    std::replace(plain.begin(), plain.end(), '\0', '_');
    return plain;
}

// The path is already resolved.
void MakeRealDirectoryIfMissing(const std::string& real)
{
    struct stat st {};
    if (::stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    ::mkdir(real.c_str(), 0777);
}

void SortOldestFirst(std::vector<SDirectoryEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end());
}

}  // namespace

std::string TrimSpaces(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

CDirectory::CDirectory(const std::string& path)
    : m_szPath(NPlatform::Path(path))
{
    NPlatform::MakeDirectories(m_szPath);
}

void CDirectory::MakeDirectoryIfMissing(const std::string& path) const
{
    MakeRealDirectoryIfMissing(NPlatform::Path(path));
}

std::string CDirectory::PathTo(const std::string& name) const
{
    return m_szPath + "/" + PlainFileName(TrimSpaces(name));
}

std::string CDirectory::EntryPath(const std::string& entryName) const
{
    return m_szPath + "/" + entryName;
}

bool CDirectory::FileExists(const std::string& name) const
{
    struct stat st {};
    return ::lstat(PathTo(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::vector<SDirectoryEntry> CDirectory::GetListing() const
{
    std::vector<SDirectoryEntry> entries;
    // The path is resolved already: opened as it is.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(m_szPath.c_str()), ::closedir);
    if (!dir) return entries;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == cszPartialFileName) continue;
        const std::string path = EntryPath(name);
        struct stat st {};
        // A dangling link has no target to follow: it gets the time of the link itself.
        if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) continue;
        entries.push_back({name, st.st_mtime});
    }
    return entries;
}

std::string CDirectory::RecentFilePath(int n) const
{
    std::vector<SDirectoryEntry> entries = GetListing();
    SortOldestFirst(entries);
    const std::size_t index = static_cast<std::size_t>(std::max(n, 0));
    if (entries.size() <= index) return std::string();
    return EntryPath(entries[entries.size() - 1 - index].m_szName);
}

std::string CDirectory::MakeUniqueFilePath(std::string name) const
{
    name = TrimSpaces(name);
    if (name.empty()) name = cszUntitled;
    std::string candidate = name;
    for (unsigned long ulCount = 2; FileExists(candidate + m_szExtension); ++ulCount) {
        candidate = name + "-" + std::to_string(ulCount);
    }
    return PathTo(candidate + m_szExtension);
}

std::string CAnalysisDirectory::OffsetCalibrationFilePath() const
{
    return PathTo(cszOffsetCalibration);
}

std::string CAnalysisDirectory::SlopeCalibrationFilePath() const
{
    return PathTo(cszSlopeCalibration);
}

bool CAnalysisDirectory::IsCalibrationFile(const std::string& entryName) const
{
    return entryName == cszOffsetCalibration + m_szExtension ||
           entryName == cszSlopeCalibration + m_szExtension;
}

std::vector<SDirectoryEntry> CAnalysisDirectory::GetDataFileListing() const
{
    std::vector<SDirectoryEntry> entries = GetListing();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [this](const SDirectoryEntry& e) {
                                     return IsCalibrationFile(e.m_szName);
                                 }),
                  entries.end());
    return entries;
}

void CAnalysisDirectory::DeleteOldFiles(int keep, const std::string& keepPath)
{
    if (keep < 0) keep = 5;
    std::vector<SDirectoryEntry> entries = GetDataFileListing();
    const std::size_t uiAll = entries.size();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const SDirectoryEntry& e) {
                                     return !keepPath.empty() && EntryPath(e.m_szName) == keepPath;
                                 }),
                  entries.end());
    // The kept file takes one of the places.
    if (entries.size() < uiAll && keep > 0) --keep;
    SortOldestFirst(entries);
    const std::size_t uiKeep = static_cast<std::size_t>(keep);
    for (std::size_t i = 0; i + uiKeep < entries.size(); ++i) {
        ::unlink(EntryPath(entries[i].m_szName).c_str());
    }
}

CHTMLDirectory::CHTMLDirectory(const std::string&, const std::string& name)
    : CDirectory(std::string(cszHTMLPrefix) + cszHTMLBranch + PlainFileName(TrimSpaces(name))),
      CAnalysisDirectory(Path())
{
    m_szExtension = cszHTMLExtension;
}

std::string CHTMLDirectory::OffsetCalibrationFilePath() const
{
    return PathTo(cszOffsetCalibration) + m_szExtension;
}

std::string CHTMLDirectory::SlopeCalibrationFilePath() const
{
    return PathTo(cszSlopeCalibration) + m_szExtension;
}

CDataDirectory::CDataDirectory(const std::string& model, const std::string& name)
    : CDirectory(cszLibraryPrefix + model + cszDataBranch + PlainFileName(TrimSpaces(name))),
      CAnalysisDirectory(Path())
{
}

CSetupDirectory::CSetupDirectory(const std::string& model, const std::string& name)
    : CDirectory(cszLibraryPrefix + model + cszSetupBranch), m_szSetupFileName(TrimSpaces(name))
{
}

std::string CSetupDirectory::CommonSettingsFilePath() const
{
    return PathTo(cszCommonSettings);
}

bool CSetupDirectory::CommonSettingsFileExists() const
{
    return FileExists(cszCommonSettings);
}

CCalibrationDirectory::CCalibrationDirectory(const std::string& model, int unit)
    : CDirectory(cszLibraryPrefix + model + cszCalibrationBranch),
      m_szUnitLinkName(cszUnitLinkPrefix + std::to_string(unit))
{
}

std::string CCalibrationDirectory::GetUnitLinkTarget() const
{
    char acTarget[256];
    const ssize_t length = ::readlink(PathTo(m_szUnitLinkName).c_str(), acTarget, 255);
    if (length <= 0) return std::string();
    return std::string(acTarget, static_cast<std::size_t>(length));
}

bool CCalibrationDirectory::UnitLinkExists() const
{
    if (!FileExists(m_szUnitLinkName)) return false;
    const std::string target = GetUnitLinkTarget();
    const std::size_t slash = target.rfind('/');
    if (slash != std::string::npos && FileExists(target.substr(slash + 1))) return true;
    ::unlink(PathTo(m_szUnitLinkName).c_str());
    return false;
}

bool CCalibrationDirectory::UpdateUnitLink(const std::string& name)
{
    if (!FileExists(name)) return false;
    const std::string target = PathTo(name);
    if (UnitLinkExists() && GetUnitLinkTarget() == target) return true;
    const std::string link = PathTo(m_szUnitLinkName);
    if (FileExists(m_szUnitLinkName)) ::unlink(link.c_str());
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

CDirectoryResource::CDirectoryResource(const std::string& path)
    : m_szPath(NPlatform::Path(path)), m_pStream(::opendir(m_szPath.c_str()))
{
}

CDirectoryResource::~CDirectoryResource()
{
    if (m_pStream) ::closedir(m_pStream);
}

bool ReplaceFileContents(const std::string& path, const std::string& contents)
{
    const std::string::size_type slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string(".")
                                  : slash == 0               ? std::string("/")
                                                             : path.substr(0, slash);
    const std::string partial = directory + "/" + cszPartialFileName;
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool fOk = true;
    for (std::size_t done = 0; fOk && done < contents.size();) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            fOk = false;
        }
    }
    fOk = NPlatform::SyncToStorage(fd) && fOk;
    fOk = ::close(fd) == 0 && fOk;
    if (!fOk || ::rename(partial.c_str(), path.c_str()) != 0) {
        ::unlink(partial.c_str());
        return false;
    }
    SyncDirectory(directory);
    return true;
}

bool SyncDirectory(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = NPlatform::SyncToStorage(fd);
    ::close(fd);
    return synced;
}
