/*
 * Keeps the controller's version texts, image CRC, start-up result, boot selection and broadcast
 * identity, partly in static variables and partly in small files, and changes its network address
 * on request. The boot version and the CRC are cached once known, while the boot selection is
 * looked up in the file system at each call. A discovery datagram enters through HandleBroadcast,
 * which compares it with the identity file and the current address and may end in SetIP. SetIP
 * advances a static counter, which makes the next GetRecentIP read the addresses again instead of
 * answering from its kept copy.
 */
#include "frame/bootctrl.h"

#include "foundation/filesystem.h"
#include "foundation/timer.h"
#include "frame/network_interface.h"
#include "platform/platform.h"
#include "remote/comcrc.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* s_cszAppVersionFile = "/var/opt/lib/zdx_appversion";
constexpr const char* s_cszBootVersionFile = "/var/opt/lib/zdx_bootversion";
constexpr const char* s_cszRunAppFile = "/var/opt/lib/zdx_runapp";
constexpr const char* s_cszBroadcastIdFile = "/var/opt/lib/zdx_broadcast_id";
constexpr const char* s_cszAppFile = "/opt/bin/zdx_app.bin";

// Room of the version texts, the terminator included.
constexpr unsigned s_cuiVersionSize = 32;
// The identity file holds two short words; more of it is never looked at.
constexpr std::size_t s_cuiIdentityReadLimit = 1024;

// How long a reading of the running addresses answers queries.
constexpr std::uint32_t s_cuiRecentIPMs = 1000;

// Bumped by every address this process sets: readings before it are stale.
unsigned s_uiAddressSettings;

// The interfaces file as a reading found it.
struct SFileMark {
    dev_t m_device = 0;
    ino_t m_inode = 0;
    // Stays -1 when stat fails, a size no existing file has: a missing file thus differs from a
    // present one, while two failed looks compare equal and do not force a new reading.
    off_t m_size = -1;
    timespec m_modified{}, m_changed{};

    bool operator==(const SFileMark& o) const
    {
        // Device and inode reveal a file replaced by renaming, and the change time reveals an edit
        // after which the modification time was set back.
        return m_device == o.m_device && m_inode == o.m_inode && m_size == o.m_size &&
               m_modified.tv_sec == o.m_modified.tv_sec && m_modified.tv_nsec == o.m_modified.tv_nsec &&
               m_changed.tv_sec == o.m_changed.tv_sec && m_changed.tv_nsec == o.m_changed.tv_nsec;
    }
};

SFileMark InterfacesFileMark()
{
    SFileMark mark;
    struct stat st;
    if (::stat(NPlatform::Path(CNetworkInterface::s_szNetworkConfigurationFileName).c_str(), &st) != 0) return mark;
    mark.m_device = st.st_dev;
    mark.m_inode = st.st_ino;
    mark.m_size = st.st_size;
    mark.m_modified = st.st_mtim;
    mark.m_changed = st.st_ctim;
    return mark;
}

struct SRecentIP {
    bool m_fKnown = false;
    unsigned m_uiSettings = 0;
    std::uint32_t m_uiReadMs = 0;
    SFileMark m_file;
    char m_acAddress[4] = {}, m_acMask[4] = {};
} s_sRecentIP;

char s_szAppVersion[s_cuiVersionSize];
char s_szBootVersion[s_cuiVersionSize];
unsigned short s_usAppCRC;
int s_iInitState;

