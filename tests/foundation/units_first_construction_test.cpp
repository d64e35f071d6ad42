// Each test runs in a child process of its own, forked from a parent that never builds these
// classes, so that each sees its classes as the process starts, in any order and repetition.

#include "foundation/units.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using NNamedValues::EValue;

namespace {

// A copy of a class's static limits and formats at one moment, so that the state before and after
// a construction can be held against expected values.
struct SClassWide {
    double m_dMinimum;
    double m_dMaximum;
    SFormat m_sFormat;
    SFormat m_sFormat2;
};

template <class Q>
SClassWide ClassWideOf()
{
    // Reads the statics without building a Q, so taking the snapshot does not itself set off the
    // first construction under test.
    return {Q::ms_tMinimum, Q::ms_tMaximum, Q::ms_sFormat, Q::ms_sFormat2};
}

void ExpectClassWide(const SClassWide& expected, const SClassWide& actual, const char* szClass)
{
    // The class name goes with each check, since one loop runs the same checks for several
    // classes.
    EXPECT_DOUBLE_EQ(expected.m_dMinimum, actual.m_dMinimum) << szClass;
    EXPECT_DOUBLE_EQ(expected.m_dMaximum, actual.m_dMaximum) << szClass;
    EXPECT_EQ(expected.m_sFormat.m_iWidth, actual.m_sFormat.m_iWidth) << szClass;
    EXPECT_EQ(expected.m_sFormat.m_iPrecision, actual.m_sFormat.m_iPrecision) << szClass;
    EXPECT_EQ('.', actual.m_sFormat.m_chEntryCharacter) << szClass;
    EXPECT_EQ(expected.m_sFormat2.m_iWidth, actual.m_sFormat2.m_iWidth) << szClass;
    EXPECT_EQ(expected.m_sFormat2.m_iPrecision, actual.m_sFormat2.m_iPrecision) << szClass;
    EXPECT_EQ('.', actual.m_sFormat2.m_chEntryCharacter) << szClass;
}

// What the statics hold before any object of the class exists: limits of 0, and width and
// precision of 1.
const SClassWide csStart = {0, 0, {1, 1, '.'}, {1, 1, '.'}};

// Runs the checks in a fresh child; its failures are printed by the child and fail the test.
void InFreshProcess(void (*checks)())
{
    // Output still buffered at the fork would be copied into the child and printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A failed ASSERT in the checks only returns from them; the failure is still recorded and
        // turns into exit status 1 below.
        checks();
        // _exit does not flush the standard streams, so without this the child's failure messages
        // could be lost.
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    // A child killed by a signal has no exit status and counts as a failure as well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the checks above failed in the child";
}

}  // namespace

TEST(FirstConstruction, UnboundUnitChoicesArePsigAndCm)
{
    InFreshProcess([] {
        const SUnitSelections& selections = SUnitSelections::Instance();
        // Both choices must point to a value although nothing has been bound to them; the checks
        // below dereference the pointers.
        ASSERT_NE(nullptr, selections.PressureUnit());
        ASSERT_NE(nullptr, selections.SampleSizeUnit());
        EXPECT_EQ(NNamedValues::ePressureUnitPsig, *selections.PressureUnit());
        EXPECT_EQ(NNamedValues::eSampleSizeUnitCm, *selections.SampleSizeUnit());
        // Four decimals in a width of 8: "1.0000" has six characters, hence the two leading
        // spaces.
        EXPECT_EQ("  1.0000 cm3", DVolume(1).GetValueString(true, 0));
    });
}

