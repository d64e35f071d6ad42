#pragma once
// The settings of an analysis test: bound to a common record, back at the defaults around each
// test, with the calibration of insert 0 set as the test asks.

#include "settings/setup_options.h"
#include "settings/settings_fixture.h"

#include <gtest/gtest.h>

#include <initializer_list>

inline CNumVector<double> Vec(std::initializer_list<double> values)
{
    CNumVector<double> v(static_cast<unsigned>(values.size()));
    unsigned i = 0;
    for (double x : values) v[i++] = x;
    return v;
}

class AnalysisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BoundCommonSettings();
        Settings().SetDefaults();
    }
    void TearDown() override { Settings().SetDefaults(); }

    static SSetupOptions& Settings() { return SSetupOptions::Instance(); }

    static void SetCalibration(int insert, double cell, double expansion, bool reversed = false)
    {
        SCalibrationDataSetup& calibration = Settings().m_sCalibrationData;
        calibration.m_aCellVolumes[insert] = DCellVolume(cell);
        calibration.m_aExpansionVolumes[insert] = DExpansionVolume(expansion);
        calibration.m_fReversedPlumbing = reversed;
    }
};
