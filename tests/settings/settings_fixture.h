/*
 * Supplies the settings tests with a prepared environment, two sets of unusual values and
 * field-by-field comparisons. BoundCommonSettings has to run before the settings are used;
 * SettingsTest::SetUp calls it first, then reopens the port and sets the defaults. SetVariant
 * fills the unit settings and the common record, and the two ExpectSame functions check them after
 * a save and a load. A new field belongs in both SetVariant and the comparison, or its loss in a
 * file would go unnoticed.
 */
#pragma once
// The settings of a test binary: bound once to a common record in a shared anonymous mapping
// (so that forked children share it, as the unit processes share the common block), reset to
// the defaults around each test, with the external port on a pseudo-terminal of the sandbox.

#include "foundation/message_queue.h"
#include "foundation/named_values.h"
#include "frame/common_settings.h"
#include "frame/io_serial.h"
#include "settings/setup_options.h"
#include "support/sandbox.h"
#include "support/scripted_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

// The record lives as long as the process; the mapping is left to the process's end.
inline SCommonSettings& BoundCommonSettings()
{
    // A local static is initialised once, so the first call maps and binds the record and later
    // calls return the same one.
    static SCommonSettings* const s_pCommon = [] {
        void* const memory = ::mmap(nullptr, sizeof(SCommonSettings), PROT_READ | PROT_WRITE,
                                    MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        // There is no record to return without the mapping, so the whole test binary stops here.
        if (memory == MAP_FAILED) std::abort();
        // The mapping is raw memory, so the object has to be constructed in it before SetDefaults
        // can be called on it.
        SCommonSettings* const common = new (memory) SCommonSettings;
        // Defaults go in before the record is bound, so nothing reaches it through SSetupOptions
        // while it is unset.
        common->SetDefaults();
        SSetupOptions::BindShared(nullptr, common);
        return common;
    }();
    return *s_pCommon;
}

// Every per-unit value, vectors whole.
inline void ExpectSameUnitValues(const SSetupOptions& a, const SSetupOptions& b)
{
    // Doubles are compared exactly, here and below: a file passes only if it holds enough digits
    // to give back the same value.
    const SAnalysisParametersSetup& x = a.m_sAnalysisParameters;
    const SAnalysisParametersSetup& y = b.m_sAnalysisParameters;
    EXPECT_EQ(x.m_tAnalysisMethod.m_tValue, y.m_tAnalysisMethod.m_tValue);
    EXPECT_EQ(x.m_dResinDensity.m_tValue, y.m_dResinDensity.m_tValue);
    EXPECT_EQ(x.m_tComputeVolume.m_tValue, y.m_tComputeVolume.m_tValue);
    EXPECT_EQ(x.m_tShapeType.m_tValue, y.m_tShapeType.m_tValue);
    EXPECT_EQ(x.m_tMeasureCellBy.m_tValue, y.m_tMeasureCellBy.m_tValue);
    EXPECT_EQ(x.m_iPurgeCount.m_tValue, y.m_iPurgeCount.m_tValue);
    EXPECT_EQ(x.m_dPurgeFillPressure.m_tValue, y.m_dPurgeFillPressure.m_tValue);
    EXPECT_EQ(x.m_iCycleCount.m_tValue, y.m_iCycleCount.m_tValue);
    EXPECT_EQ(x.m_dCycleFillPressure.m_tValue, y.m_dCycleFillPressure.m_tValue);
    EXPECT_EQ(x.m_tP1P2EndBy.m_tValue, y.m_tP1P2EndBy.m_tValue);
    EXPECT_EQ(x.m_dEquilibrationRate.m_tValue, y.m_dEquilibrationRate.m_tValue);
    EXPECT_EQ(x.m_iIntervalTime.m_tValue, y.m_iIntervalTime.m_tValue);
    EXPECT_EQ(x.m_tUseRunPrecision.m_tValue, y.m_tUseRunPrecision.m_tValue);
    EXPECT_EQ(x.m_dRunPrecisionTolerance.m_tValue, y.m_dRunPrecisionTolerance.m_tValue);
    EXPECT_EQ(x.m_fIsBrintok, y.m_fIsBrintok);

    const SReportOptionsSetup& r = a.m_sReportOptions;
    const SReportOptionsSetup& s = b.m_sReportOptions;
    EXPECT_EQ(r.m_tDisplayMode.m_tValue, s.m_tDisplayMode.m_tValue);
    EXPECT_EQ(r.m_tRequestSampleID.m_tValue, s.m_tRequestSampleID.m_tValue);
    EXPECT_EQ(r.m_tRequestDescription.m_tValue, s.m_tRequestDescription.m_tValue);
    EXPECT_EQ(r.m_tPrintReport.m_tValue, s.m_tPrintReport.m_tValue);
    EXPECT_EQ(r.m_tTransmitReport.m_tValue, s.m_tTransmitReport.m_tValue);
    EXPECT_EQ(r.m_tEMailReport.m_tValue, s.m_tEMailReport.m_tValue);
    EXPECT_EQ(r.m_tTransmissionFormat.m_tValue, s.m_tTransmissionFormat.m_tValue);
    EXPECT_EQ(r.m_tRequestInsert.m_tValue, s.m_tRequestInsert.m_tValue);
    EXPECT_EQ(r.m_tRequestCupMass.m_tValue, s.m_tRequestCupMass.m_tValue);

    const SCalibrationDataSetup& c = a.m_sCalibrationData;
    const SCalibrationDataSetup& d = b.m_sCalibrationData;
    EXPECT_EQ(c.GetNominalCellVolume(), d.GetNominalCellVolume());
    EXPECT_EQ(c.m_iChamberInsert, d.m_iChamberInsert);
    EXPECT_EQ(c.m_fReversedPlumbing, d.m_fReversedPlumbing);
    const auto expectSame = [](const auto& u, const auto& v, const char* name) {
        SCOPED_TRACE(name);
        // Unequal counts end only this lambda call, before an index could run past the shorter
        // vector; the remaining vectors are still compared.
        ASSERT_EQ(u.GetCount(), v.GetCount());
        for (unsigned i = 0; i < u.GetCount(); ++i) EXPECT_EQ(u[i].m_tValue, v[i].m_tValue) << i;
    };
    expectSame(c.m_aCellVolumes, d.m_aCellVolumes, "cell");
    expectSame(c.m_aExpansionVolumes, d.m_aExpansionVolumes, "expansion");
    expectSame(c.m_aStandardVolumes, d.m_aStandardVolumes, "standard");
    expectSame(c.m_aCellVolumesBeforeEmptyRun, d.m_aCellVolumesBeforeEmptyRun, "cell 2");
    expectSame(c.m_aExpansionVolumesBeforeEmptyRun, d.m_aExpansionVolumesBeforeEmptyRun, "exp 2");
    expectSame(c.m_aCellVolumesBeforeStandardRun, d.m_aCellVolumesBeforeStandardRun, "cell 3");
    expectSame(c.m_aExpansionVolumesBeforeStandardRun, d.m_aExpansionVolumesBeforeStandardRun,
               "exp 3");
}

// The address is compared up to its terminator; bytes after it in the buffer do not matter.
inline void ExpectSameCommonValues(const SCommonSettings& a, const SCommonSettings& b)
{
    EXPECT_STREQ(a.m_szEMailAddress, b.m_szEMailAddress);
    EXPECT_EQ(a.m_tBaudRate, b.m_tBaudRate);
    EXPECT_EQ(a.m_tDataBits, b.m_tDataBits);
    EXPECT_EQ(a.m_tStopBits, b.m_tStopBits);
    EXPECT_EQ(a.m_tParity, b.m_tParity);
    EXPECT_EQ(a.m_tXonXoff, b.m_tXonXoff);
    EXPECT_EQ(a.m_tLanguage, b.m_tLanguage);
    EXPECT_EQ(a.m_tPressureUnit, b.m_tPressureUnit);
    EXPECT_EQ(a.m_tSampleSizeUnit, b.m_tSampleSizeUnit);
}

// Settings unlike the defaults in every field the files hold (the plumbing flag, a bool, only
// unlike them in variant 1), and unlike each other: variant 1 with valid values, variant 2
// where a choice has no third value with values outside it, which the files take as they
// stand. Both method and sample-size unit need the foam model to survive a load.
inline void SetVariant(SSetupOptions& settings, SCommonSettings& common, int k)
{
    using namespace NNamedValues;
    const auto step = [k](TFormattedValue<EValue>& choice) {
        // Counts from the value the choice holds now, so two calls without SetDefaults between
        // them add up.
        choice.m_tValue = static_cast<EValue>(choice.m_tValue + k);
    };
    SAnalysisParametersSetup& a = settings.m_sAnalysisParameters;
    a.m_tAnalysisMethod.m_tValue = k == 1 ? eMethodC : eMethodE;
    a.m_dResinDensity.m_tValue = k == 1 ? 2.345678 : 0.9876543;
    step(a.m_tComputeVolume);
    step(a.m_tShapeType);
    step(a.m_tMeasureCellBy);
    // 11 or 12, against a default of 10 and the 7 in the file fixtures, so a test can tell where a
    // purge count came from.
    a.m_iPurgeCount.m_tValue = 10 + k;
    a.m_dPurgeFillPressure.m_tValue = k == 1 ? 17.25 : 12.125;
    a.m_iCycleCount.m_tValue = 20 + k;
    a.m_dCycleFillPressure.m_tValue = k == 1 ? 18.5 : 16.0625;
    step(a.m_tP1P2EndBy);
    // The second value is one a stream writes with an exponent, so that form has to be read back
    // too.
    a.m_dEquilibrationRate.m_tValue = k == 1 ? 0.0123 : 1e-05;
    a.m_iIntervalTime.m_tValue = k == 1 ? 99999 : 12;
    step(a.m_tUseRunPrecision);
    a.m_dRunPrecisionTolerance.m_tValue = k == 1 ? 0.125 : 12.5;
    SReportOptionsSetup& r = settings.m_sReportOptions;
    step(r.m_tDisplayMode);
    for (TFormattedValue<EValue>* flag :
         {&r.m_tRequestSampleID, &r.m_tRequestDescription, &r.m_tPrintReport, &r.m_tTransmitReport,
          &r.m_tEMailReport, &r.m_tRequestInsert, &r.m_tRequestCupMass, &r.m_tTransmissionFormat})
        step(*flag);
    SCalibrationDataSetup& c = settings.m_sCalibrationData;
    // One size from each side of the large-cell limit.
    c.SetNominalCellVolume(k == 1 ? 100 : 2000);
    // 1 and 2 are both accepted by the files; 3 and -1 are refused.
    c.m_iChamberInsert = k;
    for (unsigned i = 0; i < 3; ++i) {
        // 10, 11, 12 for variant 1 and 20, 21, 22 for variant 2. With a different factor and
        // addend for each vector below, two vectors exchanged in the file would show up.
        const double d = k * 10.0 + i;
        // Seven and more significant digits: more than the stream's default form keeps.
        c.m_aCellVolumes[i].m_tValue = 12.345678 * d + 1;
        c.m_aExpansionVolumes[i].m_tValue = 6.1234567 * d + 2;
        c.m_aStandardVolumes[i].m_tValue = 0.1234567 * d + 3;
        c.m_aCellVolumesBeforeEmptyRun[i].m_tValue = 123.4567891 * d + 4;
        c.m_aExpansionVolumesBeforeEmptyRun[i].m_tValue = 0.3333333333333333 * d + 5;
        c.m_aCellVolumesBeforeStandardRun[i].m_tValue = 999.0001 * d + 6;
        c.m_aExpansionVolumesBeforeStandardRun[i].m_tValue = 1.0 / 7 * d + 7;
    }
    // Set after the nominal volume, and against what a load assumes for that size: true with 100
    // cm3, false with 2000 cm3. A load that put the assumed flag over the stored one would be
    // noticed in both variants.
    c.m_fReversedPlumbing = k == 1;

    if (k == 1) {
        std::string address(319, 'a');
        // The twelve characters replace as many, so the length stays 319, with seven letters after
        // the domain.
        address.replace(300, 12, "@example.com");
        // The extra byte is the terminator, which makes 320 bytes in all. 319 characters is also
        // the length to which a load cuts a longer address.
        std::memcpy(common.m_szEMailAddress, address.c_str(), address.size() + 1);
    } else {
        std::strcpy(common.m_szEMailAddress, "b@example.com");
    }
    // Baud rate and data bits count down from their defaults and the others count up. 608 becomes
    // 607 or 606.
    common.m_tBaudRate = static_cast<EValue>(eBaud9600 - k);
    // 701 becomes 700, which is seven data bits, or 699, which lies below the choices.
    common.m_tDataBits = static_cast<EValue>(eDataBits8 - k);
    common.m_tStopBits = static_cast<EValue>(eStopBits1 + k);
    common.m_tParity = static_cast<EValue>(eParityNone + k);
    common.m_tXonXoff = static_cast<EValue>(eXonXoffDisabled + k);
    common.m_tLanguage = static_cast<EValue>(eLanguageEnglish + k);
    common.m_tPressureUnit = static_cast<EValue>(ePressureUnitPsig + k);
    common.m_tSampleSizeUnit = static_cast<EValue>(eSampleSizeUnitCm + k);
}

// Fixture for tests that load, save or apply settings. The line is a member, so its far end exists
// before SetUp opens the port, and settings, message queue and model flag are put back after a
// test as well as before it, since they are shared by the whole process.
class SettingsTest : public SandboxTest {
protected:
    // The external port's far end; the port itself is reopened on it.
    CScriptedLine m_line{"/dev/ttyAM0"};

    void SetUp() override
    {
        BoundCommonSettings();
        // A failure here is fatal to SetUp, so the test body does not run with a port that is not
        // connected.
        ASSERT_TRUE(CIOSerial::ReopenDevice(0));
        Settings().SetDefaults();
        CMessageQueue::Instance().Clear();
        // Tests that need the foam model turn this on themselves.
        g_fIsBrintok = false;
    }

    void TearDown() override
    {
        // Runs after a failed test too, so changed values do not reach the next one.
        g_fIsBrintok = false;
        Settings().SetDefaults();
        SSetupOptions::SetPressureDependentTypes(false);
        CMessageQueue::Instance().Clear();
    }

    static SSetupOptions& Settings() { return SSetupOptions::Instance(); }
    static SCommonSettings& Common() { return BoundCommonSettings(); }

    // The name is appended as it stands, so the caller passes the file name and not a raw serial
    // number that a save would alter.
    static std::string UnitPath(const std::string& serial)
    {
        return "/var/opt/lib/8537/setup/" + serial;
    }
    static std::string CommonPath() { return UnitPath("common"); }

    // The port's settings as the far end's own descriptor sees them.
    termios PortAttributes() const
    {
        termios t{};
        // Terminal attributes belong to the device and not to a descriptor, so a second open sees
        // what the port has set. O_NOCTTY keeps it from becoming the controlling terminal, and
        // O_NONBLOCK keeps the open from waiting for a carrier.
        const int fd = ::open(m_sandbox.Real("/dev/ttyAM0").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(fd, 0);
        // After a failed open the zeroed structure is returned, with the failure already recorded.
        if (fd >= 0) {
            ::tcgetattr(fd, &t);
            ::close(fd);
        }
        return t;
    }
};
