#pragma once
// A two-line operator message and an error message with its beep request.

#include "foundation/named_values.h"

#include <string>

class CMessage {
public:
    CMessage() = default;
    // Texts in the current language.
    explicit CMessage(NNamedValues::EValue id);
    CMessage(NNamedValues::EValue first, NNamedValues::EValue second);
    CMessage(const std::string& first, const std::string& second);
    CMessage(const CMessage&) = default;
    CMessage& operator=(const CMessage&) = default;
    virtual ~CMessage() = default;

    // Line 1 is the text before the first newline, line 2 what follows it up to the last
    // newline, or to the end when there is no further one.
    void SplitMessage(const std::string& text);

    virtual bool Beep() const;

    const std::string& GetLine1() const { return m_szLine1; }
    const std::string& GetLine2() const { return m_szLine2; }

private:
    std::string m_szLine1;
    std::string m_szLine2;
};

// The category text joined directly with the message text, then the detail after a newline:
// a two-line message text pushes the detail off the display.
class CError : public CMessage {
public:
    CError(NNamedValues::EValue category, NNamedValues::EValue message, const std::string& detail,
           bool beep);

    bool Beep() const override;

private:
    bool m_fBeep;
};
