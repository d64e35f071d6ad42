// The data file of a data set: a versioned text file rewritten whole after every cycle.

#include "analysis/collected_data.h"

#include "foundation/filesystem.h"
#include "foundation/named_values_mapper.h"
#include "foundation/version_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <locale>
#include <sstream>

namespace {

// The cup lines depend on the version in both WriteDataFile and ReadDataFile; a further change of
// the format needs a matching condition in each.
constexpr int ciCurrentVersion = 3;

// The stream's default form when it reads back the same double, else the fewest further
// digits that do.
std::string Number(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // Six digits is the stream's default and 17 are enough for any double. 1234567 comes out as
    // 1.23457e+06 at six digits, which reads back as 1234570, so the seventh digit is tried and
    // kept.
    for (int precision = 6; precision <= 17; ++precision) {
        out.str(std::string());
        out.precision(precision);
        out << value;
        // Infinities and NaN gain nothing from more digits, so the first form is kept.
        if (!std::isfinite(value)) break;
        std::istringstream back(out.str());
        back.imbue(std::locale::classic());
        double read = 0;
        if (back >> read && read == value) break;
    }
    return out.str();
}

// The format has no escape: a double quote is written as an apostrophe.
std::string Quoted(const std::string& text)
{
    // The change is lasting: a sample called 6" rod is read back as 6' rod.
    std::string result = text;
    std::replace(result.begin(), result.end(), '"', '\'');
    return "\"" + result + "\"";
}

// Three cycles give "3 [ 1 2 3 ]", the form ReadVector expects. Floating-point elements go through
// Number, so the precision set on the stream cannot round them, and flags are written as 1 or 0.
template <class T>
void WriteVector(std::ostream& out, const CNumVector<T>& vector)
{
    out << vector.GetCount() << " [ ";
    for (unsigned int i = 0; i < vector.GetCount(); ++i) {
        if constexpr (std::is_floating_point_v<T>) {
            out << Number(vector[i]) << ' ';
        } else if constexpr (std::is_same_v<T, bool>) {
            out << (vector[i] ? 1 : 0) << ' ';
        } else {
            out << vector[i] << ' ';
        }
    }
    out << "]\n";
}

// A vector is adopted only whole: a count of 0 to 999, '[', its elements, ']'. Anything else
// fails the stream and leaves the vector as it was.
template <class T>
void ReadVector(std::istream& in, CNumVector<T>& vector)
{
    long count = -1;
    char open = 0;
    // The count is checked before anything is allocated, so a damaged number cannot ask for a huge
    // vector.
    if (!(in >> count) || count < 0 || count > CCollectedData::ciMaxCycles || !(in >> open) ||
        open != '[') {
        // A count out of range or a wrong bracket was still read successfully, so the failure has
        // to be set by hand. A failed element read has already set it, which is why the loop just
        // returns.
        in.setstate(std::ios::failbit);
        return;
    }
    CNumVector<T> read(static_cast<unsigned int>(count));
    for (long i = 0; i < count; ++i) {
        if constexpr (std::is_same_v<T, bool>) {
            // Flags are read as integers, so any nonzero number counts as set; reading a bool
            // directly would fail on a 2.
            int flag = 0;
            if (!(in >> flag)) return;
            read[static_cast<unsigned int>(i)] = flag != 0;
        } else {
            T element{};
            if (!(in >> element)) return;
            read[static_cast<unsigned int>(i)] = element;
        }
    }
    char close = 0;
    if (!(in >> close) || close != ']') {
        in.setstate(std::ios::failbit);
        return;
    }
    vector = read;
}

// A choice as its number; true when it was read.
bool ReadChoice(std::istream& in, TFormattedValue<NNamedValues::EValue>& choice)
{
    // The result tells ReadDataFile whether the choice came from this file and may be converted
    // from the old numbering. On a stream that has already failed, the choice is left alone.
    if (!in) return false;
    in >> choice;
    return static_cast<bool>(in);
}

// Reads up to the next blank or line end, so a date or time must be written without blanks inside.
// If nothing can be read, the value stays.
template <class V>
void ReadWord(std::istream& in, V& value)
{
    std::string word;
    if (in >> word) value.SetValueString(word);
}

}  // namespace

