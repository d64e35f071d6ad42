// A data file of any bytes read into a data set, as a unit reads one at start-up, then every
// report over it: printed paginated and continuous, and sent in both record formats; the foam
// reports also with every foam method forced onto it, and method B with it as either run. Nothing
// crashes, and the text stays bounded whatever the texts and numbers of the file.
#include "analysis/calccal.h"
#include "analysis/collected_data.h"
#include "reports/analysis_report.h"
#include "reports/brintok_report.h"
#include "reports/calibration_report.h"
#include "reports/recutting_report.h"
#include "default_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// Counts what it is given and keeps nothing.
class CCountingBuffer : public std::streambuf {
public:
    std::size_t m_uiCount = 0;

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) ++m_uiCount;
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        m_uiCount += static_cast<std::size_t>(n);
        return n;
    }
};

void Check(bool holds)
{
    if (!holds) std::abort();
}

// Every output of one report; the record in both formats.
void Use(CReport& report)
{
    CCountingBuffer buffer;
    std::ostream out(&buffer);
    report.Print(out, false);
    report.Print(out, true);
    for (NNamedValues::EValue format : {NNamedValues::eFormatSingleColumn, NNamedValues::eFormatSpreadsheet}) {
        SSetupOptions::Instance().m_sReportOptions.m_tTransmissionFormat.m_tValue = format;
        report.SendSerialTransmission(out);
    }
    // 999 cycles of rows of a few hundred characters at most, and texts as long as the file.
    Check(buffer.m_uiCount < 64u * 1024u * 1024u);
}

// The foam report of a method, B with the set as both of its runs.
std::unique_ptr<CReport> FoamReport(CCollectedData const* data, NNamedValues::EValue method)
{
    switch (method) {
    case NNamedValues::eMethodA: return std::make_unique<CBrintokMethodAReport>(data);
    case NNamedValues::eMethodB: return std::make_unique<CBrintokMethodBReport>(data, data);
    case NNamedValues::eMethodC: return std::make_unique<CBrintokMethodCReport>(data);
    case NNamedValues::eMethodD: return std::make_unique<CBrintokMethodDReport>(data);
    case NNamedValues::eMethodE: return std::make_unique<CBrintokMethodEReport>(data);
    default: return nullptr;
    }
}

// Each use on a fresh report: method B's moves on to its second run while it prints.
void UseFresh(std::function<std::unique_ptr<CReport>()> const& make)
{
    for (int use = 0; use < 2; ++use) {
        std::unique_ptr<CReport> report = make();
        if (!report) return;
        CCountingBuffer buffer;
        std::ostream out(&buffer);
        if (use == 0) {
            report->Print(out, false);
            report = make();
            report->Print(out, true);
        } else {
            for (NNamedValues::EValue format : {NNamedValues::eFormatSingleColumn, NNamedValues::eFormatSpreadsheet}) {
                SSetupOptions::Instance().m_sReportOptions.m_tTransmissionFormat.m_tValue = format;
                report = make();
                report->SendSerialTransmission(out);
            }
        }
        Check(buffer.m_uiCount < 64u * 1024u * 1024u);
    }
}

// A sound run before recutting, for the input as the repeat.
CCollectedData const& FixedFirstRun()
{
    static CCollectedData const* s_pRun = [] {
        auto* run = new CCollectedData("8537", "12345", 10, CCollectedData::eAnalysis);
        SAnalysisParameters p;
        p.m_eMethod.m_tValue = NNamedValues::eMethodB;
        p.m_eVolumeMode.m_tValue = NNamedValues::eVolumeUserComputed;
        p.m_dGeometricVolume.m_tValue = 5.0;
        p.m_dSampleMass.m_tValue = 0.6;
        run->SetAnalysisParameters(p);
        run->SetBeginningOfAnalysis(NOperation::eAnalysis);
        run->AddDataPoint(12.5, 7.5, 20.0, CTimeInterval(30000));
        run->AddDataPoint(11.5, 6.5, 20.5, CTimeInterval(60000));
        run->SetOperation(NOperation::eNone);
        return run;
    }();
    return *s_pRun;
}

void UseFoamReports(CCollectedData const& data)
{
    UseFresh([&] { return FoamReport(&data, data.AnalysisMethod()); });
    for (NNamedValues::EValue method : {NNamedValues::eMethodA, NNamedValues::eMethodB, NNamedValues::eMethodC,
                                        NNamedValues::eMethodD, NNamedValues::eMethodE}) {
        CCollectedData forced(data);
        SAnalysisParameters p = forced.Parameters();
        p.m_eMethod.m_tValue = method;
        forced.SetAnalysisParameters(p);
        UseFresh([&] { return FoamReport(&forced, method); });
    }
    UseFresh([&] { return std::make_unique<CBrintokMethodBReport>(&data, nullptr); });
    UseFresh([&] { return std::make_unique<CBrintokMethodBReport>(&FixedFirstRun(), &data); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    BindDefaultSettingsOnce();
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    std::vector<std::unique_ptr<CCollectedData>> sets;
    for (CCollectedData::EAnalysisType type :
         {CCollectedData::eAnalysis, CCollectedData::eOffsetCalibration, CCollectedData::eSlopeCalibration}) {
        auto data = std::make_unique<CCollectedData>("8537", "12345", 10, type);
        std::istringstream in(text);
        if (!data->ReadDataFile(in)) return 0;
        sets.push_back(std::move(data));
    }
    for (NNamedValues::EValue kind : {NNamedValues::eVolume, NNamedValues::eDensity, NNamedValues::eSpecificGravity}) {
        CAnalysisReport report(sets[0].get(), kind);
        Use(report);
    }
    UseFoamReports(*sets[0]);
    for (const auto& data : sets) {
        CCalibrationCalculator calculator(data->ChamberVolume(), data->Parameters().m_dStandardVolume.m_tValue,
                                          data->Parameters().GetCupVolume(), data.get());
        CZeroCellVolumeReport zero(&calculator);
        Use(zero);
        calculator.m_cStoredOffsetStatistics = calculator.OffsetStatistics();
        calculator.m_fComputeOffsets = false;
        CCalibrationReport calibration(sets[1].get(), &calculator);
        Use(calibration);
    }
    return 0;
}
