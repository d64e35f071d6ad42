#pragma once
// One serial port of the controller board: 0 the external port, 1 the unit chain. Both are
// opened during static initialisation, so every process inherits their descriptors.

#include <sys/time.h>
#include <termios.h>

class CIOSerial {
public:
    enum EParity { eParityNone = 0, eParityOdd = 1, eParityEven = 2 };

    // Opens the fixed device path (resolved through the platform layer) read-write, non-blocking,
    // not as the controlling terminal; clears hardware flow control and discards pending data.
    // On the board a failed open is fatal at once; in a sandbox the port stays closed until it
    // is reopened. A port with one user (the unit chain, used by the chain process alone)
    // remembers the line mode it set instead of reading it back before every read.
    explicit CIOSerial(const char* fixedPath, bool soleUser = false);
    ~CIOSerial();
    CIOSerial(const CIOSerial&) = delete;
    CIOSerial& operator=(const CIOSerial&) = delete;

    // Port 0 or 1; another number, or a port that is not open, is a broken invariant.
    static CIOSerial& GetDevice(int device);
    // Closes the port (restoring its attributes) and opens its fixed path again, resolved now.
    // For the process frame and the tests, once the device is in place. True when open.
    static bool ReopenDevice(int device);
    bool Reopen();
    bool IsOpen() const { return m_iFD >= 0; }

    // The speed is a termios speed code (B19200, ...).
    void SetBaud(unsigned speed);
    bool SetDataBits(int bits);
    bool SetStopBits(int bits);
    void SetParity(EParity parity);
    void SetFlowControl(bool on);
    termios GetAttributes() const;
    void SetAttributes(termios& attributes);
    // The unit chain: 19200 baud, 8N1, no flow control, raw bytes both ways.
    void SetupForEmbedded();

    // 0 selects raw input; any other character line input with it as extra end of line. Input
    // is scanned for line ends as it arrives, so a request sets the mode of its answer before it
    // is written (Read sets it again, which changes nothing then).
    void SetEOL(char eol) const;
    static timeval Sec_Timeval(float seconds);

    // A reply in line input, ending at eol, within the time-out; returns the bytes placed in the
    // buffer (the line end included, nothing terminated).
    unsigned Read(char* buffer, unsigned size, float timeoutS, char eol) const;
    // The same, with ten times the line's time for the buffer size at 19200 baud.
    unsigned Read(char* buffer, unsigned size, char eol) const;
    static float ReplyTimeoutS(unsigned size);
    // Raw input: one byte within 5 s.
    bool GetChar(char& c) const;
    // A reply of at most 127 bytes up to eol holds the text.
    bool ReplyContains(const char* text, char eol) const;

    void WriteChar(char c) const;
    void WriteString(const char* text) const;
    void IFlush() const;
    void OFlush() const;
    void IOFlush() const;

private:
    bool Open();
    void Close();
    bool Apply(termios& attributes) const;
    void ForgetLineMode() const { m_iLineMode = ciLineModeUnknown; }

    static constexpr int ciLineModeUnknown = -1;

    const char* m_szFixedPath;
    int m_iFD = -1;
    bool m_fHaveSaved = false;
    termios m_saved{};
    const bool m_fSoleUser;
    // The end-of-line character SetEOL last applied (as unsigned char), or unknown.
    mutable int m_iLineMode = ciLineModeUnknown;

    static CIOSerial m_scIOSerial[2];
};
