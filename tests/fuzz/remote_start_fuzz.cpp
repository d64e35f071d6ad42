// A start record of any 188 bytes as the analyzer takes it from the PC (shorter inputs are
// filled with zeros): the counts, interval, method and traces it leaves stay within what the
// sequence can run, and nothing on the way is undefined.
#include "default_settings.h"
#include "support/engine_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Aborts at the first limit broken, which is how the fuzzer learns of a fault; the text on stderr
// tells which check it was.
void Check(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "remote_start: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BindDefaultSettingsOnce();
    // Built once and kept for all inputs. The analyzer takes the addresses of the others, so it is
    // declared last and, as statics go in reverse order, destroyed first.
    static CSlotRecords records;
    static CRecordingLog log;
    static CFakeUnitLink unit;
    static CAnalyzer analyzer(&unit, &records.Live(), &records.Cal1(), &records.Cal2(), &log);
    SSetupOptions& setup = SSetupOptions::Instance();
    // The setup is one instance shared by all inputs, so defaults go back in before each record;
    // otherwise values left by one input could decide the checks of the next.
    setup.SetDefaults();

    CComOperTypes::SStartAnalysis start{};
    // The smaller size bounds the copy: 50 bytes of input leave the other 138 at zero, and 300
    // bytes stop after 188.
    std::memcpy(&start, data, std::min(size, sizeof start));
    analyzer.SetFrontEndAnalysisParameters(start);

    const SAnalysisParametersSetup& options = setup.m_sAnalysisParameters;
    const SAnalysisParameters& parameters = analyzer.GetAnalysisParameters();
    Check(options.m_iCycleCount.m_tValue >= 1 && options.m_iCycleCount.m_tValue <= 999, "cycles");
    Check(options.m_iCycleCount.m_tMinimum == 1 && options.m_iCycleCount.m_tMaximum == 999, "cycle limits");
    Check(options.m_iPurgeCount.m_tMinimum == 0 && options.m_iPurgeCount.m_tMaximum == 999, "purge limits");
    Check(options.m_iIntervalTime.Held() >= 10 && options.m_iIntervalTime.Held() <= 99999, "interval");
    Check(options.m_tUseRunPrecision.m_tValue == NNamedValues::eNo ||
              options.m_tUseRunPrecision.m_tValue == NNamedValues::eYes,
          "run precision");
    // The method is held in the setup and in the analyzer's parameters, and both must be in range.
    // The test goes by the order of the enumerators, as do those below.
    for (const NNamedValues::EValue method : {options.m_tAnalysisMethod.m_tValue, parameters.m_eMethod.m_tValue})
        Check(method >= NNamedValues::eMethodStandard && method <= NNamedValues::eMethodE, "method");
    Check(parameters.m_eVolumeMode.m_tValue >= NNamedValues::eVolumeCompute &&
              parameters.m_eVolumeMode.m_tValue <= NNamedValues::eVolumeUserComputed,
          "volume mode");
    Check(parameters.m_eShape.m_tValue >= NNamedValues::eShapeCube &&
              parameters.m_eShape.m_tValue <= NNamedValues::eShapeRectangularSolid,
          "shape");
    Check(parameters.m_eCellMeasure.m_tValue >= NNamedValues::eMeasureChordLength &&
              parameters.m_eCellMeasure.m_tValue <= NNamedValues::eMeasureCellDiameter,
          "cell measure");
    Check(parameters.m_iInsert >= 0 && parameters.m_iInsert <= 2, "insert");
    // The trace sizes are read from the live record whose address the analyzer got; their bound
    // equals the highest cycle count.
    Check(records.Live().m_cP1Trace.m_ulRequested <= 999 && records.Live().m_cP2Trace.m_ulRequested <= 999,
          "trace sizes");
    return 0;
}