void CopyOut(const char* text, char* buffer, unsigned size)
{
    if (buffer == nullptr || size == 0) return;
    // One byte is kept for the terminator: "1.234" copied into a buffer of size 4 becomes "1.2".
    const std::size_t n = std::min<std::size_t>(std::strlen(text), size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

int OpenFixed(const char* fixedPath, int flags, mode_t mode = 0)
{
    int fd;
    do {
        // O_CLOEXEC keeps the descriptor out of programs started while it is open. The mode has an
        // effect only when the flags contain O_CREAT.
        fd = ::open(NPlatform::Path(fixedPath).c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads up to n bytes (fewer only at the end of the file or on an error).
std::size_t ReadUpTo(int fd, char* data, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(fd, data + done, n - done);
        if (got > 0) {
            // A short read is not the end, so the loop goes on until n bytes are there or read
            // returns zero. After an error the bytes already read still count.
            done += static_cast<std::size_t>(got);
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    return done;
}

// The small files read by the system around the program are replaced whole: a reader never
// finds one empty or cut short.
bool ReplaceFixedFile(const char* fixedPath, const std::string& text, SReplacementOptions::EMode mode)
{
    SReplacementOptions options;
    options.m_szTemporarySuffix = ".new";
    options.m_fProcessId = true;
    options.m_iMode = 0644;
    options.m_eMode = mode;
    return ReplaceFileWhole(NPlatform::Path(fixedPath), text, options);
}

// A datagram identity: up to four characters, a zero byte ending it early.
std::string Identity(const char (&field)[4])
{
    // A field with all four characters in use has no terminator, so its length must be bounded: A,
    // B, C, D gives "ABCD", and A, B, zero, C gives "AB".
    return std::string(field, strnlen(field, sizeof field));
}

std::string Dotted(const unsigned char (&octets)[4], int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += '.';
        text += std::to_string(octets[i]);
    }
    return text;
}

}  // namespace

void CBootControl::SetAppVersion(const char* text)
{
    // Null is kept as an empty text. The file below is written from the kept copy, so both carry
    // the same shortened version.
    CopyOut(text != nullptr ? text : "", s_szAppVersion, sizeof s_szAppVersion);
    // Readable by the system around the program whatever the creator's umask.
    ReplaceFixedFile(s_cszAppVersionFile, std::string(s_szAppVersion) + "\n",
                     SReplacementOptions::EMode::eExact);
}

void CBootControl::GetAppVer(char* buffer, unsigned size)
{
    CopyOut(s_szAppVersion, buffer, size);
}

void CBootControl::GetBootVer(char* buffer, unsigned size)
{
    // An empty text doubles as the mark for "not read yet", which is why a version file that
    // appears later is still picked up.
    if (s_szBootVersion[0] == '\0') ReadBootVer(s_szBootVersion, sizeof s_szBootVersion);
    CopyOut(s_szBootVersion, buffer, size);
}

void CBootControl::ReadBootVer(char* buffer, unsigned size)
{
    char text[s_cuiVersionSize] = {};
    const int fd = OpenFixed(s_cszBootVersionFile, O_RDONLY);
    if (fd >= 0) {
        const std::size_t n = ReadUpTo(fd, text, s_cuiVersionSize);
        ::close(fd);
        // A read can fill all 32 bytes, in which case the last one gives way to the terminator.
        // The next line then cuts at the first line end, so "1.2\r\n" becomes "1.2".
        text[std::min<std::size_t>(n, s_cuiVersionSize - 1)] = '\0';
        text[std::strcspn(text, "\r\n")] = '\0';
    }
    CopyOut(text, buffer, size);
}

unsigned short CBootControl::GetAppCRC()
{
    // Zero stands for "not computed", so an image whose CRC happens to be 0 is read again at each
    // call.
    if (s_usAppCRC != 0) return s_usAppCRC;
    const int fd = OpenFixed(s_cszAppFile, O_RDONLY);
    if (fd < 0) return 0;
    const CCommCRC crc;
    unsigned short value = 0;
    char block[1024];
    std::size_t n;
    while ((n = ReadUpTo(fd, block, sizeof block)) > 0) {
        // The previous result is passed back in as the starting value, which chains the blocks
        // into one CRC over the whole image.
        value = crc(block, static_cast<unsigned>(n), value);
        // ReadUpTo fills the block unless the file has ended or failed, so a short block is the
        // last. An image of exactly 2048 bytes ends through the zero count of a third read
        // instead.
        if (n < sizeof block) break;
    }
    ::close(fd);
    s_usAppCRC = value;
    return value;
}

const char* CBootControl::AppFilename()
{
    return s_cszAppFile;
}

void CBootControl::InitDone(bool ok)
{
    s_iInitState = ok ? 1 : 2;
}

int CBootControl::InitState()
{
    return s_iInitState;
}

void CBootControl::SetBootSelect(bool run)
{
    if (!run) {
        ::unlink(NPlatform::Path(s_cszRunAppFile).c_str());
        return;
    }
    // Only the file's existence matters, so nothing is written, and a file already there is left
    // as it is.
    const int fd = OpenFixed(s_cszRunAppFile, O_WRONLY | O_CREAT, 0600);
    if (fd >= 0) ::close(fd);
}

bool CBootControl::IsAppSelected()
{
    const int fd = OpenFixed(s_cszRunAppFile, O_RDONLY);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void CBootControl::Reboot(bool run)
{
    // The selection must be stored first, as the call after it does not return.
    SetBootSelect(run);
    Reboot();
}

void CBootControl::Reboot()
{
    // Leaves through exit, so static destructors and atexit handlers run. A parent process sees
    // the status as 255, since only its low eight bits are passed on.
    std::exit(-1);
}

bool CBootControl::IsIP(const char* address, const char* mask)
{
    if (address == nullptr || mask == nullptr) return false;
    const CNetworkInterface network;
    if (std::strcmp(network.GetIPAddress(), address) != 0) return false;
    return mask[0] == '\0' || std::strcmp(network.GetSubnetMask(), mask) == 0;
}

bool CBootControl::IsAssignableAddress(const std::string& address)
{
    char bytes[4];
    if (!CNetworkInterface::IsValidIPv4Address(address) || !DottedToBytes(address.c_str(), bytes))
        return false;
    // Where char is signed, an octet such as 200 would read as -56 and pass or fail the
    // comparisons wrongly, hence the conversion to unsigned.
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto last = static_cast<unsigned char>(bytes[3]);
    return first != 0 && first != 127 && first < 224 && last != 0 && last != 255;
}

bool CBootControl::IsAssignableMask(const std::string& mask)
{
    if (mask.empty()) return true;
    char bytes[4];
    if (!CNetworkInterface::IsValidSubnetMask(mask) || !DottedToBytes(mask.c_str(), bytes))
        return false;
    int bits = 0;
    for (char byte : bytes) {
        for (unsigned v = static_cast<unsigned char>(byte); v != 0; v >>= 1) bits += v & 1u;
    }
    return bits >= 8 && bits <= 30;
}

bool CBootControl::SetIP(const char* address, const char* mask)
{
    // The datagram that leads here is unauthenticated: take nothing that would cut the
    // instrument off its network.
    if (address == nullptr || mask == nullptr) return false;
    if (!IsAssignableAddress(address) || !IsAssignableMask(mask)) return false;
    CNetworkInterface network;
    network.UseDHCP(false);
    network.SetIPAddress(address);
    if (mask[0] != '\0') network.SetSubnetMask(mask);
    const bool changed = network.RestartIfChanged();
    // Advanced even if nothing changed; the cost is one extra reading in GetRecentIP.
    ++s_uiAddressSettings;
    return changed;
}

bool CBootControl::DottedToBytes(const char* text, char bytes[4])
{
    unsigned char parsed[4] = {};
    const char* p = text;
    bool ok = p != nullptr;
    for (int part = 0; ok && part < 4; ++part) {
        unsigned value = 0;
        int digits = 0;
        // Stopping after three digits keeps the value at 999 or below, so it cannot overflow. In
        // "1234.0.0.1" the fourth digit stands where the dot is required, and the text is refused.
        while (digits < 3 && *p >= '0' && *p <= '9') {
            value = value * 10 + static_cast<unsigned>(*p++ - '0');
            ++digits;
        }
        ok = digits > 0 && value <= 255 && *p == (part < 3 ? '.' : '\0');
        if (ok && part < 3) ++p;
        parsed[part] = static_cast<unsigned char>(value);
    }
    // Numbers parsed before the error are wiped, so a caller that ignores the result gets four
    // zeros and not half an address.
    if (!ok) std::memset(parsed, 0, sizeof parsed);
    std::memcpy(bytes, parsed, sizeof parsed);
    return ok;
}

void CBootControl::GetIP(char address[4], char mask[4])
{
    const CNetworkInterface network;
    DottedToBytes(network.GetIPAddress(), address);
    DottedToBytes(network.GetSubnetMask(), mask);
}

void CBootControl::GetRecentIP(char address[4], char mask[4])
{
    SRecentIP& recent = s_sRecentIP;
    const std::uint32_t now = NPlatform::MonotonicMs();
    // Time and file mark are taken before the addresses are read. If the file changes during the
    // reading, the older mark is the one stored, and the next call reads again.
    const SFileMark file = InterfacesFileMark();
    if (!recent.m_fKnown || recent.m_uiSettings != s_uiAddressSettings || !(recent.m_file == file) ||
        now - recent.m_uiReadMs >= s_cuiRecentIPMs) {
        GetIP(recent.m_acAddress, recent.m_acMask);
        recent.m_fKnown = true;
        recent.m_uiSettings = s_uiAddressSettings;
        recent.m_uiReadMs = now;
        recent.m_file = file;
    }
    std::memcpy(address, recent.m_acAddress, 4);
    std::memcpy(mask, recent.m_acMask, 4);
}

bool CBootControl::SetBroadcastID(const std::string& model, const std::string& serial)
{
    // GetBroadcastID splits the file at white space, so neither word may contain any: a model "A
    // 1" would come back as model "A" and serial "1".
    return ReplaceFixedFile(s_cszBroadcastIdFile, model + "\n" + serial + "\n",
                            SReplacementOptions::EMode::eCreation);
}

bool CBootControl::GetBroadcastID(std::string* model, std::string* serial)
{
    // A missing file reads as two empty words.
    std::string text;
    const int fd = OpenFixed(s_cszBroadcastIdFile, O_RDONLY);
    if (fd >= 0) {
        text.assign(s_cuiIdentityReadLimit, '\0');
        text.resize(ReadUpTo(fd, text.data(), text.size()));
        ::close(fd);
    }
    std::istringstream in(text);
    std::string first, second;
    in >> first >> second;
    if (model != nullptr) *model = first;
    if (serial != nullptr) *serial = second;
    // Reading the second word stops at the newline behind it and leaves the stream good. Without
    // that newline the reading runs into the end of the text, and the result is false although
    // both words were stored.
    return in.good();
}

bool AcceptBroadcast(const CCommTCPBase::SInstrumentIPAddr& datagram)
{
    std::string model, serial;
    CBootControl::GetBroadcastID(&model, &serial);
    // Both words must match exactly, and since a field yields at most four characters, a longer
    // word in the identity file matches no datagram.
    return model == Identity(datagram.m_acModel) && serial == Identity(datagram.m_acSerial);
}

bool IsIPConflict(const CCommTCPBase::SInstrumentIPAddr& datagram)
{
    const CNetworkInterface network;
    return Dotted(datagram.m_aucAddress, 4) == network.GetIPAddress();
}

bool CBootControl::HandleBroadcast(const CCommTCPBase::SInstrumentIPAddr& datagram)
{
    // Tested before the conflict, so an instrument that is named and already holds the address
    // does not move away from it.
    if (AcceptBroadcast(datagram)) {
        const std::string address = Dotted(datagram.m_aucAddress, 4);
        // Refused before the wait, so that a stream of bad datagrams holds nothing up.
        if (!IsAssignableAddress(address)) return false;
        // Blocks the caller for two seconds, which gives an instrument holding the address time to
        // leave it through the conflict branch below.
        CTimer::SleepFor(2.0);
        return SetIP(address.c_str(), "");
    }
    if (IsIPConflict(datagram)) return SetIP((Dotted(datagram.m_aucAddress, 3) + ".254").c_str(), "");
    return false;
}
