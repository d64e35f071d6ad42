// The per-unit and the common setup file.
//
// Besides the unit itself, the per-unit file is the only record of the unit's calibrated
// volumes, and six processes write the common file. A file is therefore never rewritten in
// place: each save writes a temporary of its process, flushes it to the disk and renames it over
// the file, so that a save cut short leaves the old file whole. A file that cannot be read to
// its end is reported and kept aside at the next save instead of being written over.

#include "settings/setup_options.h"

#include "foundation/filesystem.h"
#include "foundation/message.h"
#include "foundation/message_queue.h"
#include "foundation/named_values_mapper.h"
#include "foundation/version_file.h"
#include "platform/platform.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <locale>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace NNamedValues;

namespace {

using TChoice = TFormattedValue<EValue>;

constexpr int ciCurrentVersion = 8;
constexpr std::size_t cuiInsertCount = 3;
// Far beyond any setup file; a larger one is read only this far.
constexpr std::size_t cuiMaxFileSize = 256 * 1024;
constexpr std::size_t cuiMaxEMailAddress = SCommonSettings::cuiEMailAddressSize - 1;
// The longest detail text of the message about a file that was not read.
constexpr std::size_t cuiMaxDetail = 20;

// A save's temporary: the leading blank keeps it apart from every unit's file, whose name is a
// serial number without leading blanks, and from the common file.
const char* const cszTemporaryPrefix = " saving.";
const char* const cszKeptSuffix = ".unread";
const char* const cszCommonDetail = "common";

// The old numbering's first id of each setting.
constexpr int ciOldMethodBase = 249;
constexpr int ciOldComputeVolumeBase = 255;
constexpr int ciOldShapeBase = 257;
constexpr int ciOldMeasureBase = 261;
constexpr int ciOldEndByBase = 34;
constexpr int ciOldDisplayModeBase = 5;
constexpr int ciOldFormatBase = 36;
constexpr int ciLastOldNumberingVersion = 4;

// ---- Numbers as text

// The stream's default form; more digits only where six would not read back the same number.
std::string FormatNumber(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    if (!std::isfinite(value)) return out.str();
    for (int precision = 7; precision <= 17; ++precision) {
        std::istringstream back(out.str());
        back.imbue(std::locale::classic());
        double read = 0;
        if (back >> read && read == value) break;
        out.str(std::string());
        out.precision(precision);
        out << value;
    }
    return out.str();
}

// ---- Writing

bool IsAddressCharacter(unsigned char c)
{
    return c != '"' && c >= 0x20 && c != 0x7F;
}

// The address as the common file can hold it: on its line, between its quotes.
std::string WritableAddress(const SCommonSettings& common)
{
    const std::size_t length = ::strnlen(common.m_szEMailAddress, cuiMaxEMailAddress);
    std::string address;
    for (std::size_t i = 0; i < length; ++i) {
        if (IsAddressCharacter(static_cast<unsigned char>(common.m_szEMailAddress[i])))
            address.push_back(common.m_szEMailAddress[i]);
    }
    return address;
}

class CSetupWriter {
public:
    explicit CSetupWriter(int version) : m_szText(MakeVersionString(cszSetupVersion, version)) {}

    void Empty() { m_szText += '\n'; }
    void Heading(EValue title) { m_szText += "# " + String(title, eCurrentLanguage) + '\n'; }
    void Line(const std::string& text) { m_szText += text + '\n'; }
    void Value(int value) { Line(std::to_string(value)); }
    void Value(const TChoice& choice) { Value(static_cast<int>(choice.m_tValue)); }
    void Value(const TFormattedValue<int>& value) { Value(value.m_tValue); }
    void Value(const TFormattedValue<double>& value) { Line(FormatNumber(value.m_tValue)); }
    void Flag(bool value) { Value(value ? 1 : 0); }

    template <class T>
    void Vector(const CNumVector<T>& vector)
    {
        std::string line = std::to_string(vector.GetCount()) + " [ ";
        for (unsigned i = 0; i < vector.GetCount(); ++i)
            line += FormatNumber(vector[i].m_tValue) + ' ';
        Line(line + ']');
    }

