/*
 * Turns names into paths below fixed roots, lists and prunes those directories, and replaces files
 * by writing a temporary and renaming it. PathTo trims and flattens a name before it reaches the
 * disk, while EntryPath joins a name just as readdir gave it. A replacement runs Write and then
 * Commit; m_fWritten tells whether a temporary exists that Discard, also called by the destructor,
 * still has to unlink. The link of a unit slot is checked and cleared by UnitLinkExists before
 * UpdateUnitLink makes a new one.
 */
#include "foundation/filesystem.h"

#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <signal.h>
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
    // The length is kept: ".." becomes "__", and below "lot/7" becomes "lot_7".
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
    // stat follows links, so a link to a directory counts as the directory. mkdir makes the last
    // level only.
    if (::stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    ::mkdir(real.c_str(), 0777);
}

void SortOldestFirst(std::vector<SDirectoryEntry>& entries)
{
    // Times are whole seconds, so ties are common; the stable sort leaves tied entries in listing
    // order.
    std::stable_sort(entries.begin(), entries.end());
}

}  // namespace

std::string TrimSpaces(const std::string& text)
{
    // Only the blank character is trimmed, tabs stay. A text of nothing but blanks returns early,
    // since substr from npos would throw.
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

// PathTo would trim a listed name such as " a" to "a" and so point at another file.
std::string CDirectory::EntryPath(const std::string& entryName) const
{
    return m_szPath + "/" + entryName;
}

bool CDirectory::FileExists(const std::string& name) const
{
    struct stat st {};
    // lstat looks at the link itself. MakeUniqueFilePath relies on this: a name held by a dangling
    // link counts as taken.
    return ::lstat(PathTo(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::vector<SDirectoryEntry> CDirectory::GetListing() const
{
    std::vector<SDirectoryEntry> entries;
    // The path is resolved already: opened as it is.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(m_szPath.c_str()), ::closedir);
    // A directory that cannot be opened gives the same empty listing as one without entries.
    if (!dir) return entries;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        // Temporaries of saves, this system's and those of before the process id was in
        // the name.
        if (name == "." || name == ".." || name.rfind(" partial", 0) == 0) continue;
        const std::string path = EntryPath(name);
        // An entry removed since readdir returned it fails both calls below and is skipped.
        struct stat st {};
        // A dangling link has no target to follow: it gets the time of the link itself.
        if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) continue;
        // Entries stay in the order of readdir, which is no particular one; callers that need ages
        // sort them.
        entries.push_back({name, st.st_mtime});
    }
    return entries;
}

std::string CDirectory::RecentFilePath(int n) const
{
    std::vector<SDirectoryEntry> entries = GetListing();
    SortOldestFirst(entries);
    // A negative n counts as 0, the newest. The size check comes before the subtraction, which
    // would wrap otherwise: with 5 entries and n = 1 the index is 5 - 1 - 1 = 3, the second
    // newest.
    const std::size_t index = static_cast<std::size_t>(std::max(n, 0));
    if (entries.size() <= index) return std::string();
    return EntryPath(entries[entries.size() - 1 - index].m_szName);
}

std::string CDirectory::MakeUniqueFilePath(std::string name) const
{
    name = TrimSpaces(name);
    if (name.empty()) name = cszUntitled;
    std::string candidate = name;
    // The name is tested with its extension, through the same PathTo that builds the result, so
    // the path tested is the path returned. With "run" and "run-2" taken the result is "run-3".
    // Nothing is created here: a second call before the file exists gives the same path.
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

// Compares names as they stand on disk, extension included: in a report directory
// "slope-calibration.html" matches, the file that the override of SlopeCalibrationFilePath names
// there.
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
    // The count before the removal shows afterwards whether keepPath was really in the listing; if
    // it was not, it takes no place.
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
    // Example: 8 data files, keep 5, keepPath among them. That leaves 7 candidates and keep 4, so
    // i runs from 0 to 2 and the 3 oldest go, leaving 4 and the kept file. Adding uiKeep to i,
    // rather than subtracting it from the size, avoids an unsigned wrap when there are fewer files
    // than places.
    for (std::size_t i = 0; i + uiKeep < entries.size(); ++i) {
        ::unlink(EntryPath(entries[i].m_szName).c_str());
    }
}

// CDirectory is a virtual base, so this class builds it, and before CAnalysisDirectory; Path() is
// therefore valid in the next initializer. The CDirectory initializer inside CAnalysisDirectory is
// ignored here.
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

// The virtual base is built here for the same reason as in CHTMLDirectory.
CDataDirectory::CDataDirectory(const std::string& model, const std::string& name)
    : CDirectory(cszLibraryPrefix + model + cszDataBranch + PlainFileName(TrimSpaces(name))),
      CAnalysisDirectory(Path())
{
}

// The setup file name is only trimmed; separators in it are replaced once PathTo makes a path of
// it.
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
    // readlink writes no terminating NUL, so the string is built from the returned length. It
    // fails on a missing name and on one that is not a link, and both give an empty target.
    const ssize_t length = ::readlink(PathTo(m_szUnitLinkName).c_str(), acTarget, 255);
    if (length <= 0) return std::string();
    return std::string(acTarget, static_cast<std::size_t>(length));
}

bool CCalibrationDirectory::UnitLinkExists() const
{
    if (!FileExists(m_szUnitLinkName)) return false;
    const std::string target = GetUnitLinkTarget();
    // Only the last part of the target is looked up, in this directory: "/x/y/SN12" passes when
    // "SN12" exists here. A target without a slash counts as stale, since UpdateUnitLink writes
    // whole paths.
    const std::size_t slash = target.rfind('/');
    if (slash != std::string::npos && FileExists(target.substr(slash + 1))) return true;
    ::unlink(PathTo(m_szUnitLinkName).c_str());
    return false;
}

// Points the slot's link at the named file. A missing file leaves the present link alone, and a
// link that is already right is not rewritten.
bool CCalibrationDirectory::UpdateUnitLink(const std::string& name)
{
    if (!FileExists(name)) return false;
    const std::string target = PathTo(name);
    if (UnitLinkExists() && GetUnitLinkTarget() == target) return true;
    const std::string link = PathTo(m_szUnitLinkName);
    // symlink fails on an existing name, so a link to another file has to go first.
    if (FileExists(m_szUnitLinkName)) ::unlink(link.c_str());
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

// m_szPath is declared before m_pStream and so is initialised first; opendir reads it.
CDirectoryResource::CDirectoryResource(const std::string& path)
    : m_szPath(NPlatform::Path(path)), m_pStream(::opendir(m_szPath.c_str()))
{
}

CDirectoryResource::~CDirectoryResource()
{
    if (m_pStream) ::closedir(m_pStream);
}

bool WriteDescriptor(int fd, const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero ends the loop as an error does, since repeating it might never finish. A size of 0
        // succeeds without a write.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

std::string DirectoryOfPath(const std::string& path)
{
    // "a" gives ".", "/a" gives "/" and "/d/a" gives "/d".
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

// The writer's process id in a temporary's name, or 0 when the name is another one.
long TemporaryOwner(const std::string& name, const std::string& prefix)
{
    // One to nine digits must follow the prefix, so the number fits a 32-bit type. With the prefix
    // " partial.", the name " partial.412" gives 412.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 9 ||
        name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    long pid = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

}  // namespace

void RemoveAbandonedTemporaries(const std::string& directory, const std::string& prefix)
{
    const long self = static_cast<long>(::getpid());
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
    if (!dir) return;
    // Names are gathered first, so that the directory does not change while readdir walks it.
    std::vector<std::string> abandoned;
    while (const dirent* entry = ::readdir(dir.get())) {
        const long owner = TemporaryOwner(entry->d_name, prefix);
        if (owner <= 0 || owner == self) continue;
        // Signal 0 sends nothing and only tests for the process. Failure with EPERM means it
        // exists under another user, so only ESRCH marks a temporary as abandoned.
        if (::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH)
            abandoned.push_back(directory + "/" + entry->d_name);
    }
    for (const std::string& path : abandoned) ::unlink(path.c_str());
}

// Fixes the temporary's name and does the cleanup, but creates nothing yet. With a fixed temporary
// name, objects of one process share the temporary within a directory, so their use must not
// overlap.
CFileReplacement::CFileReplacement(const std::string& path, const SReplacementOptions& options)
    : m_szPath(path), m_szDirectory(DirectoryOfPath(path)), m_options(options)
{
    // Without a slash rfind gives npos, and npos + 1 wraps to 0: the whole path is then the file
    // name.
    const std::string prefix = !options.m_szTemporaryName.empty()
                                   ? options.m_szTemporaryName
                                   : path.substr(path.rfind('/') + 1) + options.m_szTemporarySuffix;
    m_szTemporary = m_szDirectory + "/" + prefix;
    if (options.m_fProcessId) m_szTemporary += std::to_string(::getpid());
    if (options.m_fProcessId && options.m_fRemoveAbandoned)
        RemoveAbandonedTemporaries(m_szDirectory, prefix);
}

CFileReplacement::~CFileReplacement()
{
    Discard();
}

bool CFileReplacement::Write(const char* data, std::size_t size)
{
    // A second Write drops the temporary of the first; only the last contents can be committed.
    Discard();
    // Whatever has that name (a leftover, a planted link) goes: the temporary is always a new
    // file of its own, never written through a link.
    ::unlink(m_szTemporary.c_str());
    const int fd = ::open(m_szTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          m_options.m_iMode);
    if (fd < 0) return false;
    // Set as soon as the file exists, so that Discard removes it after any later failure.
    m_fWritten = true;
    bool ok = true;
    if (m_options.m_eMode == SReplacementOptions::EMode::eExact) {
        // The mode given to open is cut by the umask; fchmod is not.
        ok = ::fchmod(fd, m_options.m_iMode) == 0;
    } else if (m_options.m_eMode == SReplacementOptions::EMode::eKeepOld) {
        struct stat old {};
        if (::stat(m_szPath.c_str(), &old) == 0 && S_ISREG(old.st_mode))
            ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    // The flush comes before Commit's rename; otherwise a power loss could leave the new name on
    // data that never reached storage.
    ok = ok && WriteDescriptor(fd, data, size) && NPlatform::SyncToStorage(fd);
    // close stands first so that the descriptor is released even when ok is already false; an
    // error it reports fails the write too.
    ok = ::close(fd) == 0 && ok;
    if (!ok) Discard();
    return ok;
}

bool CFileReplacement::Commit()
{
    if (!m_fWritten) return false;
    if (::rename(m_szTemporary.c_str(), m_szPath.c_str()) != 0) {
        Discard();
        return false;
    }
    // The temporary's name is gone now; cleared, the flag keeps the destructor from unlinking that
    // name.
    m_fWritten = false;
    // The rename is done; a directory that cannot be flushed changes nothing of it.
    SyncDirectory(m_szDirectory);
    return true;
}

void CFileReplacement::Discard()
{
    if (m_fWritten) ::unlink(m_szTemporary.c_str());
    m_fWritten = false;
}

bool ReplaceFileWhole(const std::string& path, const std::string& contents,
                      const SReplacementOptions& options)
{
    CFileReplacement file(path, options);
    return file.Write(contents) && file.Commit();
}

bool ReplaceFileContents(const std::string& path, const std::string& contents)
{
    SReplacementOptions options;
    options.m_szTemporaryName = cszPartialFileName;
    options.m_fProcessId = true;
    options.m_fRemoveAbandoned = true;
    // The umask applies: with 022 the new file gets 0644, whatever mode the old one had.
    options.m_iMode = 0666;
    return ReplaceFileWhole(path, contents, options);
}

bool SyncDirectory(const std::string& path)
{
    // Read-only because a directory cannot be opened for writing; O_DIRECTORY refuses anything
    // else.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = NPlatform::SyncToStorage(fd);
    ::close(fd);
    return synced;
}