// Values carry no names in the file, so their order here must match ReadDataFile exactly. Model,
// run type and run precision settings are not written; a set that reads the file keeps its own.
void CCollectedData::WriteDataFile(std::ostream& out, int version) const
{
    if (version == 0) version = ciCurrentVersion;
    // Fixes the decimal point whatever the program's locale. The stream belongs to the caller and
    // keeps this locale afterwards.
    out.imbue(std::locale::classic());
    const SAnalysisParameters& p = m_sParameters;
    out << MakeVersionString(cszVersionLabel, version) << '\n';
    out << "# Analysis Parameters\n";
    out << Quoted(p.m_szSampleID.m_tValue) << '\n'
        << Quoted(p.m_szDescription1.m_tValue) << '\n'
        << Quoted(p.m_szDescription2.m_tValue) << '\n';
    out << Number(p.m_dSampleMass.m_tValue) << '\n';
    if (version >= 3) {
        out << Number(p.m_dCupMass.m_tValue) << '\n' << Number(p.m_dCupDensity.m_tValue) << '\n';
    }
    out << Number(p.m_dStandardVolume.m_tValue) << '\n'
        << p.m_iInsert << '\n'
        << p.m_eMethod.m_tValue << "\n\n";
    out << "# Brintok Parameters\n";
    out << p.m_eShape.m_tValue << '\n' << p.m_eVolumeMode.m_tValue << '\n'
        << p.m_eCellMeasure.m_tValue << '\n';
    for (const TFormattedValue<double>* v :
         {&p.m_dEdgeLength, &p.m_dCylinderDiameter, &p.m_dCylinderHeight, &p.m_dLongestEdge,
          &p.m_dShortestEdge, &p.m_dRemainingEdge}) {
        out << Number(v->m_tValue) << '\n';
    }
    for (const TFormattedValue<int>* v : {&p.m_iPieces, &p.m_iCubeSkins, &p.m_iCylinderSkins,
                                          &p.m_iSmallSkins, &p.m_iLargeSkins, &p.m_iRemainingSkins}) {
        out << v->m_tValue << '\n';
    }
    // The casts to the common base give the braced list a single element type, whatever each
    // member's own type is.
    for (const TFormattedValue<double>* v :
         {static_cast<const TFormattedValue<double>*>(&p.m_dGeometricVolume),
          static_cast<const TFormattedValue<double>*>(&p.m_dActiveArea),
          static_cast<const TFormattedValue<double>*>(&p.m_dChordLength),
          static_cast<const TFormattedValue<double>*>(&p.m_dCellDiameter),
          static_cast<const TFormattedValue<double>*>(&p.m_dInitialPressure),
          static_cast<const TFormattedValue<double>*>(&p.m_dPressureIncrement),
          static_cast<const TFormattedValue<double>*>(&p.m_dFinalPressure),
          static_cast<const TFormattedValue<double>*>(&p.m_dLowPressure),
          static_cast<const TFormattedValue<double>*>(&p.m_dFracturePressure)}) {
        out << Number(v->m_tValue) << '\n';
    }
    out << "\n# Header Information\n";
    out << m_szSerialNumber << '\n'
        << m_iChamberVolume << '\n'
        << m_iPurges.m_tValue << '\n'
        << m_eEndBy.m_tValue << '\n'
        << Number(m_dEquilibrationRate.m_tValue) << '\n'
        << m_iInterval.m_tValue << '\n'
        << m_StartDate.GetValueString() << '\n'
        << m_StartTime.GetValueString(true, true) << '\n'
        << m_LastDate.GetValueString() << '\n'
        << m_LastTime.GetValueString(true, true) << '\n'
        << Number(m_dEndTemperature) << "\n\n";
    out << "# Data\n";
    // This can be -1 while a dummy run is pending, and ReadDataFile accepts that.
    out << m_iCycles << '\n';
    WriteVector(out, m_adP1);
    WriteVector(out, m_adP2);
    WriteVector(out, m_adTemperature);
    WriteVector(out, m_aulElapsedTime);
    WriteVector(out, m_afExcluded);
    out << static_cast<int>(m_eOperation) << '\n';
}

