/*
 * Drives the two serial ports through termios, as static objects opened before main and reached
 * through GetDevice. Opening saves the port's attributes and closing puts them back. The setters
 * read the current attributes, change their own bits and write them through Apply, which also
 * discards pending bytes, so they belong before an exchange and not within one. Reading first puts
 * the port into line or character mode with SetEOL; the mode is remembered, and whatever changes
 * the attributes or the descriptor must forget it.
 */
#include "frame/io_serial.h"

#include "foundation/debug.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr float cflLineBitsPerSecond = 19200.0f;
constexpr float cflGetCharTimeoutS = 5.0f;
constexpr unsigned cuiReplyBuffer = 127;

// True once the bytes hold the line end after their leading run of line ends: an empty line at
// the start does not end a reply.
bool HasLineEnd(const char* buffer, unsigned count, char eol)
{
    unsigned i = 0;
    while (i < count && buffer[i] == eol) ++i;
    // Leading line ends are skipped: with '\n' as the line end, "\n\nOK" is not complete but
    // "\nOK\n" is. If there is nothing but line ends, the search covers zero bytes and finds none.
    return std::memchr(buffer + i, eol, count - i) != nullptr;
}

// Waits until the descriptor is readable or the time is up.
bool WaitReadable(int fd, timeval wait)
{
    return NPlatform::WaitReadable(fd, static_cast<std::uint64_t>(wait.tv_sec) * 1000000u +
                                           static_cast<std::uint64_t>(wait.tv_usec));
}

}  // namespace

CIOSerial CIOSerial::m_scIOSerial[2] = {CIOSerial("/dev/ttyAM0"), CIOSerial("/dev/ttyAM1", true)};

CIOSerial::CIOSerial(const char* fixedPath, bool soleUser) : m_szFixedPath(fixedPath), m_fSoleUser(soleUser)
{
    // Away from the board a missing device is accepted here and the port stays closed; GetDevice
    // asserts if it is then asked for.
    if (!Open() && NPlatform::OnBoard()) ZdxAssertFailed(10, __FILE__, __LINE__);
}

CIOSerial::~CIOSerial()
{
    Close();
}

CIOSerial& CIOSerial::GetDevice(int device)
{
    if (device < 0 || device > 1) ZdxAssertFailed(10, __FILE__, __LINE__);
    CIOSerial& port = m_scIOSerial[device];
    if (!port.IsOpen()) ZdxAssertFailed(10, __FILE__, __LINE__);
    return port;
}

// Does not ask for an open port, since a port that failed to open can be tried again this way.
bool CIOSerial::ReopenDevice(int device)
{
    if (device < 0 || device > 1) ZdxAssertFailed(10, __FILE__, __LINE__);
    return m_scIOSerial[device].Reopen();
}

bool CIOSerial::Reopen()
{
    Close();
    return Open();
}

bool CIOSerial::Open()
{
    const std::string path = NPlatform::Path(m_szFixedPath);
    // Close-on-exec: the commands run for the system must not inherit the unit chain. The
    // system's processes fork without exec and keep it.
    m_iFD = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_iFD < 0) return false;
    // Fails when the path is not a terminal; the port then stays open, and neither the change
    // below nor the restore in Close is attempted.
    m_fHaveSaved = ::tcgetattr(m_iFD, &m_saved) == 0;
    if (m_fHaveSaved) {
        termios working = m_saved;
        // With hardware flow control on, output would wait for the CTS line.
        working.c_cflag &= ~CRTSCTS;
        Apply(working);
    }
    return true;
}

void CIOSerial::Close()
{
    // Before the early return, because a remembered mode describes the descriptor that is going
    // away.
    ForgetLineMode();
    if (m_iFD < 0) return;
    // The attributes can be restored only while the descriptor is still open.
    if (m_fHaveSaved) ::tcsetattr(m_iFD, TCSANOW, &m_saved);
    ::close(m_iFD);
    m_iFD = -1;
    m_fHaveSaved = false;
}