    const std::string& Text() const { return m_szText; }

private:
    std::string m_szText;
};

std::string UnitFileText(const SSetupOptions& options, int version)
{
    const SAnalysisParametersSetup& analysis = options.m_sAnalysisParameters;
    const SReportOptionsSetup& report = options.m_sReportOptions;
    const SCalibrationDataSetup& calibration = options.m_sCalibrationData;
    CSetupWriter out(version);
    out.Empty();
    out.Heading(eSetupAnalysisParameters);
    out.Value(analysis.m_tAnalysisMethod);
    out.Value(analysis.m_dResinDensity);
    out.Value(analysis.m_tComputeVolume);
    out.Value(analysis.m_tShapeType);
    out.Value(analysis.m_tMeasureCellBy);
    out.Value(analysis.m_iPurgeCount);
    out.Value(analysis.m_dPurgeFillPressure);
    out.Value(analysis.m_iCycleCount);
    out.Value(analysis.m_dCycleFillPressure);
    out.Value(analysis.m_tP1P2EndBy);
    out.Value(analysis.m_dEquilibrationRate);
    out.Value(analysis.m_iIntervalTime);
    out.Value(analysis.m_tUseRunPrecision);
    out.Value(analysis.m_dRunPrecisionTolerance);
    out.Empty();
    out.Heading(eSetupReportOptions);
    out.Value(report.m_tDisplayMode);
    out.Value(report.m_tRequestSampleID);
    out.Value(report.m_tRequestDescription);
    out.Value(report.m_tPrintReport);
    out.Value(report.m_tTransmitReport);
    out.Value(report.m_tEMailReport);
    out.Value(report.m_tTransmissionFormat);
    out.Value(report.m_tRequestInsert);
    out.Value(report.m_tRequestCupMass);
    out.Empty();
    out.Heading(eSetupCalibrationData);
    out.Value(calibration.GetNominalCellVolume());
    out.Value(calibration.m_iChamberInsert);
    out.Vector(calibration.m_aCellVolumes);
    out.Vector(calibration.m_aExpansionVolumes);
    out.Vector(calibration.m_aStandardVolumes);
    out.Vector(calibration.m_aCellVolumesBeforeEmptyRun);
    out.Vector(calibration.m_aExpansionVolumesBeforeEmptyRun);
    out.Vector(calibration.m_aCellVolumesBeforeStandardRun);
    out.Vector(calibration.m_aExpansionVolumesBeforeStandardRun);
    out.Flag(calibration.m_fReversedPlumbing);
    out.Empty();
    return out.Text();
}

std::string CommonFileText(const SCommonSettings& common, int version)
{
    CSetupWriter out(version);
    out.Empty();
    out.Heading(eSetupCommunications);
    out.Line('"' + WritableAddress(common) + '"');
    out.Value(common.m_tBaudRate);
    out.Value(common.m_tDataBits);
    out.Value(common.m_tStopBits);
    out.Value(common.m_tParity);
    out.Value(common.m_tXonXoff);
    out.Empty();
    out.Heading(eSetupUnitTypes);
    out.Value(common.m_tPressureUnit);
    out.Value(common.m_tSampleSizeUnit);
    out.Value(common.m_tLanguage);
    return out.Text();
}

// Replaces the file whole or not at all; a failure leaves no temporary behind.
bool ReplaceFile(const std::string& path, const std::string& text)
{
    SReplacementOptions options;
    options.m_szTemporaryName = cszTemporaryPrefix;
    options.m_fProcessId = true;
    options.m_fRemoveAbandoned = true;
    options.m_iMode = 0644;
    return ReplaceFileWhole(path, text, options);
}

// ---- Files that were not read

struct SFileIdentity {
    std::string m_szPath;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    timespec m_modified{};

