#pragma once
// The remote services' view of the six unit slots: each slot's unit status block and its three
// analysis records, as the user-interface process was given them. Other processes write all of
// it without a lock; every read here stays within what it reads.

#include "analysis/analysis_info.h"
#include "remote/comtrns.h"

#include <cstddef>
#include <cstring>
#include <string>

struct SAMStatus;
struct STaskUIData;
struct STaskUIShared;

class SAMLink {
public:
    static constexpr unsigned ciSlots = 6;

    // The six entries of the slots; a null status block is a slot without a unit.
    explicit SAMLink(const STaskUIData* slots);

    // False for a slot above 5; otherwise whether its unit is there.
    bool IsPresent(unsigned int slot) const;
    // The present slots counted from slot 0 up to the first that is not.
    unsigned int NumberOfAMs() const;
    // The chain process has decided on every slot up to the first without a unit.
    bool IsInitDone() const;

    // Null for a slot above 5 or one without its block.
    SAMStatus* Status(unsigned int slot) const;
    SSharedAnalysisInfo* Live(unsigned int slot) const;
    SSharedAnalysisInfo* EmptyChamberRun(unsigned int slot) const;
    SSharedAnalysisInfo* StandardRun(unsigned int slot) const;
    // The three calibration-standard volumes the slot's process publishes; null as above.
    const float* StandardVolumes(unsigned int slot) const;

    // The first blank-separated word of the unit's serial number, at most 8 characters, read
    // within the block's array whether or not it holds a terminator.
    static std::string SerialWord(const SAMStatus& status);
    // The unit's pending question, at most 4 characters, likewise.
    static std::string Question(const SAMStatus& status);

private:
    struct SSlot {
        SAMStatus* m_pStatus = nullptr;
        STaskUIShared* m_pShared = nullptr;
        SSharedAnalysisInfo* m_apInfo[3] = {nullptr, nullptr, nullptr};
    };
    SSharedAnalysisInfo* Info(unsigned int slot, int which) const;
    // The block's state word (0 unknown, 1 present, 2 absent); absent without a block.
    int State(unsigned int slot) const;

    SSlot m_asSlots[ciSlots];
};

// Reply bodies of the services: allocated zero-filled (nothing of the process's old heap may
// reach the PC), owned by the message layer's queue until it is sent or reset.
namespace NComReply {

char* Allocate(unsigned long size);
void Free(const char* body);
// A buffer for an incoming body of the announced size, when it is at most maxSize.
char* RequestBuffer(unsigned long size, unsigned long maxSize);

}  // namespace NComReply

// A service's channel whose incoming bodies come from RequestBuffer and whose replies are
// allocated here: each is freed once the message layer is done with it.
template <class TChannel>
class TComService : public TChannel {
public:
    using TChannel::TChannel;

    void DiscardMemory(unsigned char, char* body, unsigned long) override { NComReply::Free(body); }
    void MessageSent(unsigned char, const char* body, unsigned long) override { NComReply::Free(body); }
    void MessageReset(unsigned char, const char* body, unsigned long) override { NComReply::Free(body); }

protected:
    // Queues an allocated reply; a reply the full queue refuses is freed at once.
    bool SendReply(unsigned char id, char* body, unsigned long size)
    {
        if (!body) return false;
        if (this->SendMessage(id, body, size)) return true;
        NComReply::Free(body);
        return false;
    }
    // The record as the reply's body.
    template <class T>
    bool SendRecord(unsigned char id, const T& record)
    {
        char* body = NComReply::Allocate(sizeof record);
        if (body) std::memcpy(body, &record, sizeof record);
        return SendReply(id, body, sizeof record);
    }
};
