#pragma once
// A scripted console that also keeps every text written to lines 1 and 2, in order, so that a
// test sees the prompts a walk showed and the choices an editor offered.

#include "support/scripted_console.h"

#include <string>
#include <vector>

class CRecordingConsole : public CScriptedConsole {
public:
    void SetLine(unsigned line, const std::string& text) override
    {
        CScriptedConsole::SetLine(line, text);
        std::string shown = text.substr(0, 20);
        shown.erase(shown.find_last_not_of(' ') + 1);
        if (line == 1) m_aszPrompts.push_back(shown);
        if (line == 2) m_aszValues.push_back(shown);
    }

    // Line 1's texts without repeats in a row: a prompt shown again for its mark counts once.
    std::vector<std::string> Prompts() const
    {
        std::vector<std::string> prompts;
        for (const std::string& p : m_aszPrompts)
            if (prompts.empty() || prompts.back() != p) prompts.push_back(p);
        return prompts;
    }

    std::vector<std::string> m_aszPrompts;
    std::vector<std::string> m_aszValues;
};
