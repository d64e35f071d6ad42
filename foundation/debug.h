#pragma once
// The process's handler of broken invariants.

class CDebugHandler {
public:
    virtual ~CDebugHandler() = default;
    virtual void AssertFailed(int code, const char* file, int line);
    virtual void ShowTraceString(const char* text);
    virtual void ShowTestString(const char* text);

    static CDebugHandler* Get();

protected:
    static CDebugHandler* CreateHandler();

private:
    static CDebugHandler* ms_pHandler;
};

// Every module calls this on a broken invariant, with code 10, its file and line; it ends the
// process.
[[noreturn]] void ZdxAssertFailed(int code, const char* file, int line);
