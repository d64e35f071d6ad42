#pragma once
// The commands of pc8537: each gets the connection's settings and its own words, prints what it
// learnt and returns the exit status (0 done, 1 failed with a line saying what, 2 usage).

#include "sim/sim_pc.h"

#include <cstddef>
#include <string>
#include <vector>

struct SPCOptions {
    int m_iPort = -1;
    int m_iUDPPort = -1;
};

// A connected PC after its reset request, or a line on standard error and false.
bool ConnectAndReset(const SPCOptions& options, CSimPC& pc);
// Text of bytes as hex pairs.
std::string Hex(const std::string& bytes);
// Hex pairs to bytes; false on anything else.
bool FromHex(const std::string& text, std::string& bytes);
// A failure line on standard error; returns 1.
int Fail(const std::string& line);

struct SPCCommand {
    const char* m_szName;
    const char* m_szArguments;
    const char* m_szHelp;
    int (*m_pfnRun)(const SPCOptions&, const std::vector<std::string>&);
};

// The commands of the configuration, manual and operation services (services.cpp).
extern const SPCCommand g_asServiceCommands[];
extern const std::size_t g_uiServiceCommands;

// script SUB SLOT ...: the script channel's commands (scripts.cpp).
int ScriptCommand(const SPCOptions& options, const std::vector<std::string>& words);
