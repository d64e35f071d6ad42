// A data file of any bytes as a unit reads it into a data set at start-up: the set keeps its
// invariants, and everything computed from it and written back stays defined.
#include "analysis/calccal.h"
#include "analysis/collected_data.h"
#include "default_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// The set already holds three points when the file is read, so a read that fails or stops early
// meets existing data instead of an empty set.
CCollectedData KnownSet()
{
    CCollectedData data("8537", "12345", 10, CCollectedData::eAnalysis);
    for (int i = 0; i < 3; ++i) data.AddDataPoint(19.5, 10.0 + i, 22.0, 1000u * i);
    return data;
}

// Aborts in every build, whereas an assert would vanish under NDEBUG.
void Check(bool holds)
{
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    BindDefaultSettingsOnce();
    CCollectedData data = KnownSet();
    std::istringstream in(std::string(reinterpret_cast<const char*>(bytes), size));
    data.ReadDataFile(in);

    const int n = data.Cycles();
    Check(n >= -1 && n <= CCollectedData::ciMaxCycles);
    for (const unsigned length :
         {data.P1Vector().GetCount(), data.P2Vector().GetCount(),
          data.TemperatureVector().GetCount(), data.ElapsedTimeVector().GetCount(),
          data.ExcludedVector().GetCount()}) {
        // A vector may be longer than the cycle count but not shorter. The cast keeps the
        // comparison signed: as an unsigned number, n = -1 would exceed every length.
        Check(length <= 999u && static_cast<int>(length) >= n);
        Check(n != -1 || length == 0);
    }
    Check(NOperation::IsOperation(data.Operation()));

    double sum = 0;
    // Runs from one before the first index to one past the last, so out-of-range indexes must be
    // answered too: with n = 3 it asks for -1 to 3, with n = -1 only for -1.
    for (int i = -1; i <= n; ++i) sum += data.Volume(i) + data.Density(i) + data.SpecificGravity(i);
    sum += data.VolumeDistribution().Ave() + data.DensityDistribution().StdDev() +
           data.SpecificGravityDistribution().Max() + data.IncludedCycles();
    data.UpdateRunPrecision();
    // The result may be null, and otherwise belongs to the caller, who deletes it below.
    if (CCalcBrintok* foam = data.GetBrintokCalculator()) {
        sum += foam->m_dGeometricVolume;
        if (auto* d = dynamic_cast<CCalcBrintokMethodD*>(foam)) {
            sum += d->AverageVolumeChange(data.Volumes(), data.P1Vector(), data.ExcludedVector());
        }
        delete foam;
    }
    const CCalibrationCalculator calibration(10, data.Parameters().m_dStandardVolume.m_tValue,
                                             data.Parameters().GetCupVolume(), &data);
    sum += calibration.CellVolumeStatistics().Ave() + calibration.ExpansionVolumeStatistics().Ave() +
           calibration.ScaleFactorStatistics().Ave() + calibration.OffsetStatistics().Ave();
    std::ostringstream out;
    data.WriteDataFile(out);
    // sum != sum is true only for NaN, so empty output passes only then. The test also makes use
    // of the sum, which keeps the calculations above from being dropped as unused.
    Check(!out.str().empty() || sum != sum);
    return 0;
}
