/*
 * Gives each quantity its units, conversion factor, limits and formats through the base
 * constructor. Quantities with class-wide limits pass zeros there and let SetDefaultsOnce fill the
 * shared values in the constructor body. Those with two units also pass the pointer to the unit
 * choice, fetched anew at each construction, so a value built before Bind was handed the process's
 * own default. A stream reader for quoted descriptions completes the set.
 */
#include "foundation/units.h"

#include <streambuf>
#include <string>

using NNamedValues::EValue;
using namespace NUnits;

namespace {

// The choices a process follows until it binds those of the common settings.
const EValue s_ePressureUnitDefault = NNamedValues::ePressureUnitPsig;
const EValue s_eSampleSizeUnitDefault = NNamedValues::eSampleSizeUnitCm;

// The literal is split because the hex escape would otherwise take the C as a further digit.
const char* const cszCelsius = "\xB0"
                               "C";

EValue const* PressureChoice() { return SUnitSelections::Instance().PressureUnit(); }
EValue const* SampleSizeChoice() { return SUnitSelections::Instance().SampleSizeUnit(); }

}  // namespace

SUnitSelections& SUnitSelections::Instance()
{
    // Created on first use and never deleted, so quantities that are static objects can reach it
    // during start-up and exit.
    static SUnitSelections* s_pInstance =
        new SUnitSelections{&s_ePressureUnitDefault, &s_eSampleSizeUnitDefault};
    return *s_pInstance;
}

void SUnitSelections::Bind(EValue const* pressureUnit, EValue const* sampleSizeUnit)
{
    // Only the addresses are kept: the words must stay in place while bound, and a later change to
    // them needs no new Bind.
    m_pPressureUnit = pressureUnit;
    m_pSampleSizeUnit = sampleSizeUnit;
}

DTemperature::DTemperature(double value)
    : TFormattedValue<double>(value, -100, 100, 4, 1, cszCelsius)
{
}

DEnteredTemperature::DEnteredTemperature(double value)
    : TFormattedValue<double>(value, 0, 50, 6, 3, cszCelsius)
{
}

// The class-wide quantities' own limits and formats are 0: the class-wide ones apply.
DPressure::DPressure(double value)
    : TGloballyFormattedValue(value, 0, 0, 0, 0, "psig", 0, 0, "kPag", cdKPaPerPsi, NNamedValues::ePressureUnitPsig,
                              PressureChoice())
{
    // The maximum of 19.85 psig is about 136.86 kPag, which takes six characters with two
    // decimals, so the alternate format has one decimal less.
    SetDefaultsOnce(ms_fIsInit, 0, 19.85, 6, 3, 6, 2);
}

DEquilibrationRate::DEquilibrationRate(double value)
    : TGloballyFormattedValue(value, 0, 0, 0, 0, "psig/min", 0, 0, "kPag/min", cdKPaPerPsi,
                              NNamedValues::ePressureUnitPsig, PressureChoice())
{
    // 9 psig/min is about 62.0528 kPag/min, one digit longer than 9.0000, hence the alternate
    // width of 7.
    SetDefaultsOnce(ms_fIsInit, 0.0001, 9, 6, 4, 7, 4);
}

// DCellVolume has no class-wide values of its own, so limits or formats set through either class
// apply to both.
DCm3Volume::DCm3Volume(double value) : TGloballyFormattedValue(value, 0, 0, 0, 0, "cm3")
{
    SetDefaultsOnce(TCellDependentFormat<DCm3Volume>::ms_fIsInit, 0.01, 999, 8, 4);
}

DExpansionVolume::DExpansionVolume(double value) : DCm3Volume(value)
{
    // Two bases each bring an ms_fIsInit; the qualified name picks this class's own flag and
    // avoids an ambiguous lookup.
    bool& fIsInit = TCellDependentFormat<DExpansionVolume>::ms_fIsInit;
    if (!fIsInit) {
        // A minimum other than 0 has been set already and stays. Only the minimum is separate: the
        // maximum and formats are those of DCm3Volume, whose constructor has just seen to their
        // defaults.
        if (ms_dMinimum == 0) {
            ms_dMinimum = 0.5;
        }
        fIsInit = true;
    }
}

DCalibrationVolume::DCalibrationVolume(double value)
    : TGloballyFormattedValue(value, 0, 0, 0, 0, "cm3")
{
    SetDefaultsOnce(ms_fIsInit, 0.000001, 999, 10, 6);
}

DGlobalVolume::DGlobalVolume(double value)
    : TGloballyFormattedValue(value, 0, 0, 0, 0, "cm3", 0, 0, "in3", cdIn3PerCm3, NNamedValues::eSampleSizeUnitCm,
                              SampleSizeChoice())
{
    SetDefaultsOnce(ms_fIsInit, 0.0001, 100, 8, 4, 8, 4);
}

// The numbers equal the defaults of DGlobalVolume, but they go to the base here, so changing that
// class's shared limits does not affect this one.
DVolume::DVolume(double value)
    : TFormattedValue<double>(value, 0.0001, 100, 8, 4, "cm3", 8, 4, "in3", cdIn3PerCm3, NNamedValues::eSampleSizeUnitCm,
                              SampleSizeChoice())
{
}

