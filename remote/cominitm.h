#pragma once
// Records of the remote configuration service.

#include <cstddef>
#include <cstdint>
#include <type_traits>

class CComInitTypes {
public:
    static constexpr int ciUnits = 6;

    // What the PC learns of one attached unit.
    struct SUnitConfig {
        // The first word of the unit's serial number; not terminated when 8 long.
        char m_acSerialNumber[8];
        // The unit application's version text, zero-filled.
        char m_acVersion[32];
        // The low 16 bits of the chamber volume, cm3.
        std::uint16_t m_usChamberVolume;
        std::uint8_t m_aucUnused[2];
        std::uint32_t m_ulTemperatureControl;  // 0 or 1
        std::uint32_t m_ulReversePlumbed;      // 0 or 1
        std::uint32_t m_ulHighPressure;        // 0 or 1
    };

    // Reply 100: only the first m_ulUnits records are filled, and nothing but the flag while
    // it is 0.
    struct SInstConfig {
        std::uint32_t m_ulInitDone;  // 0 or 1
        std::uint32_t m_ulUnits;
        SUnitConfig m_asUnits[ciUnits];
    };
};
static_assert(std::is_standard_layout_v<CComInitTypes::SInstConfig>);
static_assert(std::is_trivially_copyable_v<CComInitTypes::SInstConfig>);
static_assert(sizeof(CComInitTypes::SUnitConfig) == 56);
static_assert(offsetof(CComInitTypes::SUnitConfig, m_acSerialNumber) == 0);
static_assert(offsetof(CComInitTypes::SUnitConfig, m_acVersion) == 8);
static_assert(offsetof(CComInitTypes::SUnitConfig, m_usChamberVolume) == 40);
static_assert(offsetof(CComInitTypes::SUnitConfig, m_aucUnused) == 42);
static_assert(offsetof(CComInitTypes::SUnitConfig, m_ulTemperatureControl) == 44);
static_assert(offsetof(CComInitTypes::SUnitConfig, m_ulReversePlumbed) == 48);
static_assert(offsetof(CComInitTypes::SUnitConfig, m_ulHighPressure) == 52);
static_assert(offsetof(CComInitTypes::SInstConfig, m_ulUnits) == 4);
static_assert(offsetof(CComInitTypes::SInstConfig, m_asUnits) == 8);
static_assert(sizeof(CComInitTypes::SInstConfig) == 344);

// ---- The service on channel 1 -------------------------------------------------------------

#include "remote/comtrns.h"
#include "remote/comui.h"

struct STaskUIData;

class CComInitBase : public CCommTransport {
public:
    static constexpr int ciChannel = 1;
    explicit CComInitBase(CCommDataLink* link) : CCommTransport(link, ciChannel) {}
};

// The protocol: request 0 is answered with reply 100.
class CComInitBaseBE : public TComService<CComInitBase> {
public:
    enum ERequest : unsigned char { eReqInstConfig = 0 };
    enum EReply : unsigned char { eRplInstConfig = 100 };

    explicit CComInitBaseBE(CCommDataLink* link) : TComService<CComInitBase>(link) {}

    char* GetMemory(unsigned char id, unsigned long size) override;
    void MessageRecieved(unsigned char id, char* body, unsigned long size) override;

    virtual void ReqInstConfig() = 0;
};

class CComInitBE : public CComInitBaseBE {
public:
    CComInitBE(CCommDataLink* link, const STaskUIData* slots);
    CComInitBE(const CComInitBE&) = delete;
    CComInitBE& operator=(const CComInitBE&) = delete;

    void ReqInstConfig() override;

    const SAMLink& Units() const { return m_cUnits; }

private:
    SAMLink m_cUnits;
};
