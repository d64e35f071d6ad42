#pragma once
// The controller's end of the simulated chain for tests that speak raw bytes: the sandbox's
// /dev/ttyAM1 in raw mode, without echo.

#include <string>

class CSimTestLine {
public:
    CSimTestLine();
    ~CSimTestLine();
    CSimTestLine(const CSimTestLine&) = delete;
    CSimTestLine& operator=(const CSimTestLine&) = delete;

    bool IsOpen() const { return m_iFd >= 0; }
    void Write(const std::string& bytes) const;
    // Reads until the byte `end` came (included) or the time-out passed.
    std::string ReadUntil(char end, double timeoutS) const;
    // Reads until n bytes came or the time-out passed.
    std::string ReadBytes(std::size_t n, double timeoutS) const;
    // Everything that arrives within the time.
    std::string ReadFor(double seconds) const;
    // Writes a frame and reads its reply up to ';' (empty when none came within the time). The
    // default time-out only ends a hung test: a reply ends the read.
    std::string Request(const std::string& frame, double timeoutS = 5.0) const;
    // Discards what arrived so far.
    void Drain() const;
    // The interconnect: writes one character and reads the acknowledge within the time
    // (0 when none came).
    static char Interconnect(char c, double timeoutS = 1.0);

private:
    int m_iFd = -1;
};
