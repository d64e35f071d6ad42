#pragma once
// A start record that runs as it stands: insert 0, a 5 g sample without a cup, one purge and
// three cycles at 17 psig, ended by equilibration, the standard method, no traces. Tests change
// the fields they are about.

#include "remote/comopertypes.h"

inline CComOperTypes::SStartAnalysis SoundStartRecord()
{
    CComOperTypes::SStartAnalysis start{};
    start.ucInsert = 0;
    start.flSampleMass = 5.0f;
    start.flCupMass = 0.0f;
    start.flCupDensity = 2.7f;
    start.iVolumeMode = 0;
    start.flGeometricVolume = 50.0f;
    start.flActiveArea = 10.0f;
    start.iShape = 0;
    start.flEdgeLength = 2.54f;
    start.flCylinderDiameter = 2.54f;
    start.flCylinderHeight = 2.54f;
    start.flLongestEdge = 2.54f;
    start.flShortestEdge = 2.54f;
    start.flRemainingEdge = 2.54f;
    start.iPieces = 1;
    start.iCellMeasure = 0;
    start.flChordLength = 0.1f;
    start.flCellDiameter = 0.1f;
    start.iCubeSkins = 6;
    start.iCylinderSkins = 2;
    start.iLargeSkins = 2;
    start.iSmallSkins = 2;
    start.iRemainingSkins = 2;
    start.iPurges = 1;
    start.flPurgeFillPressure = 17.0f;
    start.iCycles = 3;
    start.flCycleFillPressure = 17.0f;
    start.iEndBy = 0;
    start.flEquilibrationRate = 0.005f;
    start.flIntervalTime = 60.0f;
    start.iUseRunPrecision = 0;
    start.flPercentFullScale = 0.05f;
    start.iMethod = 0;
    start.flResinDensity = 1.56f;
    start.flInitialPressure = 2.0f;
    start.flPressureIncrement = 10.0f;
    start.flFinalPressure = 15.0f;
    start.flLowPressure = 2.0f;
    start.flFracturePressure = 10.0f;
    return start;
}
