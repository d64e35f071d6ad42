#pragma once
// A scripted unit boot loader for CScriptedLine: the banner on a carriage return, "E", register
// writes and reads, page erase, "M8000", "L" and the record-by-record load ('.' per record, 'T'
// after the end-of-file record), with faults on request. Chain frames ("1RST;") and '&' that
// arrive meanwhile are ignored.

#include "support/scripted_line.h"

#include <memory>
#include <string>

struct SBootLoaderFaults {
    int m_iWrongAnswerStep = 0;  // 1 to 7: that step of the dialogue answers without its text
    int m_iFailedPage = -1;      // the page address whose erase answers without "ok"
    int m_iBadAckRecord = -1;    // the record (counted from 0) acknowledged with 'X'
    int m_iSilentRecord = -1;    // the record not acknowledged at all
    bool m_fNoFinalT = false;    // the end-of-file record acknowledged with '.'
};

class CScriptedBootLoader {
public:
    explicit CScriptedBootLoader(SBootLoaderFaults faults = {});

    CScriptedLine::FResponder Responder();
    int RecordsLoaded() const;
    bool LoadComplete() const;
    int PagesErased() const;

private:
    struct SState;
    std::shared_ptr<SState> m_pState;
};

// A valid Intel HEX text of the given number of data records of 14 bytes, then the end record.
std::string MakeHexImage(int records);
