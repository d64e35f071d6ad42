// The configuration, manual and operation services as the PC's messages reach them: the input
// first gives the six slots' status blocks and live records, then messages (channel 1 to 3,
// identifier, announced size, body), each handed over as the message layer does (a buffer from
// GetMemory, then MessageRecieved). Every reply has its request's exact size, and every slot's
// pipe holds only whole commands.
#include "frame/am_ipc.h"
#include "frame/physicalkeypad.h"
#include "frame/physicalscreen.h"
#include "fuzz_line.h"
#include "remote/comdlink.h"
#include "support/recording_physical.h"
#include "support/sandbox.h"
#include "support/ui_slots.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// What one slot gets from the input.
struct SSlotInput {
    std::uint8_t m_ucState;
    char m_acSerial[8];
    char m_acQuestion[5];
    std::uint8_t m_ucPosted;
    char m_cBusyLED;
    std::uint8_t m_ucValves;
    SCalibrationData m_sCalibration;
    std::uint8_t m_ucOperation;
    std::uint16_t m_usPoints;
    std::uint16_t m_usRepeatPoints;
};

static_assert(sizeof(SSlotInput) == 112, "the corpus's slot records");

class CInput {
public:
    CInput(const std::uint8_t* data, std::size_t size) : m_pData(data), m_uiSize(size) {}
    bool AtEnd() const { return m_uiAt >= m_uiSize; }
    // Bytes of the input; zeros once it has ended.
    void Read(void* out, std::size_t n)
    {
        const std::size_t take = std::min(n, m_uiSize - std::min(m_uiAt, m_uiSize));
        if (take > 0) std::memcpy(out, m_pData + m_uiAt, take);
        std::memset(static_cast<char*>(out) + take, 0, n - take);
        m_uiAt += n;
    }
    template <class T>
    T Get()
    {
        T value;
        Read(&value, sizeof value);
        return value;
    }

private:
    const std::uint8_t* m_pData;
    std::size_t m_uiSize;
    std::size_t m_uiAt = 0;
};

// Records the size of each reply as the message layer hands it back.
template <class TService>
class TWatched : public TService {
public:
    using TService::TService;
    void MessageSent(unsigned char id, const char* body, unsigned long size) override
    {
        Check(id, size);
        TService::MessageSent(id, body, size);
    }
    void MessageReset(unsigned char id, const char* body, unsigned long size) override
    {
        Check(id, size);
        TService::MessageReset(id, body, size);
    }
    unsigned long m_ulReplies = 0;

private:
    void Check(unsigned char id, unsigned long size)
    {
        ++m_ulReplies;
        const int channel = this->GetChannel();
        bool exact = false;
        if (id == 100) exact = size == (channel == 1 ? 344u : channel == 2 ? 388u : 532u);
        else if (channel != 3) exact = false;
        else if (id == 101) exact = true;
        else if (id == 102) exact = size == 108;
        else if (id >= 103 && id <= 106) exact = size >= 20 && (size - 20) % 17 == 0 && (size - 20) / 17 <= 999;
        else if (id == 107) exact = size >= 16 && (size - 16) % 4 == 0 && (size - 16) / 4 <= 500;
        if (!exact) FuzzFault("reply of a wrong size");
    }
};

// The bytes each command takes after its code.
std::size_t PayloadOf(unsigned char code)
{
    constexpr std::size_t start = sizeof(CComOperTypes::SStartAnalysis);
    switch (code) {
    case 142: return start;
    case 143: return start + 1;
    case 144: return start + 4 + 1;
    case 145:
    case 146: return 4;
    case 148: return sizeof(SCalibrationData);
    default: return 0;
    }
}

void CheckWholeCommands(const std::string& bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) at += 1 + PayloadOf(static_cast<unsigned char>(bytes[at]));
    if (at != bytes.size()) FuzzFault("a command cut in two");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSandbox sandbox;
    static CQuickWaits waits;
    static CUISlots slots(6);
    static CPhysicalScreen display(6);
    static CPhysicalKeyPad keypad(display, 6);
    static CRecordingPhysical physical;
    static CCommDataLink link(&physical);
    static TWatched<CComInitBE> init(&link, slots.Data());
    static TWatched<CComManualBE> manual(&link, &keypad, slots.Data());
    static TWatched<CComOperBE> operation(&link, &keypad, slots.Data());
    static const bool bound = [] {
        for (int i = 0; i < 6; ++i) {
            keypad.SetOutputPipe(i, slots.Data()[i].m_iScreenPipeWrite);
            operation.SetLogMonitor(static_cast<unsigned char>(i), &slots.Shared(i).m_cLogMonitor);
        }
        return true;
    }();
    (void)bound;
    CQuickWaits::Forget();
    physical.ClearWritten();

    CInput input(data, size);
    for (int i = 0; i < 6; ++i) {
        const SSlotInput s = input.Get<SSlotInput>();
        SAMStatus& status = slots.Status(i);
        status.m_iState = s.m_ucState % 3;
        std::memcpy(status.m_szSerialNumber, s.m_acSerial, sizeof s.m_acSerial);
        std::memcpy(status.m_szSerialNumberQuery, s.m_acQuestion, sizeof s.m_acQuestion);
        status.m_fQueryPosted = s.m_ucPosted;
        status.m_eBusyLED = static_cast<ELEDState>(s.m_cBusyLED);
        for (int v = 0; v < 4; ++v) status.m_aeValves[v] = (s.m_ucValves >> v) & 1 ? eValveOpen : eValveClosed;
        status.m_sCalibration = s.m_sCalibration;
        SSharedAnalysisInfo& live = slots.Shared(i).m_acAnalysisInfo[0];
        live.m_eOperation = 1100 + s.m_ucOperation % 7;
        live.m_usPoints = s.m_usPoints;
        live.m_usRepeatPoints = s.m_usRepeatPoints;
        live.m_cP1Trace.m_ulRequested = s.m_usPoints;
        live.m_cP1Trace.m_aulWritten[s.m_usRepeatPoints % 999] = s.m_usRepeatPoints;
    }
    CCommTransport* const services[3] = {&init, &manual, &operation};
    for (int messages = 0; messages < 64 && !input.AtEnd(); ++messages) {
        CCommTransport& service = *services[input.Get<std::uint8_t>() % 3];
        const unsigned char id = input.Get<std::uint8_t>();
        // Mostly small; the top bit asks for an announced size far beyond any body.
        const std::uint16_t announced = input.Get<std::uint16_t>();
        const unsigned long bodySize = announced & 0x8000 ? 0x80000000ul + announced : announced;
        char* body = bodySize > 0 && bodySize <= CCommTransport::ciMaxMessageSize ? service.GetMemory(id, bodySize) : nullptr;
        if (body) input.Read(body, bodySize);
        if (bodySize <= CCommTransport::ciMaxMessageSize) service.MessageRecieved(id, body, bodySize);
        for (int i = 0; i < 6; ++i) CheckWholeCommands(slots.Drain(i));
    }
    // What is still queued goes back to the services, as a link reset gives it.
    for (CCommTransport* service : services) service->ResetChannel();
    return 0;
}
