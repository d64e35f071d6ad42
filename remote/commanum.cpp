/*
 * Serves the PC's manual requests on channel 2. GetMemory sizes a buffer from the BodySize table,
 * then MessageRecieved checks the length, decodes the fields and calls the matching Req method.
 * Commands change no unit state here: they end in Press, which passes a key code to the keypad for
 * that slot. Only the full status request sends a reply, built from the unit slots.
 */
#include "remote/commanum.h"

#include "frame/am_ipc.h"
#include "frame/physicalkeypad.h"

#include <cstring>
#include <string>

namespace {

template <class T>
T Field(const char* body, std::size_t offset)
{
    // Copying bytes avoids any demand on the body's alignment. The caller must have checked that
    // offset plus the size of T lies within the body.
    T value{};
    std::memcpy(&value, body + offset, sizeof value);
    return value;
}

bool IsValve(CComManualTypes::EValve valve)
{
    // The word comes raw from the PC and is later added to a key code, so 4 or -1 must stop here
    // or it would select a key outside the four valve keys.
    return valve >= CComManualTypes::eFill && valve <= CComManualTypes::eBypass;
}

}  // namespace

unsigned long CComManualBaseBE::BodySize(unsigned char id)
{
    // 5 is a 32-bit word plus the slot byte, 1 the slot byte alone. Full status shares 0 with
    // unknown ids, so MessageRecieved tests for it by id.
    switch (id) {
    case eReqOpenValve:
    case eReqCloseValve:
    case eReqSetBusyLED:
    case eReqQueryResponse: return 5;
    case eReqCloseAllValves: return 1;
    default: return 0;
    }
}

char* CComManualBaseBE::GetMemory(unsigned char id, unsigned long size)
{
    return NComReply::RequestBuffer(size, BodySize(id));
}

void CComManualBaseBE::MessageRecieved(unsigned char id, char* body, unsigned long size)
{
    // A body the request has no room for, or one cut short, is dropped.
    const bool whole = id == eReqFullStatus ? size == 0 : body != nullptr && size >= BodySize(id) && size > 0;
    if (whole) {
        switch (id) {
        case eReqFullStatus: ReqFullStatus(); break;
        case eReqOpenValve:
            ReqOpenValve(Field<CFixedEnum32<CComManualTypes::EValve>>(body, 0), Field<unsigned char>(body, 4));
            break;
        case eReqCloseValve:
            ReqCloseValve(Field<CFixedEnum32<CComManualTypes::EValve>>(body, 0), Field<unsigned char>(body, 4));
            break;
        case eReqCloseAllValves: ReqCloseAllValves(Field<unsigned char>(body, 0)); break;
        case eReqSetBusyLED:
            ReqSetBusyLED(Field<CFixedEnum32<CComManualTypes::ELEDState>>(body, 0), Field<unsigned char>(body, 4));
            break;
        case eReqQueryResponse:
            ReqQueryResponse(Field<CFixedEnum32<bool>>(body, 0), Field<unsigned char>(body, 4));
            break;
        default: break;
        }
    }
    // Freed only after the switch, since the fields are read from the body, and reached for
    // dropped and unknown requests too.
    NComReply::Free(body);
}

CComManualBE::CComManualBE(CCommDataLink* link, CPhysicalKeyPad* keypad, const STaskUIData* slots)
    : CComManualBaseBE(link), m_pKeyPad(keypad), m_cUnits(slots)
{
}

void CComManualBE::ReqFullStatus()
{
    CComManualTypes::SFullHardwareState state{};
    state.m_ulUnits = m_cUnits.NumberOfAMs();
    for (unsigned slot = 0; slot < state.m_ulUnits; ++slot) {
        const SAMStatus& status = *m_cUnits.Status(slot);
        CComManualTypes::SUnitState& unit = state.m_asUnits[slot];
        for (int v = 0; v < CComManualTypes::ciValves; ++v)
            unit.m_aulValveOpen[v] = status.m_aeValves[v] == eValveOpen ? 1 : 0;
        // An LED state outside these three leaves the word 0, which the PC reads as off.
        switch (status.m_eBusyLED) {
        case eLEDOff: unit.m_ulBusyLED = CComManualTypes::eLEDOff; break;
        case eLEDOn: unit.m_ulBusyLED = CComManualTypes::eLEDOn; break;
        case eLEDBlink: unit.m_ulBusyLED = CComManualTypes::eLEDBlinking; break;
        default: break;
        }
        unit.m_flPressure = status.m_flPressure;
        unit.m_flTemperature = status.m_flTemperature;
        // copy adds no terminator; stopping one short keeps the last zero of the cleared record.
        SAMLink::Question(status).copy(unit.m_acQuestion, sizeof unit.m_acQuestion - 1);
        unit.m_ulQuestionPending = status.m_fQueryPosted != 0 ? 1 : 0;
    }
    SendRecord(eRplFullStatus, state);
}

void CComManualBE::Press(unsigned char slot, int key)
{
    // The slot is a raw byte from the PC, up to 255, and this is the one range check for all
    // commands.
    if (slot >= SAMLink::ciSlots || !m_pKeyPad) return;
    m_pKeyPad->PressKey(slot, static_cast<EKeyCode>(key));
}

void CComManualBE::ReqOpenValve(const CFixedEnum32<CComManualTypes::EValve>& valve, const unsigned char& slot)
{
    // Vent (2) gives eKeyOpenValve + 2, so the open keys must stay consecutive in EValve order;
    // the close keys likewise.
    if (IsValve(valve.Get())) Press(slot, eKeyOpenValve + static_cast<int>(valve.Get()));
}

void CComManualBE::ReqCloseValve(const CFixedEnum32<CComManualTypes::EValve>& valve, const unsigned char& slot)
{
    if (IsValve(valve.Get())) Press(slot, eKeyCloseValve + static_cast<int>(valve.Get()));
}

void CComManualBE::ReqCloseAllValves(const unsigned char& slot)
{
    Press(slot, eKeyCloseAllValves);
}

void CComManualBE::ReqSetBusyLED(const CFixedEnum32<CComManualTypes::ELEDState>& state, const unsigned char& slot)
{
    // Mapped case by case, so these key codes need no particular order; an unknown word presses
    // nothing.
    switch (state.Get()) {
    case CComManualTypes::eLEDBlinking: Press(slot, eKeyBusyLEDBlink); break;
    case CComManualTypes::eLEDOn: Press(slot, eKeyBusyLEDOn); break;
    case CComManualTypes::eLEDOff: Press(slot, eKeyBusyLEDOff); break;
    default: break;
    }
}

void CComManualBE::ReqQueryResponse(const CFixedEnum32<bool>& answer, const unsigned char& slot)
{
    // Any word but 0 counts as yes, so 2 presses eKeyRemoteYes.
    Press(slot, answer.Get() ? eKeyRemoteYes : eKeyRemoteNo);
}