void CCollectedData::SaveDataFile(std::string const& path, int version) const
{
    if (path.empty()) return;
    // The whole text is built in memory first, so the old file is not touched until the new
    // contents are complete.
    std::ostringstream out;
    WriteDataFile(out, version);
    ReplaceFileContents(path, out.str());
}

void CCollectedData::SaveDataFile(bool fNewFile, int version) const
{
    CDataDirectory directory(m_szModel, m_szSerialNumber);
    std::string path;
    if (m_eType == eOffsetCalibration) {
        path = directory.OffsetCalibrationFilePath();
    } else if (m_eType == eSlopeCalibration) {
        path = directory.SlopeCalibrationFilePath();
    } else if (fNewFile) {
        path = directory.MakeUniqueFilePath(m_sParameters.m_szSampleID.m_tValue);
    } else {
        // A set that was never saved or read has no path yet and falls back to the unit's newest
        // file.
        path = m_szFilePath.empty() ? directory.RecentFilePath(0) : m_szFilePath;
    }
    if (path.empty()) return;
    // The path is noted before writing, and even if the write fails, so the next save of this run
    // goes to the same file instead of choosing again. The member is mutable because saving is
    // const.
    m_szFilePath = path;
    SaveDataFile(path, version);
    if (fNewFile) directory.DeleteOldFiles(-1, path);
}

void CCollectedData::LoadDataFile(std::string const& path)
{
    std::ifstream in(path);
    if (!in) return;
    // A file with a sound version line becomes this set's file even when it is damaged further
    // down, so a later save can replace it.
    if (ReadDataFile(in)) m_szFilePath = path;
}

void CCollectedData::LoadDataFile(int n)
{
    if (m_szSerialNumber.empty()) return;
    const std::string path = CDataDirectory(m_szModel, m_szSerialNumber).RecentFilePath(n);
    if (!path.empty()) LoadDataFile(path);
}