    bool IsSameFileAs(const struct stat& st) const
    {
        return st.st_dev == m_device && st.st_ino == m_inode &&
               st.st_mtim.tv_sec == m_modified.tv_sec && st.st_mtim.tv_nsec == m_modified.tv_nsec;
    }
};

// The per-unit file and the common file that the last load of this process refused.
SFileIdentity s_aRefused[2];
constexpr int ciUnitFile = 0;
constexpr int ciCommonFile = 1;

void Refuse(int which, const std::string& path, const struct stat& st, const std::string& name)
{
    s_aRefused[which] = SFileIdentity{path, st.st_dev, st.st_ino, st.st_mtim};
    const std::string head = "Setup ";
    const std::string tail = " unread";
    const std::string detail = head + name.substr(0, cuiMaxDetail - head.size() - tail.size()) + tail;
    CMessageQueue::Instance().AddMessage(CMessageQueue::eQueueErrors,
                                         CError(eErrData, eEmpty, detail, false));
}

// Before a save over a file that a load refused: the file is kept under another name, unless
// it has been replaced since.
void KeepRefused(const std::string& path)
{
    for (SFileIdentity& refused : s_aRefused) {
        if (refused.m_szPath.empty() || refused.m_szPath != path) continue;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && refused.IsSameFileAs(st))
            ::rename(path.c_str(), (path + cszKeptSuffix).c_str());
        refused = SFileIdentity{};
    }
}

// ---- Reading

enum class EFileRead {
    eMissing,
    eRead,
    // Read up to a value that failed or was refused; the values before it are taken.
    eDamaged,
    // Nothing taken: unreadable, or of a version this program does not know.
    eUnknown,
};

// A file as the loader finds it: whether it is there, whether it could be read, its identity and
// its text (up to the size limit).
struct SFileContent {
    bool m_fExists = false;
    bool m_fReadable = false;
    struct stat m_stat {};
    std::string m_szText;
};

SFileContent ReadFile(const std::string& path)
{
    SFileContent content;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        content.m_fExists = errno != ENOENT;
        if (content.m_fExists) ::lstat(path.c_str(), &content.m_stat);
        return content;
    }
    content.m_fExists = true;
    if (::fstat(fd, &content.m_stat) != 0 || !S_ISREG(content.m_stat.st_mode)) {
        ::close(fd);
        return content;
    }
    char buffer[4096];
    for (;;) {
        const std::size_t room = cuiMaxFileSize - content.m_szText.size();
        if (room == 0) break;
        const ssize_t n = ::read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return content;
        }
        if (n == 0) break;
        content.m_szText.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    content.m_fReadable = true;
    return content;
}

// Reads values one by one; each is stored only when it was read whole, and after a value that
// failed nothing more is read.
class CSetupReader {
public:
    explicit CSetupReader(std::istream& in) : m_in(in) {}

    bool Good() const { return !m_in.fail(); }
    void Refuse() { m_in.setstate(std::ios::failbit); }
    void SkipHeading()
    {
        if (Good()) SkipSectionHeading(m_in);
    }

    bool Read(std::int32_t& value)
    {
        std::int32_t read = 0;
        if (!Good() || !(m_in >> read)) return false;
        value = read;
        return true;
    }
    bool Read(EValue& value)
    {
        std::int32_t read = value;
        if (!Read(read)) return false;
        value = static_cast<EValue>(read);
        return true;
    }
    bool Read(double& value)
    {
        double read = 0;
        if (!Good() || !(m_in >> read)) return false;
        value = read;
        return true;
    }
    bool Read(TChoice& choice) { return Read(choice.m_tValue); }
    bool Read(TFormattedValue<int>& value) { return Read(value.m_tValue); }
    bool Read(TFormattedValue<double>& value) { return Read(value.m_tValue); }
    bool ReadFlag(bool& flag)
    {
        std::int32_t read = 0;
        if (!Read(read)) return false;
        flag = read != 0;
        return true;
    }

    // One element per insert: any other count is refused before anything is taken.
    template <class T>
    bool ReadVector(CNumVector<T>& vector)
    {
        long long count = 0;
        if (!Good() || !(m_in >> count)) return false;
        double values[cuiInsertCount] = {};
        if (count != static_cast<long long>(cuiInsertCount) || !Expect('[')) {
            Refuse();
            return false;
        }
        for (double& value : values) {
            if (!Read(value)) return false;
        }
        if (!Expect(']')) {
            Refuse();
            return false;
        }
        if (vector.GetCount() != cuiInsertCount) vector.SetDim(cuiInsertCount, true);
        for (unsigned i = 0; i < cuiInsertCount; ++i) vector[i].m_tValue = values[i];
        return true;
    }

