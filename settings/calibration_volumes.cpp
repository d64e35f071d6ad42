// The nominal volumes of a unit's chamber inserts, given where a unit's setup has none.

#include "settings/setup_options.h"

namespace {

struct SInsertVolumes {
    int m_iNominal;
    double m_dInsert1;
    double m_dInsert2;
};

// The inserts of each cell size, the larger first; another size uses its whole cell for both.
constexpr SInsertVolumes casInsertVolumes[] = {
    {1, 0.1, 0.1},
    {10, 3.5, 1.0},
    {100, 35.0, 10.0},
    {2000, 1330.0, 670.0},
};

}  // namespace

void SCalibrationDataSetup::ResetNominalVolumes(int volume, bool force)
{
    const auto isFree = [force](const auto& value) { return force || value.m_tValue == 0; };

    SetNominalCellVolume(volume);
    double insert1 = volume;
    double insert2 = volume;
    for (const SInsertVolumes& row : casInsertVolumes) {
        if (row.m_iNominal == volume) {
            insert1 = row.m_dInsert1;
            insert2 = row.m_dInsert2;
        }
    }
    if (isFree(m_aCellVolumes[0])) m_aCellVolumes[0] = DCellVolume(volume);
    if (isFree(m_aCellVolumes[1])) m_aCellVolumes[1] = DCellVolume(insert1);
    if (isFree(m_aCellVolumes[2])) m_aCellVolumes[2] = DCellVolume(insert2);

    // The empty-chamber pair takes the expansion volume in force before it is reset.
    for (unsigned i = 0; i < 3; ++i) {
        if (isFree(m_aCellVolumesBeforeEmptyRun[i]))
            m_aCellVolumesBeforeEmptyRun[i] = m_aCellVolumes[i];
        if (isFree(m_aExpansionVolumesBeforeEmptyRun[i]))
            m_aExpansionVolumesBeforeEmptyRun[i] = m_aExpansionVolumes[i];
        if (isFree(m_aCellVolumesBeforeStandardRun[i]))
            m_aCellVolumesBeforeStandardRun[i] = m_aCellVolumes[i];
        if (isFree(m_aExpansionVolumes[i]))
            m_aExpansionVolumes[i] = DExpansionVolume(volume * 0.5);
        if (isFree(m_aExpansionVolumesBeforeStandardRun[i]))
            m_aExpansionVolumesBeforeStandardRun[i] = m_aExpansionVolumes[i];
    }
}

bool SCalibrationDataSetup::ExpansionVolumeIsNominal(ESampleCup insert) const
{
    const int index = insert >= eSampleCupNone && insert <= eSampleCupSmaller ? insert : 0;
    return m_aExpansionVolumes[static_cast<unsigned>(index)].m_tValue ==
           m_iNominalCellVolume * 0.5;
}

ESampleCup SCalibrationDataSetup::ChamberInsert()
{
    if (m_iChamberInsert < eSampleCupNone || m_iChamberInsert > eSampleCupSmaller)
        m_iChamberInsert = eSampleCupNone;
    return static_cast<ESampleCup>(m_iChamberInsert);
}
