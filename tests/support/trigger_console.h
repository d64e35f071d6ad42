#pragma once
// A recording console whose keys can also come in answer to what it shows: a trigger fires when
// one of the console's lines first shows its text. Triggers are watched in the order they were
// given, each once, and checked at each key read and whenever Check() is called (e.g. after
// each pause).
//
//   CTriggerConsole screen;
//   screen.KeysOnScreen("to cancel", "{ENTER}");   // confirm the cancel once it is asked

#include "support/recording_console.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CTriggerConsole : public CRecordingConsole {
public:
    // The keys arrive (ParseKeys notation) once a line shows the text.
    void KeysOnScreen(const std::string& text, const std::string& keys);
    // The action runs once a line shows the text.
    void OnScreen(const std::string& text, std::function<void()> action);
    // Fires the triggers whose texts are shown now, in order.
    void Check();
    std::size_t TriggersLeft() const { return m_asTriggers.size() - m_uiNext; }
    // Some line 1 or 2 text written so far held the text.
    bool Showed(const std::string& text) const;

    EKeyCode GetKey() override;

private:
    struct STrigger {
        std::string m_szText;
        std::function<void()> m_fnAction;
    };
    std::vector<STrigger> m_asTriggers;
    std::size_t m_uiNext = 0;
    bool m_fChecking = false;
};
