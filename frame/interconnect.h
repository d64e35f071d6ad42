#pragma once
// The two control lines of the first unit on the chain and the buzzer. Built around a single
// operation and destroyed right after.

class CInterconnect {
public:
    CInterconnect();
    ~CInterconnect();
    CInterconnect(const CInterconnect&) = delete;
    CInterconnect& operator=(const CInterconnect&) = delete;

    // Reset the first unit into its boot loader ("1") or start its application ("2"); both wait
    // up to 5 s for the acknowledge and return the bytes of it read (0 after the time-out).
    int FlashMode();
    int AppMode();
    // Sound the buzzer ("3").
    void Buzzer() const;

private:
    int Switch(char mode);
    void FlushFIFO() const;
    int WaitAfterReset() const;

    int m_iFDIn;
    int m_iFDOut;
};