    // The quoted address, taken only when its closing quote ends it on its own line.
    bool ReadAddress(char (&address)[SCommonSettings::cuiEMailAddressSize])
    {
        char c = 0;
        if (!Good() || !(m_in >> c)) return false;
        if (c != '"') {
            Refuse();
            return false;
        }
        std::string text;
        for (;;) {
            const std::istream::int_type next = m_in.get();
            if (next == std::istream::traits_type::eof()) {
                Refuse();
                return false;
            }
            if (next == '"') break;
            if (!IsAddressCharacter(static_cast<unsigned char>(next))) {
                Refuse();
                return false;
            }
            if (text.size() < cuiMaxEMailAddress) text.push_back(static_cast<char>(next));
        }
        std::memcpy(address, text.data(), text.size());
        address[text.size()] = '\0';
        return true;
    }

private:
    bool Expect(char expected)
    {
        char c = 0;
        return Good() && (m_in >> c) && c == expected;
    }

    std::istream& m_in;
};

int ReadFileVersion(std::istream& in, bool& known)
{
    bool readable = false;
    const int version = ReadVersion(in, cszSetupVersion, readable);
    known = readable && version >= 0 && version <= ciCurrentVersion;
    return version;
}

EFileRead ReadUnitFile(std::istream& in, SSetupOptions& options)
{
    bool known = false;
    const int version = ReadFileVersion(in, known);
    if (!known) return EFileRead::eUnknown;

    CSetupReader reader(in);
    SAnalysisParametersSetup& analysis = options.m_sAnalysisParameters;
    reader.SkipHeading();
    const bool fMethod = reader.Read(analysis.m_tAnalysisMethod);
    reader.Read(analysis.m_dResinDensity);
    const bool fComputeVolume = reader.Read(analysis.m_tComputeVolume);
    const bool fShape = reader.Read(analysis.m_tShapeType);
    const bool fMeasure = reader.Read(analysis.m_tMeasureCellBy);
    reader.Read(analysis.m_iPurgeCount);
    reader.Read(analysis.m_dPurgeFillPressure);
    reader.Read(analysis.m_iCycleCount);
    reader.Read(analysis.m_dCycleFillPressure);
    const bool fEndBy = reader.Read(analysis.m_tP1P2EndBy);
    reader.Read(analysis.m_dEquilibrationRate);
    reader.Read(analysis.m_iIntervalTime);
    reader.Read(analysis.m_tUseRunPrecision);
    reader.Read(analysis.m_dRunPrecisionTolerance);
    if (version == 3) {
        std::int32_t ignored = 0;
        reader.Read(ignored);
    }

    SReportOptionsSetup& report = options.m_sReportOptions;
    reader.SkipHeading();
    const bool fDisplayMode = reader.Read(report.m_tDisplayMode);
    reader.Read(report.m_tRequestSampleID);
    reader.Read(report.m_tRequestDescription);
    reader.Read(report.m_tPrintReport);
    reader.Read(report.m_tTransmitReport);
    reader.Read(report.m_tEMailReport);
    const bool fFormat = reader.Read(report.m_tTransmissionFormat);
    reader.Read(report.m_tRequestInsert);
    if (version >= 8)
        reader.Read(report.m_tRequestCupMass);
    else if (reader.Good())
        report.m_tRequestCupMass = TChoice(eNo, eNo, eYes);

    SCalibrationDataSetup& calibration = options.m_sCalibrationData;
    reader.SkipHeading();
    int nominal = calibration.GetNominalCellVolume();
    reader.Read(nominal);
    std::int32_t insert = 0;
    if (reader.Read(insert)) {
        // An index outside the inserts would lead past the volume vectors.
        if (insert >= 0 && insert < static_cast<std::int32_t>(cuiInsertCount)) {
            calibration.m_iChamberInsert = insert;
        } else {
            calibration.m_iChamberInsert = 0;
            reader.Refuse();
        }
    }
    reader.ReadVector(calibration.m_aCellVolumes);
    reader.ReadVector(calibration.m_aExpansionVolumes);
    reader.ReadVector(calibration.m_aStandardVolumes);
    calibration.SetNominalCellVolume(nominal);
    if (version >= 1) {
        reader.ReadVector(calibration.m_aCellVolumesBeforeEmptyRun);
        reader.ReadVector(calibration.m_aExpansionVolumesBeforeEmptyRun);
        if (version >= 7) {
            reader.ReadVector(calibration.m_aCellVolumesBeforeStandardRun);
            reader.ReadVector(calibration.m_aExpansionVolumesBeforeStandardRun);
        } else if (reader.Good()) {
            calibration.m_aCellVolumesBeforeStandardRun = calibration.m_aCellVolumesBeforeEmptyRun;
            calibration.m_aExpansionVolumesBeforeStandardRun =
                calibration.m_aExpansionVolumesBeforeEmptyRun;
        }
    }
    if (version >= 6)
        reader.ReadFlag(calibration.m_fReversedPlumbing);
    else if (reader.Good())
        calibration.m_fReversedPlumbing = calibration.DefaultReversedPlumbing();

    if (version <= ciLastOldNumberingVersion) {
        // Only what this file held: a kept value is already in the current numbering.
        if (fMethod) SSetupOptions::MapNamedOptions(analysis.m_tAnalysisMethod, ciOldMethodBase);
        if (fComputeVolume)
            SSetupOptions::MapNamedOptions(analysis.m_tComputeVolume, ciOldComputeVolumeBase);
        if (fShape) SSetupOptions::MapNamedOptions(analysis.m_tShapeType, ciOldShapeBase);
        if (fMeasure) SSetupOptions::MapNamedOptions(analysis.m_tMeasureCellBy, ciOldMeasureBase);
        if (fEndBy) SSetupOptions::MapNamedOptions(analysis.m_tP1P2EndBy, ciOldEndByBase);
        if (fDisplayMode)
            SSetupOptions::MapNamedOptions(report.m_tDisplayMode, ciOldDisplayModeBase);
        if (fFormat) SSetupOptions::MapNamedOptions(report.m_tTransmissionFormat, ciOldFormatBase);
    }
    return reader.Good() ? EFileRead::eRead : EFileRead::eDamaged;
}

