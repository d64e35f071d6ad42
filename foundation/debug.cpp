/*
 * Passes broken invariants to one shared handler, which Get makes on first use; the base class's
 * own methods do nothing.
 */
#include "foundation/debug.h"

#include "foundation/dbhndcon.h"

#include <cstdlib>

CDebugHandler* CDebugHandler::ms_pHandler = nullptr;

void CDebugHandler::AssertFailed(int, const char*, int) {}
void CDebugHandler::ShowTraceString(const char*) {}
void CDebugHandler::ShowTestString(const char*) {}

CDebugHandler* CDebugHandler::Get()
{
    if (!ms_pHandler) ms_pHandler = CreateHandler();
    return ms_pHandler;
}

CDebugHandler* CDebugHandler::CreateHandler()
{
    // Lives in static storage, so callers must not delete the pointer.
    static CDebugHandlerCon s_handler;
    return &s_handler;
}

void ZdxAssertFailed(int code, const char* file, int line)
{
    CDebugHandler::Get()->AssertFailed(code, file, line);
    // A handler that returns must not let the broken invariant run on.
    std::exit(-1);
}