// Bytes not yet read and not yet sent are both thrown away, so that none is handled under a
// mixture of old and new settings. The line mode is forgotten because the new attributes may hold
// another one.
bool CIOSerial::Apply(termios& attributes) const
{
    ForgetLineMode();
    IOFlush();
    return ::tcsetattr(m_iFD, TCSANOW, &attributes) == 0;
}

// The speed is a termios constant such as B19200, not a number of bits per second.
void CIOSerial::SetBaud(unsigned speed)
{
    termios t = GetAttributes();
    ::cfsetispeed(&t, static_cast<speed_t>(speed));
    ::cfsetospeed(&t, static_cast<speed_t>(speed));
    Apply(t);
}

bool CIOSerial::SetDataBits(int bits)
{
    tcflag_t size;
    switch (bits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return false;
    }
    termios t = GetAttributes();
    // The sizes are codes in a shared field, so the old code is cleared before the new one goes
    // in.
    t.c_cflag = (t.c_cflag & ~CSIZE) | size;
    return Apply(t);
}

bool CIOSerial::SetStopBits(int bits)
{
    if (bits != 1 && bits != 2) return false;
    termios t = GetAttributes();
    if (bits == 2) t.c_cflag |= CSTOPB;
    else t.c_cflag &= ~CSTOPB;
    return Apply(t);
}

void CIOSerial::SetParity(EParity parity)
{
    termios t = GetAttributes();
    switch (parity) {
    case eParityNone:
        t.c_cflag &= ~PARENB;
        break;
    case eParityOdd:
        t.c_cflag |= PARENB | PARODD;
        // Parity is checked on input, and with IGNPAR off a bad byte is not dropped: unless PARMRK
        // is set, it is read as a zero byte.
        t.c_iflag |= INPCK;
        t.c_iflag &= ~IGNPAR;
        break;
    case eParityEven:
        t.c_cflag |= PARENB;
        t.c_cflag &= ~PARODD;
        t.c_iflag |= INPCK;
        t.c_iflag &= ~IGNPAR;
        break;
    default:
        return;
    }
    Apply(t);
}

// When on, the driver itself uses up the XON and XOFF bytes, so binary data containing them would
// not arrive whole.
void CIOSerial::SetFlowControl(bool on)
{
    termios t = GetAttributes();
    if (on) t.c_iflag |= IXON | IXOFF;
    else t.c_iflag &= ~(IXON | IXOFF);
    Apply(t);
}

termios CIOSerial::GetAttributes() const
{
    // Zeroed first, so that a failed call gives defined contents.
    termios t{};
    ::tcgetattr(m_iFD, &t);
    return t;
}

// Unlike Apply, this discards no pending bytes.
void CIOSerial::SetAttributes(termios& attributes)
{
    ForgetLineMode();
    ::tcsetattr(m_iFD, TCSANOW, &attributes);
}

void CIOSerial::SetupForEmbedded()
{
    SetBaud(B19200);
    SetParity(eParityNone);
    SetStopBits(1);
    SetDataBits(8);
    SetFlowControl(false);
    termios t = GetAttributes();
    // CREAD turns the receiver on and CLOCAL ignores the modem lines; without HUPCL the last close
    // does not drop them.
    t.c_cflag |= CREAD | CLOCAL;
    t.c_cflag &= ~HUPCL;
    // CR and LF must pass unchanged: a CR turned into LF on input would not be found by a read
    // that waits for CR.
    t.c_iflag &= ~(INLCR | IGNCR | ICRNL);
    t.c_oflag &= ~(ONLCR | OCRNL);
    // No byte of a reply is a signal character: a stray interrupt or quit byte would otherwise
    // discard the input received so far.
    t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ISIG);
    SetAttributes(t);
}

