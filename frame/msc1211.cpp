#include "frame/msc1211.h"

#include "data/am_app.h"
#include "foundation/timer.h"
#include "frame/io_serial.h"
#include "platform/platform.h"

#include <charconv>
#include <string>

namespace {

constexpr char ccPrompt = '>';
constexpr int ciFirstPage = 0x0000;
constexpr int ciLastPage = 0x7B80;
constexpr int ciPageSize = 0x80;

std::string Hex(unsigned value, int minDigits)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    std::string text(digits, end);
    for (char& c : text) {
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    while (static_cast<int>(text.size()) < minDigits) text.insert(text.begin(), '0');
    return text;
}

}  // namespace

CMSC1211::CMSC1211(CIOSerial& io, const char* hex, unsigned length)
    : m_io(io), m_pHex(hex), m_uiLength(length)
{
    m_io.SetupForEmbedded();
}

// Each request sets the line mode of its answer before it leaves: an answer that arrives at once
// is then scanned for the right line end (in line input, one taken in under another line end
// never completes a line and reads as nothing).
bool CMSC1211::FlashMode()
{
    m_io.SetEOL(ccPrompt);
    m_io.IFlush();
    m_io.WriteChar('\r');
    return m_io.ReplyContains("Ver", ccPrompt);
}

bool CMSC1211::EraseFlashPage(int page) const
{
    m_io.SetEOL(ccPrompt);
    m_io.WriteString(("CP" + Hex(static_cast<unsigned>(page) & 0xFFFFu, 4)).c_str());
    CTimer::BusyWaitMs(11);
    return m_io.ReplyContains("ok", ccPrompt);
}

bool CMSC1211::EraseFlash() const
{
    for (int page = ciFirstPage; page <= ciLastPage; page += ciPageSize) {
        if (!EraseFlashPage(page)) return false;
    }
    m_io.SetEOL(ccPrompt);
    m_io.WriteString("M8000");
    return m_io.ReplyContains("ok", ccPrompt);
}

bool CMSC1211::SendHex() const
{
    char ack = 0;
    m_io.SetEOL(0);
    for (unsigned i = 0; i < m_uiLength; ++i) {
        m_io.WriteChar(m_pHex[i]);
        if (i + 1 < m_uiLength && m_pHex[i + 1] == ':') {
            CTimer::BusyWaitMs(10);
            if (!m_io.GetChar(ack) || ack != '.') return false;
        } else {
            CTimer::BusyWaitMs(1);
        }
    }
    CTimer::BusyWaitMs(10);
    return m_io.GetChar(ack) && ack == 'T';
}

bool CMSC1211::Program()
{
    // The stand-in's bytes are no program: a real unit is not even erased for it.
    if (IsAMAppStandIn(m_pHex, m_uiLength) && !NPlatform::UnitsAreSimulated()) return false;
    const unsigned mhz = GetCrystalHz() / 1000000u - 1u;
    const unsigned khz = GetCrystalHz() / 1000u - 1u;
    const std::string fb = Hex(mhz & 0xFFu, 1);
    const std::string fc = Hex(khz & 0xFFu, 1);
    const std::string fd = Hex((khz >> 8) & 0xFFu, 1);

    // After the first wrong answer the remaining register commands are still written, but no
    // answer is read any more.
    bool fGood = true;
    auto step = [&](const std::string& command, const char* expected) {
        m_io.SetEOL(ccPrompt);
        m_io.WriteString(command.c_str());
        if (fGood) fGood = m_io.ReplyContains(expected, ccPrompt);
    };
    step("E", "E\r\n");
    step("RWFB" + fb, "\r\n");
    step("RWFC" + fc, "\r\n");
    step("RWFD" + fd, "\r\n");
    step("RRFB", fb.c_str());
    step("RRFC", fc.c_str());
    step("RRFD", fd.c_str());
    if (fGood) fGood = EraseFlash();
    m_io.WriteString("L");
    return fGood && SendHex();
}
