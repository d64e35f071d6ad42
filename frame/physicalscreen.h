#pragma once
// The front-panel display, 4 rows of 20 characters on /dev/lcd. Each unit slot whose console has
// written its label is a client; one client at a time is shown by mirroring its screen mirror.
// Besides the clients: the start screen (no client shown) and the remote screen (a PC connected).

#include "frame/screen_mirror.h"

#include <string>
#include <string_view>
#include <vector>

class CPhysicalScreen {
public:
    // The mark in the last column of row 1 for the keypad's mode.
    enum EModeDisplay { eModeDisplayNormal = 0, eModeDisplayFunction = 1, eModeDisplaySelect = 2 };

    // Opens the display and shows the start screen.
    explicit CPhysicalScreen(unsigned count);
    ~CPhysicalScreen();
    CPhysicalScreen(const CPhysicalScreen&) = delete;
    CPhysicalScreen& operator=(const CPhysicalScreen&) = delete;

    bool IsDisplayIndexValid(unsigned i) const;
    bool IsDisplayValid() const;
    int GetCurrentIndex() const { return m_iCurrentIndex; }
    bool IsRemoteMode() const { return m_fRemoteMode; }

    // Registers a slot; the first is shown at once, a later one gets a notice in its line 0.
    void AddClient(unsigned i, const std::string& label, STaskUIScreenData* screen);
    // Redraws row 1 when the shown slot's label changed.
    void UpdateClient(unsigned i, std::string_view label);
    void ShowClient(int i);
    // Copies the shown slot's changed lines and cursor to the display.
    void CheckUpdateScreen();
    void SetRemoteMode(bool on);
    void SetModeMark(EModeDisplay mode);

    void SendString(const char* text);
    void SendString(unsigned n, const char* text);
    void SendString(const std::string& text);
    // Row 0 to 3, column 0 to 19.
    void PlaceCursor(int row, int column);
    void HideCursor();
    void ShowCursor();
    void ClearDisplay();
    void RestoreCursor();

private:
    void Select(int i);
    void Send(const char* data, std::size_t size);

    unsigned m_uiCount;
    std::vector<STaskUIScreenData*> m_apClients;
    STaskUIScreenData m_sShadow{};
    std::vector<std::string> m_aszLabels;
    bool m_fRemoteMode = false;
    int m_iCurrentIndex = 0;
    int m_iDevice = -1;
};