void CIOSerial::SetEOL(char eol) const
{
    // Each request of the chain sets the mode twice, its read once more: with no other user of
    // the port, the mode this object set is still the port's.
    const int mode = static_cast<unsigned char>(eol);
    if (m_fSoleUser && m_iLineMode == mode) return;
    // Forgotten before the attempt, so that a failed change leaves no mode on record and the next
    // call tries again.
    ForgetLineMode();
    termios t = GetAttributes();
    const termios found = t;
    if (eol == 0) {
        // In character mode a single byte is enough to make the port readable.
        t.c_lflag &= ~ICANON;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
    } else {
        // In line mode the driver holds bytes back until a line is complete, so a wait ends with a
        // whole line. The eol byte ends a line in addition to LF and is delivered with it.
        t.c_lflag |= ICANON;
        t.c_cc[VEOL] = static_cast<cc_t>(eol);
        t.c_cc[VEOF] = 4;
    }
    // Written only when it differs.
    const bool same = t.c_lflag == found.c_lflag && std::memcmp(t.c_cc, found.c_cc, sizeof t.c_cc) == 0;
    if (m_iFD >= 0 && (same || ::tcsetattr(m_iFD, TCSANOW, &t) == 0)) m_iLineMode = mode;
}

timeval CIOSerial::Sec_Timeval(float seconds)
{
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(seconds);
    // The fraction becomes microseconds: 1.5 s gives 1 and 500000.
    tv.tv_usec = static_cast<suseconds_t>((seconds - static_cast<float>(tv.tv_sec)) * 1000000.0f);
    return tv;
}

// Waits in ten slices, each a tenth of the time-out, and stops early on a full buffer or a
// complete line. An empty line in front costs one pass and the reading goes on. The result is the
// number of bytes, 0 for a closed port; no terminating zero is added.
unsigned CIOSerial::Read(char* buffer, unsigned size, float timeoutS, char eol) const
{
    SetEOL(eol);
    const timeval slice = Sec_Timeval(timeoutS / 10.0f);
    unsigned count = 0;
    for (int pass = 0; pass < 10 && count < size; ++pass) {
        if (m_iFD < 0 || !WaitReadable(m_iFD, slice)) continue;
        const ssize_t got = ::read(m_iFD, buffer + count, size - count);
        if (got > 0) count += static_cast<unsigned>(got);
        if (HasLineEnd(buffer, count, eol)) break;
    }
    return count;
}

unsigned CIOSerial::Read(char* buffer, unsigned size, char eol) const
{
    return Read(buffer, size, ReplyTimeoutS(size), eol);
}

float CIOSerial::ReplyTimeoutS(unsigned size)
{
    // Allows 80 bit times for each byte of the buffer, eight times what a character of ten bits
    // needs. A buffer of 127 bytes gives 10160 / 19200, about 0.53 s. It depends on the buffer's
    // size, not on the reply's.
    return static_cast<float>(size) * 8.0f * 10.0f / cflLineBitsPerSecond;
}

bool CIOSerial::GetChar(char& c) const
{
    // In line mode a lone byte would stay in the driver until a line end came. The next Read sets
    // its own mode again.
    SetEOL(0);
    if (m_iFD < 0 || !WaitReadable(m_iFD, Sec_Timeval(cflGetCharTimeoutS))) return false;
    return ::read(m_iFD, &c, 1) == 1;
}

bool CIOSerial::ReplyContains(const char* text, char eol) const
{
    char buffer[cuiReplyBuffer];
    const unsigned count = Read(buffer, cuiReplyBuffer, eol);
    // The count bounds the search, because the buffer has no terminating zero.
    return std::string_view(buffer, count).find(text) != std::string_view::npos;
}

void CIOSerial::WriteChar(char c) const
{
    [[maybe_unused]] const ssize_t written = ::write(m_iFD, &c, 1);
}

// The terminating zero is not sent; a zero byte has to go through WriteChar.
void CIOSerial::WriteString(const char* text) const
{
    [[maybe_unused]] const ssize_t written = ::write(m_iFD, text, std::strlen(text));
}

void CIOSerial::IFlush() const
{
    ::tcflush(m_iFD, TCIFLUSH);
}

// Drops bytes written but not yet sent; it does not wait for them to go out.
void CIOSerial::OFlush() const
{
    ::tcflush(m_iFD, TCOFLUSH);
}

void CIOSerial::IOFlush() const
{
    ::tcflush(m_iFD, TCIOFLUSH);
}
