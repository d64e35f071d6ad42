// A data file of any bytes read into a data set, as a unit reads one at start-up, then every
// report over it: printed paginated and continuous, and sent in both record formats. Nothing
// crashes, and the text stays bounded whatever the texts and numbers of the file.
#include "analysis/calccal.h"
#include "analysis/collected_data.h"
#include "reports/analysis_report.h"
#include "reports/calibration_report.h"
#include "default_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
