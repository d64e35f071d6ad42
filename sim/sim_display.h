#pragma once
// The simulated front-panel display: the master of a raw pseudo-terminal whose slave is linked
// at /dev/lcd in the sandbox. It decodes what the controller writes into a picture of 4 rows of
// 20 ISO 8859-1 characters with the cursor, and counts what it saw.
//
//   ESC 'W' initialise, ESC 'l' clear, ESC 'm' row column (binary, from 1) place the cursor,
//   ESC 'c' cursor off, ESC 'C' cursor on; any other byte is a character at the cursor.
//   The simulator's own ESC NUL n (never sent by the controller) is a mark that the display
//   has read everything written before it; it is not counted.

#include "sim/sim_pty.h"

#include <cstddef>
#include <string>

struct SSimPicture {
    static constexpr int ciRows = 4;
    static constexpr int ciColumns = 20;

    SSimPicture();
    std::string Row(int row) const { return std::string(m_aacRows[row], ciColumns); }
    bool operator==(const SSimPicture& other) const;

    char m_aacRows[ciRows][ciColumns];
    // From 0; the column is 20 once a row has been written to its end.
    int m_iCursorRow = 0;
    int m_iCursorColumn = 0;
    bool m_fCursorVisible = false;
};

struct SSimDisplayCounts {
    unsigned long m_ulInits = 0;
    unsigned long m_ulClears = 0;
    unsigned long m_ulBytes = 0;
    // ESC followed by a byte that starts no sequence (both dropped).
    unsigned long m_ulMalformed = 0;
    // A cursor placement outside rows 1-4 or columns 1-20 (ignored).
    unsigned long m_ulOutOfRange = 0;
    // Characters past column 20 (dropped).
    unsigned long m_ulClipped = 0;
};

// The display's own logic, apart from the device: bytes in, picture out. A sequence may be split
// across calls.
class CSimDisplayDecoder {
public:
    void Feed(const char* data, std::size_t size);
    const SSimPicture& Picture() const { return m_sPicture; }
    const SSimDisplayCounts& Counts() const { return m_sCounts; }
    unsigned char LastMark() const { return m_ucLastMark; }

private:
    enum EState { eText, eEscape, eRow, eColumn, eMark };

    void Clear();

    SSimPicture m_sPicture;
    SSimDisplayCounts m_sCounts;
    EState m_eState = eText;
    int m_iPendingRow = 0;
    unsigned char m_ucLastMark = 0;
};

class CSimDisplay {
public:
    CSimDisplay();
    bool IsOpen() const { return m_cPty.IsOpen(); }
    const std::string& Error() const { return m_cPty.Error(); }
    // Decodes everything written so far without waiting; the number of bytes taken.
    std::size_t Pump();
    // The master, for a caller that waits for it to become readable.
    int Master() const { return m_cPty.Master(); }
    // Writes the mark n behind everything written so far; Pump until LastMark() is n.
    bool WriteMark(unsigned char n);
    const CSimDisplayDecoder& Decoder() const { return m_cDecoder; }
    const SSimPicture& Picture() const { return m_cDecoder.Picture(); }
    const SSimDisplayCounts& Counts() const { return m_cDecoder.Counts(); }

private:
    CSimPty m_cPty;
    CSimDisplayDecoder m_cDecoder;
};

// The picture in a frame for a terminal, UTF-8, the cursor (when shown) in inverse video.
std::string RenderPicture(const SSimPicture& picture);