TEST(FirstConstruction, SetsTheDefaultsOfEachClassOnce)
{
    InFreshProcess([] {
        struct SCase {
            const char* m_szClass;
            // Kept as a function and not as a value, because the loop calls it both before and
            // after the first construction. DCellVolume is read through DCm3Volume, whose statics
            // its construction sets.
            SClassWide (*m_pfnClassWide)();
            std::unique_ptr<TFormattedValue<double>> (*m_pfnBuild)();
            SClassWide m_sExpected;
        } const aCases[] = {
            {"DEquilibrationRate", ClassWideOf<DEquilibrationRate>,
             [] { return std::unique_ptr<TFormattedValue<double>>(new DEquilibrationRate(0.005)); },
             {0.0001, 9, {6, 4, '.'}, {7, 4, '.'}}},
            {"DCellVolume", ClassWideOf<DCm3Volume>,
             [] { return std::unique_ptr<TFormattedValue<double>>(new DCellVolume(10)); },
             {0.01, 999, {8, 4, '.'}, {1, 1, '.'}}},
            {"DCalibrationVolume", ClassWideOf<DCalibrationVolume>,
             [] { return std::unique_ptr<TFormattedValue<double>>(new DCalibrationVolume(1)); },
             {0.000001, 999, {10, 6, '.'}, {1, 1, '.'}}},
            {"DMass", ClassWideOf<DMass>,
             [] { return std::unique_ptr<TFormattedValue<double>>(new DMass(1)); },
             {0, 10000, {8, 4, '.'}, {8, 4, '.'}}},
        };
        for (const SCase& c : aCases) {
            // Must come before the build below. All cases share one process, so a new case must
            // not build a class that a later one still expects in its starting state.
            ExpectClassWide(csStart, c.m_pfnClassWide(), c.m_szClass);
            const std::unique_ptr<TFormattedValue<double>> pFirst = c.m_pfnBuild();
            ExpectClassWide(c.m_sExpected, c.m_pfnClassWide(), c.m_szClass);
            EXPECT_DOUBLE_EQ(c.m_sExpected.m_dMaximum, pFirst->GetMaximum()) << c.m_szClass;
            // The object's own maximum stays 0 while GetMaximum gives the class-wide one.
            EXPECT_DOUBLE_EQ(0, pFirst->m_tMaximum) << c.m_szClass;

            // Changes made through one object reach the class, and building a second object must
            // not bring the defaults back: for DMass the maximum stays 12345 and does not return
            // to 10000.
            pFirst->SetMaximum(12345);
            pFirst->GetFormat().m_iPrecision = 2;
            const std::unique_ptr<TFormattedValue<double>> pLater = c.m_pfnBuild();
            EXPECT_DOUBLE_EQ(12345, pLater->GetMaximum()) << c.m_szClass;
            EXPECT_EQ(2, pLater->GetFormat().m_iPrecision) << c.m_szClass;
        }
    });
}

TEST(FirstConstruction, PressureLimitsAreSharedFromTheFirstPressureOn)
{
    InFreshProcess([] {
        // The flag has to be read before the first DPressure is built, since that construction
        // sets it.
        EXPECT_FALSE(TPressureDependentFormat<DPressure>::ms_fIsInit);
        DPressure first(19.5);
        EXPECT_TRUE(TPressureDependentFormat<DPressure>::ms_fIsInit);
        EXPECT_DOUBLE_EQ(0, first.GetMinimum());
        EXPECT_DOUBLE_EQ(19.85, first.GetMaximum());
        // Set through the first object before the second exists; both must then report 500, so the
        // second construction neither restores 19.85 nor keeps a limit of its own.
        first.SetMaximum(500);
        const DPressure second(1);
        EXPECT_DOUBLE_EQ(500, first.GetMaximum());
        EXPECT_DOUBLE_EQ(500, second.GetMaximum());
    });
}

// The settings set the class-wide values for a large cell before the first sample volume is
// built; that first construction must keep them.
TEST(FirstConstruction, KeepsWhatTheSettingsSetBefore)
{
    InFreshProcess([] {
        // Assigned straight to the statics while no object exists yet, the state in which a first
        // construction would otherwise fill in its defaults.
        DGlobalVolume::ms_tMinimum = 0.001;
        DGlobalVolume::ms_tMaximum = 9999.999;
        DGlobalVolume::ms_sFormat.m_iPrecision = 3;
        DGlobalVolume::ms_sFormat.m_iWidth = 8;
        DGlobalVolume::ms_sFormat2.m_iPrecision = 3;
        DGlobalVolume::ms_sFormat2.m_iWidth = 8;
        DExpansionVolume::ms_dMinimum = 5.0;

        const DGlobalVolume volume(1500);
        const DExpansionVolume expansion(50);

        ExpectClassWide({0.001, 9999.999, {8, 3, '.'}, {8, 3, '.'}}, ClassWideOf<DGlobalVolume>(),
                        "DGlobalVolume");
        // Three decimals in a width of 8: "1500.000" fills it exactly, so no spaces are added.
        EXPECT_EQ("1500.000 cm3", volume.GetValueString(true, 0));
        EXPECT_DOUBLE_EQ(5.0, expansion.GetMinimum());
        // Both classes count as initialised after their first construction, even though the values
        // set beforehand were kept.
        EXPECT_TRUE(TCellDependentFormat<DGlobalVolume>::ms_fIsInit);
        EXPECT_TRUE(TCellDependentFormat<DExpansionVolume>::ms_fIsInit);
    });
}
