/*
 * Answers the PC's configuration request on channel 1. A request 0 without a body reaches
 * ReqInstConfig, which builds one record from the shared unit slots and sends it as reply 100,
 * with only the init flag meaningful until initialisation is done.
 */
#include "remote/cominitm.h"

#include "frame/am_ipc.h"

#include <cstring>
#include <string>

char* CComInitBaseBE::GetMemory(unsigned char, unsigned long)
{
    // The one request has no body.
    return nullptr;
}

void CComInitBaseBE::MessageRecieved(unsigned char id, char* body, unsigned long size)
{
    NComReply::Free(body);
    if (id == eReqInstConfig && size == 0) ReqInstConfig();
}

CComInitBE::CComInitBE(CCommDataLink* link, const STaskUIData* slots) : CComInitBaseBE(link), m_cUnits(slots) {}

void CComInitBE::ReqInstConfig()
{
    // Starting from all zeros matters: a serial shorter than 8 characters and the rest of the
    // version field stay zero-filled, and the unit count stays 0 while init is not done.
    CComInitTypes::SInstConfig config{};
    config.m_ulInitDone = m_cUnits.IsInitDone() ? 1 : 0;
    if (config.m_ulInitDone) {
        config.m_ulUnits = m_cUnits.NumberOfAMs();
        for (unsigned slot = 0; slot < config.m_ulUnits; ++slot) {
            const SAMStatus& status = *m_cUnits.Status(slot);
            CComInitTypes::SUnitConfig& unit = config.m_asUnits[slot];
            const std::string serial = SAMLink::SerialWord(status);
            serial.copy(unit.m_acSerialNumber, sizeof unit.m_acSerialNumber);
            // The unit application every attached unit runs.
            std::memcpy(unit.m_acVersion, "0.9", 3);
            unit.m_usChamberVolume = static_cast<std::uint16_t>(status.m_iChamberVolume);
            // Each flag is one bit of the word: 9 (8 + 1) gives temperature control and high
            // pressure, but not reverse plumbed.
            const std::int32_t bits = status.m_iSpecialBits;
            unit.m_ulTemperatureControl = (bits & 1) ? 1 : 0;
            unit.m_ulReversePlumbed = (bits & 2) ? 1 : 0;
            unit.m_ulHighPressure = (bits & 8) ? 1 : 0;
        }
    }
    SendRecord(eRplInstConfig, config);
}
