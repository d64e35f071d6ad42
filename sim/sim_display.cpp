#include "sim/sim_display.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

SSimPicture::SSimPicture()
{
    std::memset(m_aacRows, ' ', sizeof m_aacRows);
}

bool SSimPicture::operator==(const SSimPicture& other) const
{
    return std::memcmp(m_aacRows, other.m_aacRows, sizeof m_aacRows) == 0 && m_iCursorRow == other.m_iCursorRow &&
           m_iCursorColumn == other.m_iCursorColumn && m_fCursorVisible == other.m_fCursorVisible;
}

void CSimDisplayDecoder::Clear()
{
    std::memset(m_sPicture.m_aacRows, ' ', sizeof m_sPicture.m_aacRows);
    m_sPicture.m_iCursorRow = 0;
    m_sPicture.m_iCursorColumn = 0;
}

void CSimDisplayDecoder::Feed(const char* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (m_eState == eMark) {
            m_ucLastMark = c;
            m_eState = eText;
            continue;
        }
        if (m_eState == eEscape && c == 0) {
            m_eState = eMark;
            m_sCounts.m_ulBytes -= 1;
            continue;
        }
        ++m_sCounts.m_ulBytes;
        switch (m_eState) {
        case eText:
            if (c == 27) {
                m_eState = eEscape;
            } else if (m_sPicture.m_iCursorColumn < SSimPicture::ciColumns) {
                m_sPicture.m_aacRows[m_sPicture.m_iCursorRow][m_sPicture.m_iCursorColumn++] = static_cast<char>(c);
            } else {
                ++m_sCounts.m_ulClipped;
            }
            break;
        case eEscape:
            m_eState = eText;
            switch (c) {
            case 'W':
                ++m_sCounts.m_ulInits;
                Clear();
                m_sPicture.m_fCursorVisible = false;
                break;
            case 'l':
                ++m_sCounts.m_ulClears;
                Clear();
                break;
            case 'm':
                m_eState = eRow;
                break;
            case 'c':
                m_sPicture.m_fCursorVisible = false;
                break;
            case 'C':
                m_sPicture.m_fCursorVisible = true;
                break;
            default:
                ++m_sCounts.m_ulMalformed;
                break;
            }
            break;
        case eRow:
            m_iPendingRow = c;
            m_eState = eColumn;
            break;
        case eColumn:
            m_eState = eText;
            if (m_iPendingRow < 1 || m_iPendingRow > SSimPicture::ciRows || c < 1 || c > SSimPicture::ciColumns) {
                ++m_sCounts.m_ulOutOfRange;
            } else {
                m_sPicture.m_iCursorRow = m_iPendingRow - 1;
                m_sPicture.m_iCursorColumn = c - 1;
            }
            break;
        case eMark:
            break;
        }
    }
}

CSimDisplay::CSimDisplay() : m_cPty("/dev/lcd") {}

std::size_t CSimDisplay::Pump()
{
    if (!m_cPty.IsOpen()) return 0;
    std::size_t total = 0;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_cPty.Master(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        m_cDecoder.Feed(buffer, static_cast<std::size_t>(n));
        total += static_cast<std::size_t>(n);
    }
    return total;
}

bool CSimDisplay::WriteMark(unsigned char n)
{
    const char mark[] = {27, 0, static_cast<char>(n)};
    return m_cPty.WriteToSlave(mark, sizeof mark);
}

namespace {

void AppendLatin1(std::string& out, unsigned char c)
{
    if (c < 0x20 || c == 0x7F) {
        out += '?';
    } else if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0xA0) {
        out += '?';
    } else {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string RenderPicture(const SSimPicture& picture)
{
    const std::string edge = "+" + std::string(SSimPicture::ciColumns, '-') + "+\n";
    std::string out = edge;
    for (int row = 0; row < SSimPicture::ciRows; ++row) {
        out += '|';
        for (int column = 0; column < SSimPicture::ciColumns; ++column) {
            const bool cursor = picture.m_fCursorVisible && picture.m_iCursorRow == row &&
                                picture.m_iCursorColumn == column;
            if (cursor) out += "\x1b[7m";
            const auto code = static_cast<unsigned char>(picture.m_aacRows[row][column]);
            // The display's code 255 lights the whole cell.
            if (code == 255) out += "\u2588";
            else AppendLatin1(out, code);
            if (cursor) out += "\x1b[27m";
        }
        out += "|\n";
    }
    return out + edge;
}
