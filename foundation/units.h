#pragma once
// The physical quantities of the instrument, each a class that fixes its units, conversion,
// limits and formats, and the common unit choices that decide the shown unit.
//
// Six quantities keep their limits and formats class-wide: one set per class and process,
// shared by every value of the class, because they depend on the cell size and pressure range
// of the analyzer unit the process serves. The settings set them for the unit; each class sets
// defaults (small cell, standard pressure) on its first construction where nothing has set
// them yet.

#include "foundation/formatted_value.h"

#include <algorithm>
#include <istream>
#include <string>

// The process's access to the common unit choices: the pressure unit (800 psig, 801 kPag) and
// the sample-size unit (802 cm, 803 in.), two words of the common settings in shared memory.
// Until the process binds them, they are two words of its own holding psig and cm.
struct SUnitSelections {
    static SUnitSelections& Instance();

    // Binds the choices to the common settings; a null choice shows the primary unit.
    void Bind(NNamedValues::EValue const* pressureUnit, NNamedValues::EValue const* sampleSizeUnit);

    NNamedValues::EValue const* PressureUnit() const { return m_pPressureUnit; }
    NNamedValues::EValue const* SampleSizeUnit() const { return m_pSampleSizeUnit; }

    NNamedValues::EValue const* m_pPressureUnit;
    NNamedValues::EValue const* m_pSampleSizeUnit;
};

namespace NUnits {

inline constexpr double cdKPaPerPsi = 6.8947573;
inline constexpr double cdInPerCm = 1.0 / 2.54;
inline constexpr double cdIn2PerCm2 = cdInPerCm * cdInPerCm;
inline constexpr double cdIn3PerCm3 = cdInPerCm * cdInPerCm * cdInPerCm;
// A percentage per psi as a percentage per kPa.
inline constexpr double cdPsiPerKPa = 0.14503773758649924;

}  // namespace NUnits

// Limits and formats shared by every Q of the process.
template <class Q, class T>
class TGloballyFormattedValue : public TFormattedValue<T> {
public:
    using TFormattedValue<T>::TFormattedValue;

    void SetMinimum(T const& minimum) override { ms_tMinimum = minimum; }
    void SetMaximum(T const& maximum) override { ms_tMaximum = maximum; }
    T const& GetMinimum() const override { return ms_tMinimum; }
    T const& GetMaximum() const override { return ms_tMaximum; }
    SFormat const& GetFormat() const override { return ms_sFormat; }
    SFormat& GetFormat() override { return ms_sFormat; }
    SFormat const& GetFormat2() const override { return ms_sFormat2; }
    SFormat& GetFormat2() override { return ms_sFormat2; }

    inline static T ms_tMinimum{};
    inline static T ms_tMaximum{};
    inline static SFormat ms_sFormat{1, 1, '.'};
    inline static SFormat ms_sFormat2{1, 1, '.'};

protected:
    // The defaults of the first construction. They go only where nothing has set the values
    // yet (limits both 0, formats as at start), so that a class first built after the settings
    // keeps what they set. A negative width2 leaves the alternate format alone.
    static void SetDefaultsOnce(bool& fIsInit, T minimum, T maximum, int width, int precision,
                                int width2 = -1, int precision2 = -1)
    {
        if (fIsInit) {
            return;
        }
        if (ms_tMinimum == T{} && ms_tMaximum == T{}) {
            ms_tMinimum = minimum;
            ms_tMaximum = maximum;
        }
        SetFormatDefault(ms_sFormat, width, precision);
        if (width2 >= 0) {
            SetFormatDefault(ms_sFormat2, width2, precision2);
        }
        fIsInit = true;
    }

private:
    static void SetFormatDefault(SFormat& format, int width, int precision)
    {
        if (format.m_iWidth == 1 && format.m_iPrecision == 1) {
            format.m_iWidth = width;
            format.m_iPrecision = precision;
        }
    }
};

// Marks a class whose class-wide values follow the cell size.
template <class Q>
struct TCellDependentFormat {
    inline static bool ms_fIsInit = false;
};

// Marks a class whose class-wide values follow the pressure range.
template <class Q>
struct TPressureDependentFormat {
    inline static bool ms_fIsInit = false;
};

class DTemperature : public TFormattedValue<double> {
public:
    DTemperature(double value);
};

// The temperature entered for a temperature calibration.
class DEnteredTemperature : public TFormattedValue<double> {
public:
    DEnteredTemperature(double value);
};

class DPressure : public TGloballyFormattedValue<DPressure, double>,
                  public TPressureDependentFormat<DPressure> {
public:
    DPressure(double value);
};