// A common setting read under the old numbering; a result outside its choices is its default.
void ConvertCommon(EValue& value, EValue first, EValue last, EValue fallback, int oldBase)
{
    SSetupOptions::MapNamedCommonOptions(value, first, oldBase);
    if (value < first || value > last) value = fallback;
}

EFileRead ReadCommonFile(std::istream& in, SCommonSettings& common)
{
    bool known = false;
    const int version = ReadFileVersion(in, known);
    if (!known) return EFileRead::eUnknown;

    CSetupReader reader(in);
    reader.SkipHeading();
    if (version > 1) reader.ReadAddress(common.m_szEMailAddress);
    const bool fBaud = reader.Read(common.m_tBaudRate);
    const bool fDataBits = reader.Read(common.m_tDataBits);
    const bool fStopBits = reader.Read(common.m_tStopBits);
    const bool fParity = reader.Read(common.m_tParity);
    const bool fXonXoff = reader.Read(common.m_tXonXoff);
    reader.SkipHeading();
    const bool fPressureUnit = reader.Read(common.m_tPressureUnit);
    const bool fSampleSizeUnit = reader.Read(common.m_tSampleSizeUnit);
    const bool fLanguage = reader.Read(common.m_tLanguage);

    if (version <= ciLastOldNumberingVersion) {
        using namespace NCompatibilityNamedValues;
        if (fBaud) ConvertCommon(common.m_tBaudRate, eBaud110, eBaud19200, eBaud9600, eBaudRateBase);
        if (fDataBits)
            ConvertCommon(common.m_tDataBits, eDataBits7, eDataBits8, eDataBits8, eDataBitsBase);
        if (fStopBits)
            ConvertCommon(common.m_tStopBits, eStopBits1, eStopBits2, eStopBits1, eStopBitsBase);
        if (fParity)
            ConvertCommon(common.m_tParity, eParityNone, eParityEven, eParityNone, eParityBase);
        if (fXonXoff)
            ConvertCommon(common.m_tXonXoff, eXonXoffDisabled, eXonXoffEnabled, eXonXoffDisabled,
                          eXonXoffBase);
        if (fPressureUnit)
            ConvertCommon(common.m_tPressureUnit, ePressureUnitPsig, ePressureUnitKPag,
                          ePressureUnitPsig, ePressureUnitBase);
        if (fSampleSizeUnit)
            ConvertCommon(common.m_tSampleSizeUnit, eSampleSizeUnitCm, eSampleSizeUnitIn,
                          eSampleSizeUnitCm, eSampleSizeUnitBase);
        if (fLanguage)
            ConvertCommon(common.m_tLanguage, eLanguageEnglish, eLanguageItalian, eLanguageEnglish,
                          eLanguageBase);
    }
    return reader.Good() ? EFileRead::eRead : EFileRead::eDamaged;
}

