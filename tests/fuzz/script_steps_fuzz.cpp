// Any bytes as a PC's step list, run on a script process: byte 0 picks the vocabulary (none, or
// four microsteps, two repeat conditions, a do-if condition and the repeat-end callback, all
// reading every parameter byte they get), byte 1 the call into the vocabulary or the observers
// at which the script is cancelled; the rest is the script, in a heap block of its exact size so
// that a read past it is seen. The run ends done or cancelled with one start and one done per
// observer, and done returns to idle.
#include "foundation/eventgroup.h"
#include "foundation/semaphore.h"
#include "remote/scrctrl.h"
#include "remote/scrprcs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

CScrProcess* g_process = nullptr;
unsigned g_calls = 0;
unsigned g_cancelAt = 0;
volatile unsigned g_sink = 0;

void Check(bool ok, const char* what)
{
    if (ok) return;
    std::fprintf(stderr, "script_steps: %s\n", what);
    std::abort();
}

// Every call into the harness counts; the chosen one cancels.
void Called()
{
    if (++g_calls == g_cancelAt) g_process->CancelScript();
}

unsigned ReadAll(const unsigned char* p, unsigned short len)
{
    unsigned sum = 0;
    for (unsigned short i = 0; i < len; ++i) sum += p[i];
    g_sink = g_sink + sum;
    return sum;
}

void Step0(const unsigned char* p, unsigned short len, CScrControl*)
{
    ReadAll(p, len);
    Called();
}
void Step1(const unsigned char* p, unsigned short len, CScrControl* c)
{
    c->Wait(CTimeInterval(ReadAll(p, len) % 50));
    Called();
}
void Step2(const unsigned char* p, unsigned short len, CScrControl* c)
{
    c->WaitExternal(1, static_cast<unsigned short>(ReadAll(p, len)), CTimeInterval(10));
    Called();
}
void Step3(const unsigned char* p, unsigned short len, CScrControl* c)
{
    if (ReadAll(p, len) & 1) c->OnSkip();
    else c->OnCancel();
    Called();
}
const CScrProcess::TMicrostep g_steps[] = {Step0, Step1, Step2, Step3};
bool Odd(const unsigned char* p, unsigned short len, CScrControl*)
{
    Called();
    return (ReadAll(p, len) & 1) != 0;
}
bool Never(const unsigned char* p, unsigned short len, CScrControl*)
{
    ReadAll(p, len);
    Called();
    return false;
}
const CScrProcess::TCondition g_repeat[] = {Odd, Never};
const CScrProcess::TCondition g_doIf[] = {Odd};
void RepeatEnd(unsigned short condition, unsigned short count, CScrControl*)
{
    g_sink = g_sink + condition + count;
    Called();
}

class CCountingMon : public CScrProcessMon {
public:
    void OnStart(CScrProcess*) override { ++m_iStarts; }
    void OnDone(CScrProcess*) override { ++m_iDones; }
    void OnTerminate(CScrProcess*) override { Called(); }
    void OnStep(unsigned short, CScrProcess*) override { Called(); }
    int m_iStarts = 0;
    int m_iDones = 0;
};

class CNoInput : public CEventGroupArmImp {
public:
    bool WaitHandleEvents(unsigned long) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSemaphore lock;
    static CEventGroup events(lock);
    static CNoInput waiter;
    events.SetWaiter(&waiter);
    if (size < 2) return 0;

    if (data[0] & 1) {
        CScrProcess::SetMicrosteps(g_steps, 4);
        CScrProcess::SetRepeatCondition(g_repeat, 2);
        CScrProcess::SetRepeatEndCallback(RepeatEnd);
        CScrProcess::SetDoIfCondition(g_doIf, 1);
    } else {
        CScrProcess::SetMicrosteps(nullptr, 0);
        CScrProcess::SetRepeatCondition(nullptr, 0);
        CScrProcess::SetRepeatEndCallback(nullptr);
        CScrProcess::SetDoIfCondition(nullptr, 0);
    }
    g_calls = 0;
    g_cancelAt = data[1];

    const std::size_t length = size - 2;
    const std::unique_ptr<unsigned char[]> script(new unsigned char[length == 0 ? 1 : length]);
    if (length != 0) std::memcpy(script.get(), data + 2, length);

    CScrProcess process(1);
    g_process = &process;
    CScrControl control(&process, events);
    process.SetControl(&control);
    CCountingMon observers[3];
    for (CCountingMon& o : observers) process.Add(&o);
    process.SetStepBudget(100000);

    Check(process.SetScript(length == 0 ? nullptr : script.get(), length, false), "script refused");
    process.StartScript();
    const CScrProcess::EState state = process.GetState();
    Check(state == CScrProcess::eDone || state == CScrProcess::eCancelled, "ended in another state");
    for (const CCountingMon& o : observers)
        Check(o.m_iStarts == 1 && o.m_iDones == 1, "start or done not told once");
    process.DoneScript();
    Check(process.GetState() == CScrProcess::eIdle && !process.IsLoaded(), "done did not reset");
    g_process = nullptr;
    return 0;
}
