// The numbers end to end: a simulated unit's gas side stepped in its own time through fill,
// wait, expansion and vent, read through its transducer (0.15 % off scale, which the pressure
// ratio cancels) and zeroed at ambient; its cycles calibrate the settings (empty chamber, then
// a standard) and then measure a sample, in both plumbing directions.
#include "analysis/calccal.h"
#include "analysis/collected_data.h"
#include "analysis_fixture.h"
#include "sim/sim_gas_model.h"

#include <algorithm>
#include <vector>

namespace {

constexpr double cdTargetPsig = 19.5;
constexpr double cdSettleS = 40.0;  // 16 of the gas's heat time constants
constexpr double cdNominalScale = 2.56e-6;  // psi per count, what the controller assumes

struct SCycle {
    double m_dP1, m_dP2, m_dCelsius;
};

class CGasRig {
public:
    CGasRig(bool reversed, double inCell) : m_cGas(Config(reversed, inCell)) {}

    SCycle Cycle()
    {
        // Vented through both volumes until the gas is back at the wall's temperature.
        Hold(cdSettleS, {0, 1, 1, 0});
        m_lZero = m_cGas.ConvertPressure();
        for (int step = 0; step < 20000 && Gauge() < cdTargetPsig; ++step) Hold(0.0, {1, 0, 0, 0});
        Hold(cdSettleS, {0, 0, 0, 0});
        const double p1 = Gauge();
        Hold(cdSettleS, {0, 1, 0, 0});
        return {p1, Gauge(), m_cGas.WallCelsius()};
    }

private:
    static SSimGasConfig Config(bool reversed, double inCell)
    {
        SSimGasConfig config;
        config.m_adCellVolume[0] = 10.0;
        config.m_adExpansionVolume[0] = 5.0;
        config.m_iInsert = 0;
        config.m_dSampleVolume = inCell;
        config.m_fReversePlumbed = reversed;
        config.m_dTransducerScale = cdNominalScale * 0.9985;
        return config;
    }

    // Valves (fill, expansion, vent, bypass) as given for the time, at least one step.
    void Hold(double seconds, std::vector<double> open)
    {
        const long steps = std::max(1L, static_cast<long>(seconds * 1e6 / CSimGasModel::cuiStepUs));
        for (long i = 0; i < steps; ++i) m_cGas.Step(open.data(), m_cGas.Config().m_dSupplyPsig, 0.0);
    }

    double Gauge() { return static_cast<double>(m_cGas.ConvertPressure() - m_lZero) * cdNominalScale; }

    CSimGasModel m_cGas;
    long m_lZero = 0;
};

CCollectedData MeasureCycles(CCollectedData::EAnalysisType type, bool reversed, double inCell, double sampleMass = 0,
                   double cupMass = 0, double cupDensity = 0)
{
    CCollectedData data("8537", "1", 10, type);
    SAnalysisParameters parameters;
    parameters.m_dSampleMass.m_tValue = sampleMass;
    parameters.m_dCupMass.m_tValue = cupMass;
    parameters.m_dCupDensity.m_tValue = cupDensity;
    data.SetAnalysisParameters(parameters);
    CGasRig rig(reversed, inCell);
    for (int i = 0; i < 5; ++i) {
        const SCycle cycle = rig.Cycle();
        data.AddDataPoint(cycle.m_dP1, cycle.m_dP2, cycle.m_dCelsius, 0);
    }
    data.UpdateCalibrationVolumes();
    return data;
}

}  // namespace

class GasModelAnalysisTest : public AnalysisTest, public ::testing::WithParamInterface<bool> {
protected:
    void Calibrate(CCollectedData::EAnalysisType type, double inCell)
    {
        const bool reversed = GetParam();
        const CCollectedData data = MeasureCycles(type, reversed, inCell);
        const CCalibrationCalculator calculator(10, 3.5, 0.0, &data);
        SetCalibration(0, calculator.CellVolumeStatistics().Ave(), calculator.ExpansionVolumeStatistics().Ave(),
                       reversed);
    }
};

TEST_P(GasModelAnalysisTest, CalibratedFromTwoPercentOffThenMeasuresTheSample)
{
    const bool reversed = GetParam();
    SetCalibration(0, 10.0 * 1.02, 5.0 * 1.02, reversed);
    Calibrate(CCollectedData::eOffsetCalibration, 0.0);
    Calibrate(CCollectedData::eSlopeCalibration, 3.5);
    const SCalibrationDataSetup& calibration = Settings().m_sCalibrationData;
    EXPECT_NEAR(calibration.m_aCellVolumes[0].m_tValue, 10.0, 1e-4);
    EXPECT_NEAR(calibration.m_aExpansionVolumes[0].m_tValue, 5.0, 1e-4);

    const struct {
        double m_dCupMass, m_dCupDensity;
    } cups[] = {{0, 0}, {5.0, 2.7}};
    for (const auto& cup : cups) {
        const double cupVolume = cup.m_dCupDensity > 0 ? cup.m_dCupMass / cup.m_dCupDensity : 0.0;
        const CCollectedData sample =
            MeasureCycles(CCollectedData::eAnalysis, reversed, 3.0 + cupVolume, 7.5, cup.m_dCupMass, cup.m_dCupDensity);
        for (int i = 0; i < sample.Cycles(); ++i) {
            EXPECT_NEAR(sample.Volume(i), 3.0, 1e-4) << "cup " << cup.m_dCupMass << " g, cycle " << i;
            EXPECT_NEAR(sample.Density(i), 2.5, 1e-4) << "cup " << cup.m_dCupMass << " g, cycle " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Plumbing, GasModelAnalysisTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Reversed" : "Normal"; });
