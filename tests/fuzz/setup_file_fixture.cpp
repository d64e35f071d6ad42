/*
 * Drives the settings' load and save through files in the sandbox and hands each broken rule to
 * FuzzFault. The constructor binds the common record, saves the defaults once and keeps the text
 * of both files, from which Run takes the companion file for its input. Run checks the bounds of
 * what the first load took, copies it, and compares that copy with what a save and a second load
 * give back. The settings and the message queue are reached through Instance() and outlive each
 * input, so Run resets both before it writes its files.
 */
#include "setup_file_fixture.h"

#include "fuzz_files.h"
#include "fuzz_line.h"

#include "foundation/message_queue.h"
#include "frame/io_serial.h"
#include "settings/setup_options.h"

#include <cstring>
#include <string>

namespace {

const char* const cszSerial = "12345";
// The directory and the last part of this path match the "8537" and cszSerial passed to Save and
// Load, so a change to one needs the same change in the other.
const char* const cszUnitPath = "/var/opt/lib/8537/setup/12345";
const char* const cszCommonPath = "/var/opt/lib/8537/setup/common";

template <class T>
void CheckVector(const CNumVector<T>& vector)
{
    // Checked ahead of the loop, which indexes 0 to 2 without asking for the count again.
    if (vector.GetCount() != 3) FuzzFault("a volume vector without one element per insert");
    for (unsigned i = 0; i < 3; ++i) FuzzUse(vector[i].m_tValue);
}

template <class T>
bool SameVector(const CNumVector<T>& a, const CNumVector<T>& b)
{
    // The counts come first so that b[i] stays inside b: with 3 elements against 2, the loop would
    // read b[2].
    if (a.GetCount() != b.GetCount()) return false;
    for (unsigned i = 0; i < a.GetCount(); ++i)
        if (a[i].m_tValue != b[i].m_tValue) return false;
    return true;
}

// The values of the unit's file.
bool SameUnitValues(const SSetupOptions& x, const SSetupOptions& y)
{
    // In each pair of names (a and b, r and s, c and d) the first belongs to x and the second to
    // y. The values are compared with == and no tolerance, so a number that loses digits on its
    // way through the file counts as changed.
    const SAnalysisParametersSetup& a = x.m_sAnalysisParameters;
    const SAnalysisParametersSetup& b = y.m_sAnalysisParameters;
    const SReportOptionsSetup& r = x.m_sReportOptions;
    const SReportOptionsSetup& s = y.m_sReportOptions;
    const SCalibrationDataSetup& c = x.m_sCalibrationData;
    const SCalibrationDataSetup& d = y.m_sCalibrationData;
    return a.m_tAnalysisMethod.m_tValue == b.m_tAnalysisMethod.m_tValue &&
           a.m_dResinDensity.m_tValue == b.m_dResinDensity.m_tValue &&
           a.m_tComputeVolume.m_tValue == b.m_tComputeVolume.m_tValue &&
           a.m_tShapeType.m_tValue == b.m_tShapeType.m_tValue &&
           a.m_tMeasureCellBy.m_tValue == b.m_tMeasureCellBy.m_tValue &&
           a.m_iPurgeCount.m_tValue == b.m_iPurgeCount.m_tValue &&
           a.m_dPurgeFillPressure.m_tValue == b.m_dPurgeFillPressure.m_tValue &&
           a.m_iCycleCount.m_tValue == b.m_iCycleCount.m_tValue &&
           a.m_dCycleFillPressure.m_tValue == b.m_dCycleFillPressure.m_tValue &&
           a.m_tP1P2EndBy.m_tValue == b.m_tP1P2EndBy.m_tValue &&
           a.m_dEquilibrationRate.m_tValue == b.m_dEquilibrationRate.m_tValue &&
           a.m_iIntervalTime.m_tValue == b.m_iIntervalTime.m_tValue &&
           a.m_tUseRunPrecision.m_tValue == b.m_tUseRunPrecision.m_tValue &&
           a.m_dRunPrecisionTolerance.m_tValue == b.m_dRunPrecisionTolerance.m_tValue &&
           r.m_tDisplayMode.m_tValue == s.m_tDisplayMode.m_tValue &&
           r.m_tRequestSampleID.m_tValue == s.m_tRequestSampleID.m_tValue &&
           r.m_tRequestDescription.m_tValue == s.m_tRequestDescription.m_tValue &&
           r.m_tPrintReport.m_tValue == s.m_tPrintReport.m_tValue &&
           r.m_tTransmitReport.m_tValue == s.m_tTransmitReport.m_tValue &&
           r.m_tEMailReport.m_tValue == s.m_tEMailReport.m_tValue &&
           r.m_tTransmissionFormat.m_tValue == s.m_tTransmissionFormat.m_tValue &&
           r.m_tRequestInsert.m_tValue == s.m_tRequestInsert.m_tValue &&
           r.m_tRequestCupMass.m_tValue == s.m_tRequestCupMass.m_tValue &&
           c.GetNominalCellVolume() == d.GetNominalCellVolume() &&
           c.m_iChamberInsert == d.m_iChamberInsert && c.m_fReversedPlumbing == d.m_fReversedPlumbing &&
           SameVector(c.m_aCellVolumes, d.m_aCellVolumes) &&
           SameVector(c.m_aExpansionVolumes, d.m_aExpansionVolumes) &&
           SameVector(c.m_aStandardVolumes, d.m_aStandardVolumes) &&
           SameVector(c.m_aCellVolumesBeforeEmptyRun, d.m_aCellVolumesBeforeEmptyRun) &&
           SameVector(c.m_aExpansionVolumesBeforeEmptyRun, d.m_aExpansionVolumesBeforeEmptyRun) &&
           SameVector(c.m_aCellVolumesBeforeStandardRun, d.m_aCellVolumesBeforeStandardRun) &&
           SameVector(c.m_aExpansionVolumesBeforeStandardRun,
                      d.m_aExpansionVolumesBeforeStandardRun);
}

bool SameCommonValues(const SCommonSettings& a, const SCommonSettings& b)
{
    // The address is compared up to its terminator, and bytes behind that do not count. strcmp
    // needs that terminator; Run has looked for it in the loaded record before making the copy
    // that is passed here.
    return std::strcmp(a.m_szEMailAddress, b.m_szEMailAddress) == 0 &&
           a.m_tBaudRate == b.m_tBaudRate && a.m_tDataBits == b.m_tDataBits &&
           a.m_tStopBits == b.m_tStopBits && a.m_tParity == b.m_tParity &&
           a.m_tXonXoff == b.m_tXonXoff && a.m_tLanguage == b.m_tLanguage &&
           a.m_tPressureUnit == b.m_tPressureUnit && a.m_tSampleSizeUnit == b.m_tSampleSizeUnit;
}

int Messages() { return CMessageQueue::Instance().GetMessageCount(CMessageQueue::eQueueErrors); }

}  // namespace

