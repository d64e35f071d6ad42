#pragma once
// Records of the remote manual service.

#include "remote/comfixenum.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

class CComManualTypes {
public:
    static constexpr int ciUnits = 6;

    // Valve numbers as the PC gives them; any other word names no valve.
    enum EValve : std::int32_t { eFill = 0, eExpansion = 1, eVent = 2, eBypass = 3 };
    static constexpr int ciValves = 4;
    // Busy-LED states as the PC gives them; any other word names none.
    enum ELEDState : std::int32_t { eLEDOff = 0, eLEDOn = 1, eLEDBlinking = 2 };

    // The live hardware state of one unit.
    struct SUnitState {
        std::uint32_t m_aulValveOpen[ciValves];  // by EValve: 1 open, else 0
        std::uint32_t m_ulBusyLED;               // an ELEDState
        float m_flPressure;                      // psig
        float m_flTemperature;                   // degrees Celsius
        // The unit's pending question, at most 4 characters, always terminated.
        char m_acQuestion[32];
        std::uint32_t m_ulQuestionPending;  // 0 or 1
    };

    // Reply 100: only the first m_ulUnits records are filled.
    struct SFullHardwareState {
        std::uint32_t m_ulUnits;
        SUnitState m_asUnits[ciUnits];
    };
};
static_assert(sizeof(CFixedEnum32<CComManualTypes::EValve>) == 4);
static_assert(sizeof(CFixedEnum32<CComManualTypes::ELEDState>) == 4);
static_assert(std::is_standard_layout_v<CComManualTypes::SFullHardwareState>);
static_assert(std::is_trivially_copyable_v<CComManualTypes::SFullHardwareState>);
static_assert(sizeof(CComManualTypes::SUnitState) == 64);
static_assert(offsetof(CComManualTypes::SUnitState, m_aulValveOpen) == 0);
static_assert(offsetof(CComManualTypes::SUnitState, m_ulBusyLED) == 16);
static_assert(offsetof(CComManualTypes::SUnitState, m_flPressure) == 20);
static_assert(offsetof(CComManualTypes::SUnitState, m_flTemperature) == 24);
static_assert(offsetof(CComManualTypes::SUnitState, m_acQuestion) == 28);
static_assert(offsetof(CComManualTypes::SUnitState, m_ulQuestionPending) == 60);
static_assert(offsetof(CComManualTypes::SFullHardwareState, m_asUnits) == 4);
static_assert(sizeof(CComManualTypes::SFullHardwareState) == 388);

// ---- The service on channel 2 -------------------------------------------------------------

#include "remote/comtrns.h"
#include "remote/comui.h"

class CPhysicalKeyPad;
struct STaskUIData;

class CComManualBase : public CCommTransport {
public:
    static constexpr int ciChannel = 2;
    explicit CComManualBase(CCommDataLink* link) : CCommTransport(link, ciChannel) {}
};

// The protocol: each request decoded from its body (slot an unsigned byte after the 32-bit
// words); request 0 is answered with reply 100, the others with none.
class CComManualBaseBE : public TComService<CComManualBase> {
public:
    enum ERequest : unsigned char {
        eReqFullStatus = 0,
        eReqOpenValve = 1,
        eReqCloseValve = 2,
        eReqCloseAllValves = 3,
        eReqSetBusyLED = 4,
        eReqQueryResponse = 5,
    };
    enum EReply : unsigned char { eRplFullStatus = 100 };

    explicit CComManualBaseBE(CCommDataLink* link) : TComService<CComManualBase>(link) {}

    char* GetMemory(unsigned char id, unsigned long size) override;
    void MessageRecieved(unsigned char id, char* body, unsigned long size) override;

    virtual void ReqFullStatus() = 0;
    virtual void ReqOpenValve(const CFixedEnum32<CComManualTypes::EValve>& valve, const unsigned char& slot) = 0;
    virtual void ReqCloseValve(const CFixedEnum32<CComManualTypes::EValve>& valve, const unsigned char& slot) = 0;
    virtual void ReqCloseAllValves(const unsigned char& slot) = 0;
    virtual void ReqSetBusyLED(const CFixedEnum32<CComManualTypes::ELEDState>& state, const unsigned char& slot) = 0;
    virtual void ReqQueryResponse(const CFixedEnum32<bool>& answer, const unsigned char& slot) = 0;

    // The body of each request, 0 for one it does not know.
    static unsigned long BodySize(unsigned char id);
};

class CComManualBE : public CComManualBaseBE {
public:
    CComManualBE(CCommDataLink* link, CPhysicalKeyPad* keypad, const STaskUIData* slots);
    CComManualBE(const CComManualBE&) = delete;
    CComManualBE& operator=(const CComManualBE&) = delete;

    void ReqFullStatus() override;
    void ReqOpenValve(const CFixedEnum32<CComManualTypes::EValve>& valve, const unsigned char& slot) override;
    void ReqCloseValve(const CFixedEnum32<CComManualTypes::EValve>& valve, const unsigned char& slot) override;
    void ReqCloseAllValves(const unsigned char& slot) override;
    void ReqSetBusyLED(const CFixedEnum32<CComManualTypes::ELEDState>& state, const unsigned char& slot) override;
    void ReqQueryResponse(const CFixedEnum32<bool>& answer, const unsigned char& slot) override;

    const SAMLink& Units() const { return m_cUnits; }

private:
    // The key into the slot's pipe; a slot beyond the six is dropped.
    void Press(unsigned char slot, int key);

    CPhysicalKeyPad* m_pKeyPad;
    SAMLink m_cUnits;
};
