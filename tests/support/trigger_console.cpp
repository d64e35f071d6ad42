/*
 * Queues actions and runs each once its text is on the screen, strictly in order: a later trigger
 * waits even if its text shows already.
 */
#include "support/trigger_console.h"

void CTriggerConsole::KeysOnScreen(const std::string& text, const std::string& keys)
{
    OnScreen(text, [this, keys] { Type(keys, NowMs()); });
}

void CTriggerConsole::OnScreen(const std::string& text, std::function<void()> action)
{
    m_asTriggers.push_back({text, std::move(action)});
}

void CTriggerConsole::Check()
{
    // An action that reads a key comes back here through GetKey; the nested call must not fire
    // further triggers.
    if (m_fChecking) return;
    m_fChecking = true;
    while (m_uiNext < m_asTriggers.size()) {
        const STrigger& trigger = m_asTriggers[m_uiNext];
        bool shown = false;
        for (unsigned line = 0; line < 3; ++line) shown = shown || Line(line).find(trigger.m_szText) != std::string::npos;
        if (!shown) break;
        ++m_uiNext;
        trigger.m_fnAction();
    }
    m_fChecking = false;
}

bool CTriggerConsole::Showed(const std::string& text) const
{
    for (const auto* texts : {&m_aszPrompts, &m_aszValues})
        for (const std::string& shown : *texts)
            if (shown.find(text) != std::string::npos) return true;
    return false;
}

EKeyCode CTriggerConsole::GetKey()
{
    // Checked first, so that keys a trigger types are queued before this read looks for one.
    Check();
    return CScriptedConsole::GetKey();
}