DArea::DArea(double value)
    : TFormattedValue<double>(value, 0.0001, 999.9999, 6, 4, "cm2", 6, 4, "in2", cdIn2PerCm2,
                              NNamedValues::eSampleSizeUnitCm, SampleSizeChoice())
{
}

DLength::DLength(double value, EValue const*)
    : TFormattedValue<double>(value, 0.0001, 9.9999, 6, 4, "cm", 6, 4, "in", cdInPerCm, NNamedValues::eSampleSizeUnitCm,
                              SampleSizeChoice())
{
}

DMass::DMass(double value) : TGloballyFormattedValue(value, 0, 0, 0, 0, "g")
{
    SetDefaultsOnce(ms_fIsInit, 0, 10000, 8, 4, 8, 4);
}

DDensity::DDensity(double value) : TFormattedValue<double>(value, -1000, 1000, 7, 4, "g/cm3") {}

DSpecificGravity::DSpecificGravity(double value)
    : TFormattedValue<double>(value, -1000, 1000, 7, 4, std::string())
{
}

DResinDensity::DResinDensity(double value)
    : TFormattedValue<double>(value, 0.0001, 99.9999, 7, 4, "g/cm3")
{
}

DPercentage::DPercentage(double value, double minimum, double maximum)
    : TFormattedValue<double>(value, minimum, maximum, 6, 2, "%")
{
    m_iBlanks = 0;
}

DRunPrecisionTolerance::DRunPrecisionTolerance(double value) : DPercentage(value, 0.01, 50) {}

DCompressibility::DCompressibility(double value)
    : TFormattedValue<double>(value, -999.9999, 999.9999, 8, 4, "cm3", 8, 4, "in3", cdIn3PerCm3,
                              NNamedValues::eSampleSizeUnitCm, SampleSizeChoice()),
      m_dPressure(1)
{
}

std::string DCompressibility::GetUnit() const
{
    // Each half follows its own unit choice, which gives the four combinations.
    return TFormattedValue<double>::GetUnit() + "/" + m_dPressure.GetUnit();
}

double DCompressibility::ConvertUnits(double value) const
{
    // Converts the volume, then divides by what 1 psig is in the chosen pressure unit. With in3
    // and kPag, 1 cm3/psig becomes 0.0610 / 6.8948, about 0.00885 in3/kPag.
    return TFormattedValue<double>::ConvertUnits(value) /
           m_dPressure.ConvertUnits(m_dPressure.m_tValue);
}

// Pressure is in the divisor here, so the factor is the reciprocal of the pressure one: 1 %/psig
// is about 0.145 %/kPag.
DPercentCompressibility::DPercentCompressibility(double value)
    : TFormattedValue<double>(value, -99.99, 99.99, 5, 2, "%/psig", 5, 2, "%/kPag", cdPsiPerKPa,
                              NNamedValues::ePressureUnitPsig, PressureChoice())
{
}

ICycleCount::ICycleCount(int value) : TFormattedValue<int>(value, 1, 999, 3, 0, std::string()) {}

IPurgeCount::IPurgeCount(int value) : ICycleCount(value)
{
    // Replaces the minimum of 1 from the cycle count, so that 0 purges lies within the limits.
    m_tMinimum = 0;
}

IIntervalSeconds::IIntervalSeconds(int value) : TFormattedValue<int>(value, 10, 99999, 5, 0, "s")
{
}

std::istream& operator>>(std::istream& is, SZDescription& description)
{
    // The true argument keeps the sentry from skipping white space; the loop below passes over
    // everything before the quote itself.
    const std::istream::sentry sentry(is, true);
    if (!sentry) {
        return is;
    }
    // Working on the buffer keeps blanks and line feeds in the text, but the stream's state must
    // then be set by hand at the end of input.
    std::streambuf* const pBuffer = is.rdbuf();
    const int iQuote = std::char_traits<char>::to_int_type('"');
    const int iEnd = std::char_traits<char>::eof();
    int iChar = pBuffer->sbumpc();
    while (iChar != iEnd && iChar != iQuote) {
        iChar = pBuffer->sbumpc();
    }
    if (iChar == iEnd) {
        is.setstate(std::ios_base::eofbit | std::ios_base::failbit);
        return is;
    }
    std::string szText;
    for (iChar = pBuffer->sbumpc(); iChar != iEnd && iChar != iQuote; iChar = pBuffer->sbumpc()) {
        szText.push_back(std::char_traits<char>::to_char_type(iChar));
    }
    // A missing closing quote sets eofbit without failbit, so the text read so far is kept and the
    // read still counts as a success.
    if (iChar == iEnd) {
        is.setstate(std::ios_base::eofbit);
    }
    // The text is stored whole, whatever its length, and the format becomes the one the
    // constructor gives.
    description.m_tValue = szText;
    description.m_sFormat = SFormat{20, 0, '-'};
    return is;
}