// Reads one file with its reader; a file that is there but not read whole is reported and
// remembered for the next save.
template <class FRead>
EFileRead LoadFile(int which, const std::string& path, const std::string& name, FRead read)
{
    s_aRefused[which] = SFileIdentity{};
    const SFileContent content = ReadFile(path);
    if (!content.m_fExists) return EFileRead::eMissing;
    EFileRead result = EFileRead::eUnknown;
    if (content.m_fReadable) {
        std::istringstream in(content.m_szText);
        in.imbue(std::locale::classic());
        result = read(in);
    }
    if (result != EFileRead::eRead) Refuse(which, path, content.m_stat, name);
    return result;
}

}  // namespace

void SSetupOptions::Save(std::string const& model, std::string const& serialNumber,
                         int version) const
{
    const SCommonSettings& common = Common();
    const CSetupDirectory directory(model, serialNumber);
    const int written = version == 0 ? ciCurrentVersion : version;
    if (!directory.SetupFileName().empty()) {
        const std::string path = directory.PathTo(directory.SetupFileName());
        KeepRefused(path);
        ReplaceFile(path, UnitFileText(*this, written));
    }
    const std::string commonPath = directory.CommonSettingsFilePath();
    KeepRefused(commonPath);
    ReplaceFile(commonPath, CommonFileText(common, written));
    Apply();
}

void SSetupOptions::SaveCalibration(std::string const& model, std::string const& serialNumber) const
{
    const CSetupDirectory directory(model, serialNumber);
    SSetupOptions stored = *this;
    EFileRead unit = EFileRead::eMissing;
    if (!directory.SetupFileName().empty()) {
        const SFileContent content = ReadFile(directory.PathTo(directory.SetupFileName()));
        if (content.m_fExists && content.m_fReadable) {
            std::istringstream in(content.m_szText);
            in.imbue(std::locale::classic());
            unit = ReadUnitFile(in, stored);
        }
    }
    if (unit != EFileRead::eRead) {
        Save(model, serialNumber, 0);
        return;
    }
    stored.m_sCalibrationData = m_sCalibrationData;
    stored.Save(model, serialNumber, 0);
}

void SSetupOptions::Load(std::string const& model, std::string const& serialNumber)
{
    SCommonSettings& common = Common();
    const CSetupDirectory directory(model, serialNumber);
    RemoveAbandonedTemporaries(directory.Path(), cszTemporaryPrefix);

    EFileRead unit = EFileRead::eMissing;
    if (!directory.SetupFileName().empty()) {
        unit = LoadFile(ciUnitFile, directory.PathTo(directory.SetupFileName()),
                        directory.SetupFileName(),
                        [this](std::istream& in) { return ReadUnitFile(in, *this); });
    }
    // Only the unit's own parts: the common settings are the common file's to reset.
    if (unit == EFileRead::eMissing || unit == EFileRead::eUnknown) ResetUnitParts();

    const EFileRead shared =
        LoadFile(ciCommonFile, directory.CommonSettingsFilePath(), cszCommonDetail,
                 [&common](std::istream& in) { return ReadCommonFile(in, common); });
    if (shared == EFileRead::eMissing || shared == EFileRead::eUnknown) common.SetDefaults();

    if (!g_fIsBrintok) {
        m_sAnalysisParameters.m_tAnalysisMethod.m_tValue = eMethodStandard;
        common.m_tSampleSizeUnit = eSampleSizeUnitCm;
    }
    Apply();
}
