#pragma once
// A console for tests of everything that prompts: it serves key codes, each from its virtual
// time on (eKeyNone before then), runs a test's steps at their times, and records what the
// slot's screen mirror would show, with the beeps and refreshes asked for.
//
// Times are milliseconds of the monotonic clock since the console was built; tests freeze that
// clock, so the only thing that moves it is the code's own pauses.

#include "frame/virtualconsole.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Key notation: characters stand for themselves; {ENTER} {FINISH} {ESC} {NEXT} {CLEAR} {BS}
// {DEL} {PRTSC} {VERSION} {NONE} and {n} (a decimal code) for the rest.
std::vector<int> ParseKeys(const std::string& keys);

class CScriptedConsole : public CConsoleBase {
public:
    struct SBeep {
        std::uint32_t m_uiAtMs;
        int m_iCount;
    };

    CScriptedConsole();
    ~CScriptedConsole() = default;
    CScriptedConsole(const CScriptedConsole&) = delete;
    CScriptedConsole& operator=(const CScriptedConsole&) = delete;

    // Keys arriving at atMs, after every key queued before them.
    void Type(const std::string& keys, std::uint32_t atMs = 0);
    void Key(int code, std::uint32_t atMs = 0);
    // Runs the step at the first poll from atMs on, before that poll's key is looked at.
    void At(std::uint32_t atMs, std::function<void()> step);

    std::uint32_t NowMs() const;
    bool KeysLeft() const { return m_uiNextKey < m_asKeys.size(); }
    // When the last key served was taken.
    std::uint32_t LastKeyMs() const { return m_uiLastKeyMs; }
    // Buzzes asked for in all (a call's count, when above 0).
    int Buzzes() const;
    // The 20 characters of the mirror's lines, cursor and label.
    const std::string& Line(unsigned line) const { return m_aszLines[line]; }
    bool CursorVisible() const { return m_fCursorVisible; }
    unsigned CursorLine() const { return m_uiCursorLine; }
    unsigned CursorColumn() const { return m_uiCursorColumn; }

    void SetUnitString(const std::string& serial, int volume) override;
    std::string GetUnitString() const override { return m_szLabel; }
    EKeyCode GetKey() override;
    std::string GetLine(unsigned line) const override;
    void SetLine(unsigned line, const std::string& text) override;
    std::string GetTopLine() const override { return m_szLabel; }
    void SetTopLine(const std::string& text) override;
    void ShowCursor(unsigned line, unsigned column) override;
    void HideCursor() override { m_fCursorVisible = false; }
    void Beep(int count) override;
    const CComOperTypes::SStartAnalysis& GetFrontEndAnalysisParameters() const override
    {
        return m_sFrontEndAnalysis;
    }
    signed char GetFrontEndInsert() const override { return m_cFrontEndInsert; }
    float GetFrontEndReferenceVolume() const override { return m_flFrontEndReferenceVolume; }
    float GetFrontEndTemperature() const override { return m_flFrontEndTemperature; }
    float GetFrontEndPressure() const override { return m_flFrontEndPressure; }
    const SCalibrationData& GetFrontEndAMCalData() const override { return m_sFrontEndAMCalData; }
    void UpdateDisplay() override { ++m_iRefreshes; }
    bool IsRemote() const override { return m_fRemote; }
    // A key was served by the last GetKey.
    bool ByteArrived() const override { return m_fArrived; }

    // What the test may set or read directly.
    std::string m_szLabel;
    std::vector<SBeep> m_asBeeps;
    // Runs after each beep is recorded (what another process does at that moment).
    std::function<void(int count)> m_fnOnBeep;
    int m_iRefreshes = 0;
    int m_iPolls = 0;
    bool m_fRemote = false;
    bool m_fArrived = false;
    CComOperTypes::SStartAnalysis m_sFrontEndAnalysis{};
    signed char m_cFrontEndInsert = 0;
    float m_flFrontEndReferenceVolume = 0.0f;
    float m_flFrontEndTemperature = 0.0f;
    float m_flFrontEndPressure = 0.0f;
    SCalibrationData m_sFrontEndAMCalData{};

private:
    struct SKey {
        std::uint32_t m_uiAtMs;
        int m_iCode;
    };
    struct SStep {
        std::uint32_t m_uiAtMs;
        std::function<void()> m_fnStep;
        bool m_fDone;
    };

    std::uint32_t m_uiStartMs;
    std::vector<SKey> m_asKeys;
    std::size_t m_uiNextKey = 0;
    std::uint32_t m_uiLastKeyMs = 0;
    std::vector<SStep> m_asSteps;
    std::string m_aszLines[3];
    bool m_fCursorVisible = false;
    unsigned m_uiCursorLine = 0;
    unsigned m_uiCursorColumn = 0;
};
