#pragma once
// The front-panel keypad on /dev/kpd, and the one writer of key codes and front-end commands
// into the slots' screen pipes: its own keys go to the slot last selected on it, the remote
// services name their slot.

#include "frame/am_ipc.h"
#include "frame/physicalscreen.h"
#include "frame/virtualconsole.h"
#include "remote/comopertypes.h"

#include <initializer_list>
#include <sys/select.h>
#include <vector>

class CPhysicalKeyPad {
public:
    enum EMode { eModeStandard = 0, eModeFunction = 1, eModeSelect = 2 };

    CPhysicalKeyPad(CPhysicalScreen& screen, int count);
    ~CPhysicalKeyPad();
    CPhysicalKeyPad(const CPhysicalKeyPad&) = delete;
    CPhysicalKeyPad& operator=(const CPhysicalKeyPad&) = delete;

    // The write end of a slot's screen pipe.
    void SetOutputPipe(int slot, int fd);
    int MaxFD(int fd) const;
    void InitFDSet(fd_set* read) const;
    // Reads the keypad when it is ready; discard drops what it read (remote mode).
    void ProcessChars(fd_set* ready, bool discard);
    void ProcessCharStd(char c);
    void ProcessCharFcn(char c);
    void ProcessCharSelect(char c);

    // Each writes its code, and its payload, into the slot's pipe in one write; nothing for a
    // slot outside 0 to count-1 or without a pipe, and nothing when the pipe has no room for all.
    // True when the whole command went in.
    bool PressKey(int slot, EKeyCode key);
    // A key sequence that must not be cut in two (as the remote cancel and zero).
    bool PressKeys(int slot, std::initializer_list<EKeyCode> keys);
    bool StartFrontEndAnalysis(int slot, const CComOperTypes::SStartAnalysis& start);
    bool StartFrontEndZeroVolume(int slot, const CComOperTypes::SStartAnalysis& start, signed char insert);
    bool StartFrontEndVolumeScale(int slot, const CComOperTypes::SStartAnalysis& start, float volume,
                                  signed char insert);
    bool CalibrateTemperatureOffset(int slot, float temperature);
    bool CalibratePressureScale(int slot, float pressure);
    bool ResetPressureCalibration(int slot);
    bool SetAMCalibration(int slot, const SCalibrationData& data);
    bool ClearMessageQueue(int slot);

    int GetMode() const { return m_iMode; }
    int GetCurrentSlot() const { return m_iCurrentSlot; }
    // False once the keypad device ended or failed, or never opened.
    bool IsWatched() const { return m_iDevice >= 0; }

private:
    int PipeOf(int slot) const;
    bool Write(int slot, const void* data, std::size_t size);
    void BackToStandard();

    CPhysicalScreen& m_rScreen;
    int m_iMode = eModeStandard;
    int m_iDevice = -1;
    std::vector<int> m_aiPipes;
    int m_iCount;
    int m_iCurrentSlot = 0;
};
