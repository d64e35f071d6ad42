#pragma once
#include "foundation/debug.h"

// Console handler: tells the operator's terminal and ends the process.
class CDebugHandlerCon : public CDebugHandler {
public:
    void AssertFailed(int code, const char* file, int line) override;
    void ShowTraceString(const char* text) override;
    void ShowTestString(const char* text) override;
};