bool CCollectedData::ReadDataFile(std::istream& in)
{
    in.imbue(std::locale::classic());
    SkipSectionHeading(in);
    bool fReadable = true;
    const int iVersion = ReadVersion(in, cszVersionLabel, fReadable);
    // No member has been changed up to here, so a refused file leaves the set as it was.
    if (!fReadable) return false;

    SAnalysisParameters& p = m_sParameters;
    in >> p.m_szSampleID >> p.m_szDescription1 >> p.m_szDescription2 >> p.m_dSampleMass;
    // Files of versions 1 and 2 have no cup lines; the set then keeps the cup values it already
    // had.
    if (iVersion > 2) in >> p.m_dCupMass >> p.m_dCupDensity;
    in >> p.m_dStandardVolume >> p.m_iInsert;
    const bool fMethod = ReadChoice(in, p.m_eMethod);

    SkipSectionHeading(in);
    const bool fShape = ReadChoice(in, p.m_eShape);
    const bool fVolumeMode = ReadChoice(in, p.m_eVolumeMode);
    const bool fCellMeasure = ReadChoice(in, p.m_eCellMeasure);
    in >> p.m_dEdgeLength >> p.m_dCylinderDiameter >> p.m_dCylinderHeight >> p.m_dLongestEdge >>
        p.m_dShortestEdge >> p.m_dRemainingEdge;
    in >> p.m_iPieces >> p.m_iCubeSkins >> p.m_iCylinderSkins >> p.m_iSmallSkins >>
        p.m_iLargeSkins >> p.m_iRemainingSkins;
    in >> p.m_dGeometricVolume >> p.m_dActiveArea >> p.m_dChordLength >> p.m_dCellDiameter;
    in >> p.m_dInitialPressure >> p.m_dPressureIncrement >> p.m_dFinalPressure >>
        p.m_dLowPressure >> p.m_dFracturePressure;

    SkipSectionHeading(in);
    in >> m_szSerialNumber >> m_iChamberVolume >> m_iPurges;
    const bool fEndBy = ReadChoice(in, m_eEndBy);
    in >> m_dEquilibrationRate >> m_iInterval;
    ReadWord(in, m_StartDate);
    ReadWord(in, m_StartTime);
    ReadWord(in, m_LastDate);
    ReadWord(in, m_LastTime);
    in >> m_dEndTemperature;

    SkipSectionHeading(in);
    // Starts from the present count, because reading from a stream that has already failed leaves
    // the variable untouched.
    long lCycles = m_iCycles;
    in >> lCycles;
    // A damaged vector fails the stream, so it and those after it keep their earlier contents.
    // Their lengths can then differ, which the limit further down evens out.
    ReadVector(in, m_adP1);
    ReadVector(in, m_adP2);
    ReadVector(in, m_adTemperature);
    ReadVector(in, m_aulElapsedTime);
    ReadVector(in, m_afExcluded);
    int iOperation = m_eOperation;
    bool fOperation = false;
    if (in >> iOperation) fOperation = true;

    // Only values read are in the old numbering: converting kept ones would corrupt them.
    if (iVersion <= 1) {
        using namespace NCompatibilityNamedValues;
        if (fMethod) NNamedValues::MapNamedValue(p.m_eMethod, eMethodBase);
        if (fVolumeMode) NNamedValues::MapNamedValue(p.m_eVolumeMode, eVolumeModeBase);
        if (fShape) NNamedValues::MapNamedValue(p.m_eShape, eShapeBase);
        if (fCellMeasure) NNamedValues::MapNamedValue(p.m_eCellMeasure, eCellMeasureBase);
        if (fEndBy) NNamedValues::MapNamedValue(m_eEndBy, eEndByBase);
        // The conversion must come before the range check below, which knows only the current
        // numbering.
        if (fOperation) {
            NNamedValues::EValue eOperation = static_cast<NNamedValues::EValue>(iOperation);
            NNamedValues::MapNamedValue(eOperation, NNamedValues::eOperationAnalysis, eOperationBase);
            iOperation = eOperation;
        }
    }
    // A number outside the known operations, such as the 0 left by unreadable text, becomes eNone.
    m_eOperation = NOperation::IsOperation(iOperation) ? static_cast<NOperation::EOperation>(iOperation)
                                                       : NOperation::eNone;

    // The count never exceeds a vector, nor 999; -1 (a pending dummy cycle) only when empty.
    long lLimit = CCollectedData::ciMaxCycles;
    // The shortest vector decides: a file stating 10 cycles whose elapsed times number only 7
    // gives 7 cycles.
    for (unsigned int n : {m_adP1.GetCount(), m_adP2.GetCount(), m_adTemperature.GetCount(),
                           m_aulElapsedTime.GetCount(), m_afExcluded.GetCount()}) {
        lLimit = std::min(lLimit, static_cast<long>(n));
    }
    lCycles = std::min(lCycles, lLimit);
    if (lCycles < -1) lCycles = 0;
    m_iCycles = static_cast<int>(lCycles);
    // A count of -1 empties the vectors; cast directly it would turn into a huge length. Equal
    // lengths matter because Volumes and its siblings hand over whole vectors, not just the
    // counted cycles.
    const unsigned int uiLength = static_cast<unsigned int>(std::max(m_iCycles, 0));
    m_adP1.Resize(uiLength);
    m_adP2.Resize(uiLength);
    m_adTemperature.Resize(uiLength);
    m_aulElapsedTime.Resize(uiLength);
    m_afExcluded.Resize(uiLength);

    // The calculator still holds the mass and cup volume of the earlier parameters until this
    // call.
    LoadCalculator();
    return true;
}
