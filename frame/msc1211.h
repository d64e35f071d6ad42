#pragma once
// The dialogue with a unit's boot loader on the chain's line, the flash erase and the paced
// download of the unit application (Intel HEX text, sent unchanged).

class CIOSerial;

class CMSC1211 {
public:
    // Puts the line into the unit chain's settings.
    CMSC1211(CIOSerial& io, const char* hex, unsigned length);

    CIOSerial& GetIO() const { return m_io; }
    static unsigned GetCrystalHz() { return 22118400u; }

    // A carriage return; true when the answer up to the prompt names the loader's version.
    bool FlashMode();
    bool EraseFlashPage(int page) const;
    // Pages 0x0000 to 0x7B80, stopping at the first that fails, then the page at 0x8000.
    bool EraseFlash() const;
    // The HEX text, each record acknowledged with '.', the end with 'T'.
    bool SendHex() const;
    // Flash timing registers, erase, load. The unit application's stand-in is refused (nothing
    // sent) where the units are real.
    bool Program();

private:
    CIOSerial& m_io;
    const char* m_pHex;
    unsigned m_uiLength;
};
