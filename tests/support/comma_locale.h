#pragma once
// A locale with a decimal comma and dot grouping, as some process locales have, and a guard
// that makes a locale the global one for its lifetime.

#include <locale>
#include <string>

struct SCommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

inline std::locale CommaLocale() { return std::locale(std::locale::classic(), new SCommaNumbers); }

class CGlobalLocale {
public:
    explicit CGlobalLocale(const std::locale& locale) : m_previous(std::locale::global(locale)) {}
    ~CGlobalLocale() { std::locale::global(m_previous); }
    CGlobalLocale(const CGlobalLocale&) = delete;
    CGlobalLocale& operator=(const CGlobalLocale&) = delete;

private:
    std::locale m_previous;
};
