#pragma once
// The settings of a fuzz target: a sandbox with the external port on a pseudo-terminal, the
// settings bound to a common record of their own. Each input becomes one setup file, is loaded,
// and what was taken is saved and loaded again.

#include "frame/common_settings.h"
#include "fuzz_files.h"
#include "support/sandbox.h"
#include "support/scripted_line.h"

#include <string>
#include <string_view>

class CSetupFileFuzz {
public:
    CSetupFileFuzz();
    CSetupFileFuzz(const CSetupFileFuzz&) = delete;
    CSetupFileFuzz& operator=(const CSetupFileFuzz&) = delete;

    // The bytes as the unit's file (common false) or as the common file, beside a default file
    // of the other kind.
    void Run(std::string_view bytes, bool common);

private:
    // Before a save, so that it makes the files anew rather than renaming over them.
    void RemoveFiles() const;

    CSandbox m_sandbox;
    CQuickStorage m_storage;
    CScriptedLine m_line{"/dev/ttyAM0"};
    SCommonSettings m_sCommon{};
    // The files that the defaults save as.
    std::string m_szDefaultUnit;
    std::string m_szDefaultCommon;
};
