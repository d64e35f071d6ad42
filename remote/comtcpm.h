#pragma once
// The remote link's records.

#include <cstddef>

class CCommTCPBase {
public:
    // The PC's discovery datagram: the instrument it names and the IPv4 address to take.
    struct SInstrumentIPAddr {
        // Four characters each, not terminated; a zero byte ends one early.
        char m_acModel[4];
        char m_acSerial[4];
        // One byte per octet, the first octet first.
        unsigned char m_aucAddress[4];
    };
};
static_assert(sizeof(CCommTCPBase::SInstrumentIPAddr) == 12);
static_assert(offsetof(CCommTCPBase::SInstrumentIPAddr, m_acSerial) == 4);
static_assert(offsetof(CCommTCPBase::SInstrumentIPAddr, m_aucAddress) == 8);
