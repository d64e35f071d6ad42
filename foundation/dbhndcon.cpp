/*
 * Writes the operator's message to stdout and ends the process on a failed assertion; trace and
 * test text goes to stderr.
 */
#include "foundation/dbhndcon.h"

#include <cstdio>
#include <cstdlib>

void CDebugHandlerCon::AssertFailed(int, const char*, int)
{
    std::fputs("Internal Error: Program exiting.\n", stdout);
    std::fflush(stdout);
    std::exit(-1);
}

void CDebugHandlerCon::ShowTraceString(const char* text)
{
    std::fputs(text, stderr);
}

void CDebugHandlerCon::ShowTestString(const char* text)
{
    std::fputs(text, stderr);
}
