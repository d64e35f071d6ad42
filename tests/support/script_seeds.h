#pragma once
// Seeds of the script fuzz targets, built with the step-list builder.

#include <string>
#include <vector>

struct SSeed {
    std::string m_szName;
    std::string m_szBytes;
};

// Byte 0 the vocabulary (1: registered), byte 1 the cancel call, then the step list.
std::vector<SSeed> ScriptStepSeeds();
// Byte-coded calls on a log ring and a block set (see the records fuzz target).
std::vector<SSeed> ScriptRecordSeeds();
