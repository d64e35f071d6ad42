#pragma once
// The instrument's tree of file directories. A directory object knows its path and the
// extension of its files and creates its path when it is built.
//
// The objects are given the system's fixed paths (/var/opt/lib/8537/..., /var/www/..., /mnt/usb)
// and keep them resolved through the platform layer, so that every path they hand out can be
// opened as it is.

#include <cstddef>
#include <ctime>
#include <dirent.h>
#include <sys/types.h>
#include <string>
#include <vector>

// The text without its leading and trailing blanks.
std::string TrimSpaces(const std::string& text);

// The name data files are written to before they replace the file, followed by the writer's
// process id. Stored names are trimmed, so none begins with a blank; listings skip it.
inline constexpr const char* cszPartialFileName = " partial.";

// Writes all of the bytes to a file descriptor, across short writes and signals; false on an
// error or when nothing more can be written.
bool WriteDescriptor(int fd, const char* data, std::size_t size);

// How a replacement names its temporary and which mode the new file gets.
struct SReplacementOptions {
    enum class EMode {
        eCreation,  // the mode as the file is created, the umask applied
        eExact,     // the mode whatever the umask
        eKeepOld,   // the old file's mode; the creation mode when there is none
    };
    // The temporary's name in the file's directory; empty: the file's own name and the suffix.
    std::string m_szTemporaryName;
    std::string m_szTemporarySuffix;
    // The writer's process id ends the temporary's name (where several processes write one
    // directory).
    bool m_fProcessId = false;
    // Before writing, temporaries of this name left by processes that have ended are removed
    // (needs the process id in the name).
    bool m_fRemoveAbandoned = false;
    mode_t m_iMode = 0644;
    EMode m_eMode = EMode::eCreation;
};

// A file replaced whole: the contents go to a temporary beside it, flushed; Commit renames it
// over the file and flushes the directory. Until then the old file stays as it was; a failure,
// a Discard or the end of the object removes the temporary. The path is a resolved one.
class CFileReplacement {
public:
    CFileReplacement(const std::string& path, const SReplacementOptions& options);
    ~CFileReplacement();
    CFileReplacement(const CFileReplacement&) = delete;
    CFileReplacement& operator=(const CFileReplacement&) = delete;

    // False (and nothing left behind) when the temporary cannot be made, written or flushed.
    bool Write(const char* data, std::size_t size);
    bool Write(const std::string& contents) { return Write(contents.data(), contents.size()); }
    // False when nothing was written or the rename fails; the old file then stays.
    bool Commit();
    void Discard();

    const std::string& TemporaryPath() const { return m_szTemporary; }

private:
    std::string m_szPath;
    std::string m_szDirectory;
    std::string m_szTemporary;
    SReplacementOptions m_options;
    bool m_fWritten = false;
};

// Write and Commit in one; false when either fails, the old file then unchanged.
bool ReplaceFileWhole(const std::string& path, const std::string& contents,
                      const SReplacementOptions& options);

// Removes the temporaries named prefix and a process id in the resolved directory whose
// process has ended (a save cut short); the own process's is left.
void RemoveAbandonedTemporaries(const std::string& directory, const std::string& prefix);

// Replaces a data file (or report) whole; on any failure the old file stays and false is
// returned.
bool ReplaceFileContents(const std::string& path, const std::string& contents);

// Flushes a directory's entries to storage, as a rename into it needs; false when the directory
// cannot be opened or flushed.
bool SyncDirectory(const std::string& path);

// One entry of a listing; entries order by modification time only.
struct SDirectoryEntry {
    std::string m_szName;
    time_t m_tModified = 0;

    bool operator<(const SDirectoryEntry& other) const { return m_tModified < other.m_tModified; }
};

class CDirectory {
public:
    explicit CDirectory(const std::string& path);

    // The resolved path of the directory.
    const std::string& Path() const { return m_szPath; }
    const std::string& Extension() const { return m_szExtension; }

    void MakeDirectoryIfMissing(const std::string& path) const;
    // The path of the file of that name in this directory, without the extension. The name
    // comes from outside (sample identifications, serial numbers): it is made one plain file
    // name of this directory.
    std::string PathTo(const std::string& name) const;
    // True for any entry but a subdirectory; a link counts even when its target is gone.
    bool FileExists(const std::string& name) const;
    std::vector<SDirectoryEntry> GetListing() const;
    // The n-th most recent entry, the newest 0; empty when there are not that many.
    std::string RecentFilePath(int n) const;
    // The path of a new file named after the name: "name", "name-2", "name-3", ...
    std::string MakeUniqueFilePath(std::string name) const;

protected:
    // The path of an entry as the listing names it.
    std::string EntryPath(const std::string& entryName) const;

    std::string m_szPath;
    std::string m_szExtension;
};

// A directory of data files or reports, with the two files of the last calibration runs.
class CAnalysisDirectory : public virtual CDirectory {
public:
    virtual ~CAnalysisDirectory() = default;
    virtual std::string OffsetCalibrationFilePath() const;
    virtual std::string SlopeCalibrationFilePath() const;

    // The listing without the two calibration files.
    std::vector<SDirectoryEntry> GetDataFileListing() const;
    // Keeps the keep newest data files (5 when negative); the calibration files stay. A file
    // named by keepPath (a path as PathTo gives it) stays too and counts as one of them.
    void DeleteOldFiles(int keep, const std::string& keepPath = std::string());

protected:
    explicit CAnalysisDirectory(const std::string& path) : CDirectory(path) {}

private:
    bool IsCalibrationFile(const std::string& entryName) const;
};

// A unit's HTML reports: /var/www/<name>, files ending in ".html".
class CHTMLDirectory : public CAnalysisDirectory {
public:
    CHTMLDirectory(const std::string& model, const std::string& name);
    std::string OffsetCalibrationFilePath() const override;
    std::string SlopeCalibrationFilePath() const override;
};

// A unit's data files: /var/opt/lib/<model>/data/<name>.
class CDataDirectory : public CAnalysisDirectory {
public:
    CDataDirectory(const std::string& model, const std::string& name);
};

// The setup files: /var/opt/lib/<model>/setup, one per unit and the common one.
class CSetupDirectory : public CDirectory {
public:
    CSetupDirectory(const std::string& model, const std::string& name);

    const std::string& SetupFileName() const { return m_szSetupFileName; }
    std::string CommonSettingsFilePath() const;
    bool CommonSettingsFileExists() const;

private:
    std::string m_szSetupFileName;
};

// The units' calibration files, /var/opt/lib/<model>/calibration, and the link "unit_<n>" of
// one unit slot to the calibration file of the unit in it.
class CCalibrationDirectory : public CDirectory {
public:
    CCalibrationDirectory(const std::string& model, int unit);

    // Empty when there is no link; at most 255 characters.
    std::string GetUnitLinkTarget() const;
    // True when the link points at a file of this directory; a stale link is removed.
    bool UnitLinkExists() const;
    bool UpdateUnitLink(const std::string& name);

private:
    std::string m_szUnitLinkName;
};

// A directory stream open for one scope, on a fixed path.
class CDirectoryResource {
public:
    explicit CDirectoryResource(const std::string& path);
    ~CDirectoryResource();
    CDirectoryResource(const CDirectoryResource&) = delete;
    CDirectoryResource& operator=(const CDirectoryResource&) = delete;

    // Null when the directory could not be opened.
    DIR* Stream() const { return m_pStream; }

private:
    std::string m_szPath;
    DIR* m_pStream;
};
