#pragma once
// The serial boot loader of a simulated unit: the banner after a carriage return, register writes
// and reads, page erase and the record-by-record load of Intel HEX text, each record checked.
// It answers only commands it knows; anything else is dropped without an answer.

#include <string>

class CSimUnit;

class CSimBootLoader {
public:
    explicit CSimBootLoader(CSimUnit& unit) : m_rUnit(unit) {}

    // After a reset into the boot loader: waiting for the carriage return.
    void Reset();
    // One byte from the controller; the answer, if any, is appended to reply.
    void Receive(char c, std::string& reply);

    static constexpr const char* cszBanner = "\r\nBoot loader Ver 1.0\r\n>";

private:
    enum class EState { eAwaitCarriageReturn, eCommand, eLoad };

    void Command(std::string& reply);
    void Record(std::string& reply);
    bool CheckRecord(bool& endRecord);

    CSimUnit& m_rUnit;
    EState m_eState = EState::eAwaitCarriageReturn;
    std::string m_szBuffer;
    bool m_fSkipLine = false;
    unsigned m_uiRecords = 0;      // records taken since "L"
    unsigned m_uiDataRecords = 0;
};
