// How well the engine measures, end to end on simulated units whose true volumes are off their
// nominal ones: an empty-chamber run and a volume-scale run with a 5 cm3 standard, then samples
// of 1, 5 and 9 cm3 in the 10 cm3 cell, in either plumbing. Without noise each mean must lie
// within 0.01 % of the cell volume of the true volume; with noise the spread is reported.
#include "lockstep_fixture.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double cdTrueCell = 10.31;
constexpr double cdTrueExpansion = 5.12;
constexpr double cdStandard = 5.0;

class AccuracyTest : public LockstepTest, public ::testing::WithParamInterface<bool> {
protected:
    // A 10 cm3 unit whose true volumes are off nominal, attached and calibrated.
    void AttachAndCalibrate(bool reversed, const SSimOptions& options = {})
    {
        SSimUnitConfig unit = SimUnitConfig(10, reversed ? "5302" : "5301");
        unit.m_sGas.m_adCellVolume[0] = cdTrueCell;
        unit.m_sGas.m_adExpansionVolume[0] = cdTrueExpansion;
        unit.m_sGas.m_fReversePlumbed = reversed;
        unit.m_sMemory.m_iSpecialBits = SimSpecialBitsWithPlumbing(unit.m_sMemory.m_iSpecialBits, reversed);
        Attach(unit, options);
        ASSERT_EQ(SSetupOptions::Instance().m_sCalibrationData.m_fReversedPlumbing, reversed);
        Runs(2, 5);

        Slot().SetSample(0.0, 0);
        Analyzer().ZeroVolume(m_pConsole.get());
        ASSERT_TRUE(m_log.Codes().empty());
        Analyzer().SetReferenceVolume(static_cast<float>(cdStandard), 0);
        Slot().SetSample(cdStandard, 0);
        Analyzer().CalibrateVolumeScale(m_pConsole.get());
        ASSERT_TRUE(m_log.Codes().empty());
        const SCalibrationDataSetup& calibration = SSetupOptions::Instance().m_sCalibrationData;
        std::printf("%s: calibrated cell %.5f cm3 (true %.2f), expansion %.5f cm3 (true %.2f)\n",
                    reversed ? "reversed" : "normal", calibration.m_aCellVolumes[0].m_tValue, cdTrueCell,
                    calibration.m_aExpansionVolumes[0].m_tValue, cdTrueExpansion);
    }

    void Runs(int purges, int cycles)
    {
        AnalysisSetup().m_iPurgeCount.m_tValue = purges;
        AnalysisSetup().m_iCycleCount.m_tValue = cycles;
    }

    // An analysis of the sample; its volumes.
    CNumVector<double> Measure(double sample)
    {
        Slot().SetSample(sample, 0);
        Analyzer().Analyze(m_pConsole.get());
        EXPECT_TRUE(m_log.Codes().empty() || m_log.Codes() == std::vector<ELogMessage>(m_log.Codes().size(), eLogLowVolume));
        return Analyzer().GetCurrentData()->Volumes();
    }
};

double Mean(const CNumVector<double>& v)
{
    double sum = 0.0;
    for (unsigned i = 0; i < v.GetCount(); ++i) sum += v[i];
    return v.GetCount() ? sum / v.GetCount() : 0.0;
}

}  // namespace

TEST_P(AccuracyTest, EachMeanLiesWithinAHundredthOfAPercentOfTheCell)
{
    const bool reversed = GetParam();
    AttachAndCalibrate(reversed);
    for (const double sample : {1.0, 5.0, 9.0}) {
        const CNumVector<double> volumes = Measure(sample);
        ASSERT_EQ(volumes.GetCount(), 5u);
        const double error = (Mean(volumes) - sample) / cdTrueCell * 100.0;
        std::printf("%s, %.0f cm3: mean %.5f cm3, error %+.4f %% of the cell\n", reversed ? "reversed" : "normal",
                    sample, Mean(volumes), error);
        EXPECT_LE(std::fabs(error), 0.01) << sample << " cm3";
    }
}

INSTANTIATE_TEST_SUITE_P(Plumbing, AccuracyTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Reversed" : "Normal"); });

TEST_F(AccuracyTest, WithNoiseTheSpreadOfTenCyclesIsReported)
{
    SSimOptions noisy;
    noisy.m_fNoise = true;
    AttachAndCalibrate(false, noisy);
    Runs(2, 10);
    const CNumVector<double> volumes = Measure(cdStandard);
    ASSERT_EQ(volumes.GetCount(), 10u);
    const double mean = Mean(volumes);
    double squares = 0.0;
    for (unsigned i = 0; i < volumes.GetCount(); ++i) squares += (volumes[i] - mean) * (volumes[i] - mean);
    const double deviation = std::sqrt(squares / volumes.GetCount());
    // The run precision: the spread of the last five cycles.
    double lowest = volumes[5];
    double highest = volumes[5];
    for (unsigned i = 5; i < 10; ++i) {
        lowest = std::min(lowest, volumes[i]);
        highest = std::max(highest, volumes[i]);
    }
    std::printf("noise on, 5 cm3, 10 cycles: mean %.5f cm3 (error %+.4f %%), standard deviation %.5f cm3 "
                "(%.4f %% of the cell), last five within %.5f cm3 (%.4f %%)\n",
                mean, (mean - cdStandard) / cdTrueCell * 100.0, deviation, deviation / cdTrueCell * 100.0,
                highest - lowest, (highest - lowest) / cdTrueCell * 100.0);
    EXPECT_LT(deviation / cdTrueCell * 100.0, 0.1);
}
