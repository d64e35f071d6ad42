#pragma once
// The simulated units' command line: one parser for the simulator program and the run command
// (which hands its options to the simulator to check them before anything starts).

#include "sim/sim_types.h"

#include <string>
#include <vector>

class CSimChain;

struct SSimCommandLine {
    static constexpr int ciMaxUnits = 6;

    std::string m_szRoot;  // as given (relative allowed); empty: the default root
    int m_iUnits = 1;
    long m_lChamber = 10;
    bool m_fHighPressure = false;
    double m_dSample = 0.0;
    int m_iPlumbing = -1;  // -1 the chamber's default, 0 normal, 1 reversed
    std::vector<std::string> m_aszSerials;
    SSimOptions m_sOptions;
    bool m_fTrace = false;
    bool m_fCheckOnly = false;  // --check: the options are only checked

    // Per unit in chain order, from --fault.
    SSimFaults m_asFaults[ciMaxUnits];
    std::string m_aszModel[ciMaxUnits];    // empty: the unit's own
    std::string m_aszVersion[ciMaxUnits];  // empty: the unit's own
    bool m_afNoApplication[ciMaxUnits] = {};

    // The units as configured, before their memory files are read.
    std::vector<SSimUnitConfig> Units() const;
};

// Parses the arguments after the program's name. On a bad one: false, and error says which.
bool ParseSimCommandLine(const std::vector<std::string>& args, SSimCommandLine& line, std::string& error);

// Gives each unit of the chain its faults; another model, version or no application goes into
// the unit's memory (and its file), since a kept memory file would otherwise override it; so
// does a serial number given on the line.
void ApplySimFaults(const SSimCommandLine& line, CSimChain& chain);

// The options and the fault kinds, for a usage message.
const char* SimUsage();
