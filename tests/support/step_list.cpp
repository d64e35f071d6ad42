/*
 * Builds the byte form of a step list for tests. A step is a two-byte operation, a two-byte
 * parameter length and the parameters, numbers low byte first; the named builders all reach
 * OpWithLen through Op, and each returns the list so that calls chain. Beside the bytes runs a
 * list of offsets where steps start, which Raw, Append and Cut keep in line with them.
 */
#include "support/step_list.h"

#include "remote/scrprcs.h"

#include <algorithm>

std::vector<unsigned char> CStepList::U16(std::uint16_t value)
{
    // 0x1234 becomes 0x34, 0x12.
    return {static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>(value >> 8)};
}

void CStepList::Put16(std::uint16_t value)
{
    m_aucBytes.push_back(static_cast<unsigned char>(value & 0xFF));
    m_aucBytes.push_back(static_cast<unsigned char>(value >> 8));
}

CStepList& CStepList::OpWithLen(std::uint16_t op, std::uint16_t len, const std::vector<unsigned char>& params)
{
    // Noted before the header goes in, so it is the offset of the operation's first byte. The
    // length is written as given and not compared with the parameters, so the two may differ.
    m_auiStarts.push_back(m_aucBytes.size());
    Put16(op);
    Put16(len);
    m_aucBytes.insert(m_aucBytes.end(), params.begin(), params.end());
    return *this;
}

CStepList& CStepList::Op(std::uint16_t op, const std::vector<unsigned char>& params)
{
    // The length field has 16 bits, so it matches only up to 65535 parameter bytes.
    return OpWithLen(op, static_cast<std::uint16_t>(params.size()), params);
}

CStepList& CStepList::MicroBytes(std::uint16_t index, std::size_t n, unsigned char first)
{
    std::vector<unsigned char> params(n);
    // Counts up from first and wraps at a byte: n 3 from 254 gives 254, 255, 0.
    for (std::size_t i = 0; i < n; ++i) params[i] = static_cast<unsigned char>(first + i);
    return Op(index, params);
}

CStepList& CStepList::Raw(const std::vector<unsigned char>& bytes)
{
    // The block gets a single start and no header, whatever it contains.
    m_auiStarts.push_back(m_aucBytes.size());
    m_aucBytes.insert(m_aucBytes.end(), bytes.begin(), bytes.end());
    return *this;
}

CStepList& CStepList::Append(const CStepList& other)
{
    // Must come before the bytes are added, while the size is still the old length: onto 8 bytes,
    // starts 0 and 6 become 8 and 14.
    for (std::size_t start : other.m_auiStarts) m_auiStarts.push_back(m_aucBytes.size() + start);
    m_aucBytes.insert(m_aucBytes.end(), other.m_aucBytes.begin(), other.m_aucBytes.end());
    return *this;
}

// A step without parameters takes 4 bytes, one with a single number 6.
CStepList& CStepList::StepNotify() { return Op(CScrProcess::opStepNotify); }
CStepList& CStepList::Step(std::uint16_t number) { return Op(CScrProcess::opStep, U16(number)); }
CStepList& CStepList::NewStep(std::uint16_t number) { return Op(CScrProcess::opNewStep, U16(number)); }
CStepList& CStepList::Repeat(std::uint16_t count) { return Op(CScrProcess::opRepeat, U16(count)); }
CStepList& CStepList::RepeatEnd() { return Op(CScrProcess::opRepeatEnd); }
CStepList& CStepList::Terminate() { return Op(CScrProcess::opTerminate); }
CStepList& CStepList::EndIf() { return Op(CScrProcess::opEndIf); }

CStepList& CStepList::RepeatWhile(std::uint16_t count, std::uint16_t condition,
                                  const std::vector<unsigned char>& params)
{
    // Order of the parameters: count, condition, then the condition's own. The length covers them
    // all, so 2 condition bytes give 6.
    std::vector<unsigned char> bytes = U16(count);
    const std::vector<unsigned char> index = U16(condition);
    bytes.insert(bytes.end(), index.begin(), index.end());
    bytes.insert(bytes.end(), params.begin(), params.end());
    return Op(CScrProcess::opRepeatWhile, bytes);
}

CStepList& CStepList::DoIf(std::uint16_t condition, const std::vector<unsigned char>& params)
{
    std::vector<unsigned char> bytes = U16(condition);
    bytes.insert(bytes.end(), params.begin(), params.end());
    return Op(CScrProcess::opDoIf, bytes);
}

CStepList CStepList::Cut(std::size_t n) const
{
    CStepList cut;
    // A cut beyond the end gives the whole list.
    n = std::min(n, m_aucBytes.size());
    cut.m_aucBytes.assign(m_aucBytes.begin(), m_aucBytes.begin() + static_cast<std::ptrdiff_t>(n));
    // A step cut part-way keeps its start, one beginning right at the cut doesn't: starts 0, 6 and
    // 10 cut at 8 leave 0 and 6, the second with 2 bytes.
    for (std::size_t start : m_auiStarts)
        if (start < n) cut.m_auiStarts.push_back(start);
    return cut;
}