CSetupFileFuzz::CSetupFileFuzz()
{
    // The members are built before this body runs, so the sandbox and the scripted line on
    // /dev/ttyAM0 already stand when the port is reopened.
    if (!CIOSerial::ReopenDevice(0)) FuzzFault("no external port");
    m_sCommon.SetDefaults();
    // Bound before the first Save, which writes the common file too. Later loads are checked
    // through m_sCommon, so this object must stay in place while the settings are in use; its
    // copying is deleted and the fuzz target keeps it static.
    SSetupOptions::BindShared(nullptr, &m_sCommon);
    SSetupOptions& settings = SSetupOptions::Instance();
    settings.SetDefaults();
    settings.Save("8537", cszSerial);
    m_szDefaultUnit = m_sandbox.ReadFile(cszUnitPath);
    m_szDefaultCommon = m_sandbox.ReadFile(cszCommonPath);
    if (m_szDefaultUnit.empty() || m_szDefaultCommon.empty()) FuzzFault("no default setup files");
}

void CSetupFileFuzz::RemoveFiles() const
{
    FuzzRemoveFile(m_sandbox, cszUnitPath);
    FuzzRemoveFile(m_sandbox, cszCommonPath);
}

void CSetupFileFuzz::Run(std::string_view bytes, bool common)
{
    SSetupOptions& settings = SSetupOptions::Instance();
    CMessageQueue::Instance().Clear();
    // Starts from the defaults so that what the previous input loaded into the settings does not
    // carry over, and a fault can be repeated from one input alone.
    settings.SetDefaults();
    // A default file of the other kind, then the input as its own.
    FuzzWriteFile(m_sandbox, common ? cszUnitPath : cszCommonPath, common ? m_szDefaultUnit : m_szDefaultCommon);
    FuzzWriteFile(m_sandbox, common ? cszCommonPath : cszUnitPath, bytes);

    settings.Load("8537", cszSerial);
    const SCalibrationDataSetup& c = settings.m_sCalibrationData;
    CheckVector(c.m_aCellVolumes);
    CheckVector(c.m_aExpansionVolumes);
    CheckVector(c.m_aStandardVolumes);
    CheckVector(c.m_aCellVolumesBeforeEmptyRun);
    CheckVector(c.m_aExpansionVolumesBeforeEmptyRun);
    CheckVector(c.m_aCellVolumesBeforeStandardRun);
    CheckVector(c.m_aExpansionVolumesBeforeStandardRun);
    // With the count of 3 just checked, inserts 0, 1 and 2 have an element in each vector, and 3
    // would be the first without one.
    if (c.m_iChamberInsert < 0 || c.m_iChamberInsert > 2) FuzzFault("an insert past the vectors");
    // strnlen stops at the array's size even if no terminator is found. Up to 319 characters pass;
    // a length of 320 is a fault.
    if (::strnlen(m_sCommon.m_szEMailAddress, sizeof m_sCommon.m_szEMailAddress) >= 320)
        FuzzFault("an address without its end");
    // Arbitrary bytes may well be refused, so one message is accepted here. After the program's
    // own save the limit is none.
    if (Messages() > 1) FuzzFault("more than one message for one file");

    // What was taken is written so that it reads back whole.
    const SSetupOptions loaded(settings);
    // Copied by value, like the settings above: the same objects are reset and loaded again below,
    // and references would compare them with themselves.
    const SCommonSettings loadedCommon = m_sCommon;
    CMessageQueue::Instance().Clear();
    RemoveFiles();
    settings.Save("8537", cszSerial);
    // Without this reset, a unit value that the second Load failed to read would still hold its
    // earlier value and pass the comparison.
    settings.SetDefaults();
    settings.Load("8537", cszSerial);
    if (Messages() != 0) FuzzFault("a saved file did not read back");
    if (!SameUnitValues(settings, loaded)) FuzzFault("the unit's values changed over a save");
    if (!SameCommonValues(m_sCommon, loadedCommon)) FuzzFault("the common values changed over a save");
}
