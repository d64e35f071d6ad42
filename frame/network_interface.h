#pragma once
// The instrument's Ethernet addressing (eth0, static or DHCP) and its mail relay's server, kept
// in step with the operating system's interfaces and ssmtp files and the running interface.
//
// The instrument's object lives in shared memory at the head of the common setup block, built
// in place before the processes fork: a plain record of fixed layout, no virtual operations,
// no pointers, nothing allocated.

#include <iosfwd>
#include <string>
#include <type_traits>

class CNetworkInterface {
public:
    static constexpr const char* s_szNetworkConfigurationFileName = "/etc/network/interfaces";
    static constexpr const char* s_szEMailConfigurationFileName = "/etc/ssmtp/ssmtp.conf";
    // Room of each text field, the terminating NUL included.
    static constexpr int s_iFieldSize = 16;

    // Both marks clear, the defaults, then the two files and the running interface.
    CNetworkInterface();

    void SetDefaults();

    bool UsingDHCP() const { return m_fUseDHCP; }
    bool HaveDHCPAddress() const { return m_fHaveDHCPAddress; }
    const char* GetIPAddress() const { return m_szIPAddress; }
    const char* GetBroadcastAddress() const { return m_szBroadcastAddress; }
    const char* GetSubnetMask() const { return m_szSubnetMask; }
    // Derives the gateway from the address when none is set, and keeps the derived one.
    const char* GetGateway() const;
    const char* GetEMailServer() const { return m_szEMailServer; }

    // Changed since the interfaces file (the ssmtp file) was last written.
    bool NetworkChanged() const { return m_fNetworkChanged; }
    bool EMailChanged() const { return m_fEMailChanged; }

    // A different choice clears the DHCP address and marks the network changed.
    void UseDHCP(bool useDHCP);
    // Each setter checks the text first: a refused or an unchanged text returns false and
    // changes nothing; otherwise the text is stored, its mark set, and true returned.
    bool SetIPAddress(const std::string& address);
    bool SetSubnetMask(const std::string& mask);
    // An empty gateway means: derive it from the address.
    bool SetGateway(const std::string& gateway);
    // The first 15 characters are kept, and those are checked.
    bool SetEMailServer(const std::string& server);

    // Four decimal parts 0 to 255, no leading zeros, blanks or anything else.
    static bool IsValidIPv4Address(const std::string& text);
    // A valid address whose ones are contiguous from the top, at least one of them.
    static bool IsValidSubnetMask(const std::string& text);
    // Empty, or letters, digits, '-' and '.', optionally followed by ':' and a port number.
    static bool IsValidMailServer(const std::string& text);

    // Stores at most 15 characters of text in field unless it equals what is there (false).
    static bool CopyAddress(char (&field)[s_iFieldSize], const std::string& text);

    // "/sbin/ifup eth0", "/sbin/ifdown eth0": true when the command ran and exited 0.
    bool StartNetworking() const;
    bool StopNetworking() const;

    // Takes address, broadcast and mask from "/sbin/ifconfig eth0"; true when it reported them.
    // A failed command changes nothing.
    bool ParseIfconfig();
    // The same, on output already at hand.
    bool ParseIfconfigOutput(const std::string& output);

    // One address line of the interfaces file ('#' first under DHCP).
    void FormatInterfacesLine(std::ostream& out, const char* key, const char* value) const;

    // Each file is written beside itself and renamed over only when complete.
    bool WriteNetworkConfiguration();
    bool WriteEMailConfiguration() const;
    bool WriteConfiguration();

    bool ReadNetworkConfiguration();
    bool ReadEMailConfiguration();
    bool ReadConfiguration();
    // The readers on text already at hand (ReadNetworkConfigurationFrom also asks ifconfig).
    bool ReadNetworkConfigurationFrom(std::istream& in);
    bool ReadEMailConfigurationFrom(std::istream& in);

    // Writes what changed and restarts eth0 when its addressing did; true only when eth0 came
    // up again and every file due was written.
    bool RestartIfChanged();

private:
    // The texts of the two files (the first stores the derived addresses).
    std::string NetworkConfigurationText();
    std::string EMailConfigurationText() const;
    // The broadcast address of the address's network under the mask; false when none follows.
    bool DeriveBroadcast(std::string& derived) const;

    bool m_fUseDHCP;
    bool m_fHaveDHCPAddress;
    char m_szIPAddress[s_iFieldSize];
    char m_szBroadcastAddress[s_iFieldSize];
    char m_szSubnetMask[s_iFieldSize];
    mutable char m_szGateway[s_iFieldSize];
    char m_szEMailServer[s_iFieldSize];
    bool m_fNetworkChanged;
    bool m_fEMailChanged;
};

static_assert(sizeof(CNetworkInterface) == 84, "CNetworkInterface is part of a shared block");
static_assert(std::is_standard_layout_v<CNetworkInterface>);
