#pragma once
// Builds script step lists as the PC sends them: microsteps with their parameter bytes, each
// control op, and raw bytes for records that are not whole.
//
//   CStepList list;
//   list.StepNotify().Repeat(3).Micro(0, {1, 2}).RepeatEnd();
//   process.SetScript(list.Data(), list.Size(), false);

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class CStepList {
public:
    // A step with exactly these parameter bytes; len is their count.
    CStepList& Op(std::uint16_t op, const std::vector<unsigned char>& params = {});
    // A step whose len says one thing and whose bytes another (short or cut records).
    CStepList& OpWithLen(std::uint16_t op, std::uint16_t len, const std::vector<unsigned char>& params);
    CStepList& Micro(std::uint16_t index, const std::vector<unsigned char>& params = {}) { return Op(index, params); }
    // Microstep whose parameters are n bytes counting up from first.
    CStepList& MicroBytes(std::uint16_t index, std::size_t n, unsigned char first = 0);
    CStepList& Raw(const std::vector<unsigned char>& bytes);
    CStepList& Append(const CStepList& other);

    CStepList& StepNotify();
    CStepList& Step(std::uint16_t number);
    CStepList& NewStep(std::uint16_t number);
    CStepList& Repeat(std::uint16_t count);
    CStepList& RepeatEnd();
    CStepList& Terminate();
    CStepList& RepeatWhile(std::uint16_t count, std::uint16_t condition,
                           const std::vector<unsigned char>& params = {});
    CStepList& DoIf(std::uint16_t condition, const std::vector<unsigned char>& params = {});
    CStepList& EndIf();

    // Offsets at which each step added so far began.
    const std::vector<std::size_t>& StepStarts() const { return m_auiStarts; }
    unsigned char* Data() { return m_aucBytes.data(); }
    std::size_t Size() const { return m_aucBytes.size(); }
    const std::vector<unsigned char>& Bytes() const { return m_aucBytes; }
    std::string Text() const { return std::string(m_aucBytes.begin(), m_aucBytes.end()); }
    // The first n bytes only.
    CStepList Cut(std::size_t n) const;

    static std::vector<unsigned char> U16(std::uint16_t value);

private:
    void Put16(std::uint16_t value);
    std::vector<unsigned char> m_aucBytes;
    std::vector<std::size_t> m_auiStarts;
};
