#pragma once
// What the controller tells about itself and what decides its next start: version texts, the
// application image's CRC, the end of the user-interface start-up, the boot selection, the end
// of the program on a reboot request; and the broadcast identity with the answer to the PC's
// discovery datagram. Static operations over per-process state.

#include "remote/comtcpm.h"

#include <string>

class CBootControl {
public:
    // Keeps the text (at most 31 characters) and writes it with a newline to the application
    // version file (mode 0644); a file that cannot be opened changes only the kept text.
    static void SetAppVersion(const char* text);
    // Copy the version into buffer: at most size - 1 characters, always terminated.
    static void GetAppVer(char* buffer, unsigned size);
    // The first line of the boot-loader version file (at most 31 characters), read once known;
    // a missing or empty file gives an empty text and is read again next time.
    static void GetBootVer(char* buffer, unsigned size);
    // The same, read from the file at every call.
    static void ReadBootVer(char* buffer, unsigned size);
    // CRC-16 of the application image, computed once (0: no image, or not yet computed).
    static unsigned short GetAppCRC();
    static const char* AppFilename();

    static void InitDone(bool ok);
    // 0 before InitDone, 1 done, 2 failed.
    static int InitState();

    // The selection file's existence selects the application at the next start.
    static void SetBootSelect(bool run);
    static bool IsAppSelected();
    // Ends the calling process with status -1, and so the program.
    [[noreturn]] static void Reboot(bool run);
    [[noreturn]] static void Reboot();

    // Each reads the network configuration afresh. An empty mask is not compared, not changed.
    static bool IsIP(const char* address, const char* mask);
    // Static addressing with that address (and mask); true when the configuration changed, was
    // written and eth0 restarted. An address or mask fit for no instrument is refused: false,
    // nothing written, no command run.
    static bool SetIP(const char* address, const char* mask);
    // The current address and mask as four bytes each; a text that is not four numbers 0 to 255
    // gives four zeros.
    static void GetIP(char address[4], char mask[4]);
    // GetIP as last read, while it cannot have changed since: this process set no address,
    // the interfaces file is the one of that reading and the reading is under 1 s old (so that
    // a DHCP lease or another process's change shows soon). For the PC's queries, at any rate.
    static void GetRecentIP(char address[4], char mask[4]);
    // Four numbers 0 to 255 joined by dots, nothing else; false (and zeros) otherwise.
    static bool DottedToBytes(const char* text, char bytes[4]);

    // The identity file: the model key and the controller's serial number, a line each.
    static bool SetBroadcastID(const std::string& model, const std::string& serial);
    // The two words of the identity file, each stored where its pointer is not null; true only
    // when both were read and white space follows the second. A missing file gives two empty
    // words.
    static bool GetBroadcastID(std::string* model, std::string* serial);

    // The answer to a discovery datagram: the instrument it names takes its address after 2 s;
    // an instrument already holding that address moves to .254 of the same network at once.
    // True when the address was changed.
    static bool HandleBroadcast(const CCommTCPBase::SInstrumentIPAddr& datagram);

    // Whether an address may be taken: a valid address, not of network 0, loopback, multicast or
    // reserved (first octet 224 and above), not a network's or broadcast address (.0, .255).
    static bool IsAssignableAddress(const std::string& address);
    // An empty mask (keep the one configured), or a valid one of 8 to 30 bits.
    static bool IsAssignableMask(const std::string& mask);
};

// The two tests of HandleBroadcast: the datagram names this instrument; the datagram's address
// is this instrument's current one.
bool AcceptBroadcast(const CCommTCPBase::SInstrumentIPAddr& datagram);
bool IsIPConflict(const CCommTCPBase::SInstrumentIPAddr& datagram);