class DEquilibrationRate : public TGloballyFormattedValue<DEquilibrationRate, double>,
                           public TPressureDependentFormat<DEquilibrationRate> {
public:
    DEquilibrationRate(double value);
};

// An instrument volume in cm3.
class DCm3Volume : public TGloballyFormattedValue<DCm3Volume, double>,
                   public TCellDependentFormat<DCm3Volume> {
public:
    DCm3Volume(double value);
};

class DCellVolume : public DCm3Volume {
public:
    // The default lets a numeric vector hold these.
    DCellVolume(double value = 0) : DCm3Volume(value) {}
};

// A cm3 volume with a class-wide minimum of its own.
class DExpansionVolume : public DCm3Volume, public TCellDependentFormat<DExpansionVolume> {
public:
    DExpansionVolume(double value = 0);

    void SetMinimum(double const& minimum) override { ms_dMinimum = minimum; }
    double const& GetMinimum() const override { return ms_dMinimum; }

    inline static double ms_dMinimum = 0;
};

// The volume of a calibration standard.
class DCalibrationVolume : public TGloballyFormattedValue<DCalibrationVolume, double>,
                           public TCellDependentFormat<DCalibrationVolume> {
public:
    DCalibrationVolume(double value = 0);
};

// A sample volume whose limits and formats follow the cell size.
class DGlobalVolume : public TGloballyFormattedValue<DGlobalVolume, double>,
                      public TCellDependentFormat<DGlobalVolume> {
public:
    DGlobalVolume(double value);
};

class DVolume : public TFormattedValue<double> {
public:
    DVolume(double value);
};

// A foam sample's geometric volume.
class DGeometricVolume : public DVolume {
public:
    DGeometricVolume(double value) : DVolume(value) {}
};

class DArea : public TFormattedValue<double> {
public:
    DArea(double value);
};

class DLength : public TFormattedValue<double> {
public:
    // Always follows the sample-size unit; the second argument is not used.
    DLength(double value, NNamedValues::EValue const* selectedUnit = nullptr);
};

class DMass : public TGloballyFormattedValue<DMass, double>, public TCellDependentFormat<DMass> {
public:
    DMass(double value);
};

class DDensity : public TFormattedValue<double> {
public:
    DDensity(double value);
};

class DSpecificGravity : public TFormattedValue<double> {
public:
    DSpecificGravity(double value);
};

class DResinDensity : public TFormattedValue<double> {
public:
    DResinDensity(double value);
};

// Shown with the percent sign directly after the number.
class DPercentage : public TFormattedValue<double> {
public:
    DPercentage(double value, double minimum, double maximum);
};

class DRunPrecisionTolerance : public DPercentage {
public:
    DRunPrecisionTolerance(double value);
};

// A volume change per unit of pressure: cm3/psig, cm3/kPag, in3/psig or in3/kPag.
class DCompressibility : public TFormattedValue<double> {
public:
    DCompressibility(double value);

    std::string GetUnit() const override;
    double ConvertUnits(double value) const override;

    // A pressure of 1 in the selected pressure unit: the divisor of the conversion.
    DPressure m_dPressure;
};

// A percentage change per unit of pressure.
class DPercentCompressibility : public TFormattedValue<double> {
public:
    DPercentCompressibility(double value);
};

class ICycleCount : public TFormattedValue<int> {
public:
    ICycleCount(int value);
};

class IPurgeCount : public ICycleCount {
public:
    IPurgeCount(int value);
};

class IIntervalSeconds : public TFormattedValue<int> {
public:
    IIntervalSeconds(int value);
    // The value held within the limits: a setup loaded as it stands may lie outside them.
    int Held() const { return std::max(m_tMinimum, std::min(m_tValue, m_tMaximum)); }
};

// A sample description; the keypad's '.' key enters '-'.
class SZDescription : public TFormattedValue<std::string> {
public:
    SZDescription(const std::string& value = std::string())
        : TFormattedValue<std::string>(value, 20, 0, '-')
    {
    }
};

class SZIPAddress : public TFormattedValue<std::string> {
public:
    SZIPAddress(const std::string& value = std::string())
        : TFormattedValue<std::string>(value, 15, 0, '.')
    {
    }
};

class SZEMailAddress : public TFormattedValue<std::string> {
public:
    SZEMailAddress(const std::string& value = std::string())
        : TFormattedValue<std::string>(value, 320, 0, '.')
    {
    }
};

// Reads a description written between double quotes: skips up to and including the first
// quote and takes the text up to the next one (line feeds included), or up to the end of the
// input. When the input ends before the first quote the description stays as it was and the
// stream is failed.
std::istream& operator>>(std::istream& is, SZDescription& description);
