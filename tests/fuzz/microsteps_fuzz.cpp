// The unit's vocabulary with parameters from the PC: the first byte picks a microstep (0 to 9)
// or the repeat condition (10 and above), the next byte drives the waits, the rest are the
// parameters, given in a heap copy of exactly their length. The unit is a fake link in virtual
// time; each wait lets its time pass, skips or cancels as the drive byte says, and the 100th
// cancels. Nothing is read past the parameters, the pool changes only inside the points taken,
// every log record is well formed.
#include "foundation/eventgroup.h"
#include "foundation/semaphore.h"
#include "foundation/tm1shot.h"
#include "platform/host/sandbox.h"
#include "remote/scr8537m.h"
#include "support/fake_unit_link.h"
#include "support/sandbox.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class CDrivenWaiter : public CEventGroupArmImp {
public:
    CEventGroup* m_pEvents = nullptr;
    std::uint8_t m_ucDrive = 0;
    unsigned m_uiWaits = 0;

    bool WaitHandleEvents(unsigned long ms) override
    {
        ++m_uiWaits;
        const unsigned action = (m_ucDrive >> (m_uiWaits % 4 * 2)) & 3;
        if (m_uiWaits >= 100 || action == 3) {
            m_pEvents->SetFlags(CScrControl::culCancel);
            return true;
        }
        if (action == 2) {
            m_pEvents->SetFlags(CScrControl::culSkip);
            return true;
        }
        const std::uint32_t step = static_cast<std::uint32_t>(std::min<unsigned long>(ms, 1000));
        CTimeOneShot::Tick();
        NPlatform::Host::AdvanceMonotonic(static_cast<long long>(step) * 1000);
        return false;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSandbox sandbox;
    static NPlatform::Host::CVirtualTime time;
    static CSemaphore lock;
    static CEventGroup events(lock);
    static const auto system = std::make_unique<CScrSystemArm>(events, 1);
    static CFakeUnitLink unit;
    static CDrivenWaiter waiter;
    static CScrScript8537 hooks(*system);
    static const bool init = [] {
        CScrScript8537::Init();
        hooks.SetAMControl(&unit);
        waiter.m_pEvents = &events;
        events.SetWaiter(&waiter);
        return true;
    }();
    (void)init;
    if (size < 2) return 0;
    const std::size_t length = std::min<std::size_t>(size - 2, 0xffff);
    // Exactly the parameters, on the heap: one byte more read is out of bounds.
    std::unique_ptr<unsigned char[]> parameters(length ? new unsigned char[length] : nullptr);
    if (length) std::memcpy(parameters.get(), data + 2, length);
    waiter.m_ucDrive = data[1];
    waiter.m_uiWaits = 0;
    events.ClearFlags(~0ul);
    unit.SetPressureFunction([](double seconds) { return 10.0 + seconds * 0.01; });

    CScrLogMonitor& log = system->GetLogMonitor();
    log.ClearAllMessages();
    CScrRecData& recorded = system->GetRecData();
    recorded.Start();
    recorded.SetNumTables(2);
    recorded.SetupTable(0, 3);
    recorded.SetupTable(1, 252);
    // The views at the pool's start and the spare block: no step writes there.
    const char* views = reinterpret_cast<const char*>(recorded.GetSpare() - recorded.GetNumBlocks());
    const std::size_t viewBytes = (recorded.GetNumBlocks() + 1u) * sizeof(CScrRecBlock);
    const std::vector<char> viewsBefore(views, views + viewBytes);
    const char* spare = recorded.GetSpare()->Data();
    const std::vector<char> spareBefore(spare, spare + CScrRecBlock::cusBlockSize);

    CScrControl* control = &system->GetControl();
    const unsigned short len = static_cast<unsigned short>(length);
    if (data[0] < CScrScript8537::eMicrosteps) {
        static const CScrProcess::TMicrostep steps[] = {
            CScrScript8537::RecTables,          CScrScript8537::RecSetupTable,   CScrScript8537::RecStart,
            CScrScript8537::RecEnd,             CScrScript8537::RecData,         CScrScript8537::WaitTime,
            CScrScript8537::WaitUser,           CScrScript8537::WaitPressCondition, CScrScript8537::WaitPressStable,
            CScrScript8537::SetValves};
        steps[data[0]](parameters.get(), len, control);
    } else {
        CScrScript8537::IsPressureNotStable(parameters.get(), len, control);
    }
    system->GetRecTask().StopRecord();

    // Every record: at least its head, a length of 16 + 4 per value, kind 1 with field 1.
    char* copy = nullptr;
    const unsigned short bytes = log.CopyData(log.GetOldestNumber(), &copy);
    for (unsigned at = 0; at < bytes;) {
        if (bytes - at < 16) std::abort();
        SScrLogRecord head;
        std::memcpy(&head, copy + at, sizeof head);
        if (head.m_usLength < 16 || head.m_usLength % 4 != 0 || head.m_usLength > bytes - at) std::abort();
        if (head.m_usKind != SScrLogRecord::cusKindScript || head.m_usCount != 1) std::abort();
        if (head.m_usCode < 12 || head.m_usCode > 21) std::abort();
        at += head.m_usLength;
    }
    delete[] copy;
    // Each table's points stay within their blocks.
    for (unsigned short t = 0; t < recorded.GetNumTables(); ++t) {
        const unsigned short signals = recorded.GetSignals(t);
        if (signals > 252) std::abort();
        CScrRecBlock* block = recorded.GetBlock(t, recorded.GetMaxBlockNum(t));
        if (block->Data() && recorded.GetNumPoints(t) > block->GetMaxPoints()) std::abort();
    }
    if (std::memcmp(viewsBefore.data(), views, viewBytes) != 0) std::abort();
    if (std::memcmp(spareBefore.data(), spare, CScrRecBlock::cusBlockSize) != 0) std::abort();
    recorded.Done();
    return 0;
}
