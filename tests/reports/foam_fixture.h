#pragma once
// Foam runs for the report tests: volumes chosen so that every printed figure can be worked out
// by hand. With the 10/5 cm3 calibration a cycle of P1 = P2 + 5 measures 10 - P2 cm3.

#include "report_fixture.h"

class FoamReportTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        Settings().m_sAnalysisParameters.m_dResinDensity.m_tValue = 1.2;
        Settings().m_sAnalysisParameters.m_tMeasureCellBy.m_tValue =
            NNamedValues::eMeasureChordLength;
    }

    static SAnalysisParameters FoamParameters(NNamedValues::EValue method, char const* id)
    {
        SAnalysisParameters p;
        p.m_szSampleID.m_tValue = id;
        p.m_dSampleMass.m_tValue = 0.6;
        p.m_dCupMass.m_tValue = 0.0;
        p.m_eMethod.m_tValue = method;
        p.m_eVolumeMode.m_tValue = NNamedValues::eVolumeUserComputed;
        p.m_dGeometricVolume.m_tValue = 5.0;
        return p;
    }

    // Volumes 5 (excluded), 2.5 and 3.5: a mean of 3.
    static std::vector<SCycle> OpenCellCycles()
    {
        return {{10, 5, 20, 30000, true}, {12.5, 7.5, 20.5, 61500, false}, {11.5, 6.5, 21, 93999, false}};
    }

    // A cube of edge 2, one skin: 8 cm3 and 20 cm2 cut; chord 0.114 gives 2 cm3 of cut cells.
    static CCollectedData MethodA()
    {
        SAnalysisParameters p = FoamParameters(NNamedValues::eMethodA, "Foam-A");
        p.m_szDescription1.m_tValue = "Lot 12";
        p.m_eVolumeMode.m_tValue = NNamedValues::eVolumeCompute;
        p.m_eShape.m_tValue = NNamedValues::eShapeCube;
        p.m_dEdgeLength.m_tValue = 2.0;
        p.m_iPieces.m_tValue = 1;
        p.m_iCubeSkins.m_tValue = 1;
        p.m_dChordLength.m_tValue = 0.114;
        p.m_dCellDiameter.m_tValue = 0.2903;
        return Run(CCollectedData::eAnalysis, p, OpenCellCycles(), "16/03/26", "10:00:00",
                   "10:01:40", 20.6);
    }

    static CCollectedData MethodC(double geometricVolume = 5.0)
    {
        SAnalysisParameters p = FoamParameters(NNamedValues::eMethodC, "Foam-C");
        p.m_dGeometricVolume.m_tValue = geometricVolume;
        return Run(CCollectedData::eAnalysis, p, OpenCellCycles(), "16/03/26", "11:00:00",
                   "11:01:40", 20.6);
    }

    // P1 2, 7 and 12 with volumes 3, 2.9 and 2.8.
    static CCollectedData MethodD()
    {
        return Run(CCollectedData::eAnalysis, FoamParameters(NNamedValues::eMethodD, "Foam-D"),
                   {{2, 2.0 * 7 / 12, 20, 60000, false},
                    {7, 7 * 7.1 / 12.1, 20.5, 120000, false},
                    {12, 12 * 7.2 / 12.2, 21, 180000, false}},
                   "16/03/26", "12:00:00", "12:03:00", 21.0);
    }

    // Low, high (excluded) and low P1 with volumes 3, 2.9 and 2.8.
    static CCollectedData MethodE(int cycles = 3)
    {
        std::vector<SCycle> all{{2, 2.0 * 7 / 12, 20, 40000, false},
                                {10, 10 * 7.1 / 12.1, 20.5, 80000, true},
                                {2, 2 * 7.2 / 12.2, 21, 120000, false}};
        all.resize(static_cast<std::size_t>(cycles));
        return Run(CCollectedData::eAnalysis, FoamParameters(NNamedValues::eMethodE, "Foam-E"), all,
                   "16/03/26", "13:00:00", "13:02:00", 21.0);
    }

    // The run before recutting (volumes 5 excluded, 2.5, 3.5) and the repeat (2.3, 3.3).
    static CCollectedData FirstCut()
    {
        SAnalysisParameters p = FoamParameters(NNamedValues::eMethodB, "Foam-B1");
        p.m_szDescription1.m_tValue = "Lot 12";
        return Run(CCollectedData::eAnalysis, p, OpenCellCycles(), "16/03/26", "14:00:00",
                   "14:01:40", 20.6);
    }
    static CCollectedData Recut(std::vector<SCycle> cycles = {{12.7, 7.7, 20.8, 40000, false},
                                                             {11.7, 6.7, 20.9, 80000, false}})
    {
        SAnalysisParameters p = FoamParameters(NNamedValues::eMethodB, "Foam-B2");
        p.m_dSampleMass.m_tValue = 0.55;
        return Run(CCollectedData::eAnalysis, p, cycles, "17/03/26", "09:00:00", "09:01:20", 20.9);
    }

    // A hand-written data file of tests/reports/data/, read as at start-up.
    static CCollectedData FromDataFile(char const* name)
    {
        std::ifstream in(std::string(QUORVEL_TEST_SOURCE_DIR) + "/reports/data/" + name);
        EXPECT_TRUE(in) << name;
        CCollectedData data("8537", "", 10, CCollectedData::eAnalysis);
        EXPECT_TRUE(data.ReadDataFile(in)) << name;
        return data;
    }

    // Cycles of one volume each, v cm3, for long tables.
    static std::vector<SCycle> Cycles(int n, double volume = 3.0)
    {
        std::vector<SCycle> cycles;
        for (int i = 0; i < n; ++i) {
            cycles.push_back({15 - volume, 10 - volume, 20, 30000u * static_cast<unsigned>(i + 1), false});
        }
        return cycles;
    }
};
