#pragma once
// The simulated chain: units wired in order, position 0 next to the controller, each link a
// serial line both ways. Time is simulated: bytes travel with their real line time (at the time
// scale) when pacing is on, and nothing happens between calls of AdvanceTo, so equal inputs at
// equal times give equal outputs. Not thread-safe; CSimulator serialises access.

#include "sim/sim_types.h"
#include "sim/sim_unit.h"
#include "sim/sim_unit_wire.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CSimChain {
public:
    static constexpr unsigned cuiMaxUnits = 6;
    static constexpr std::uint64_t cuiByteUs = 521;  // 10 bits at 19200 baud
    // A byte's line time in simulated time: the real line time at the chain's time scale.
    std::uint64_t ByteUs() const;

    // memoryDir: the real directory of the units' memory files ("unit_<position>"); empty keeps
    // the memory in the process only.
    CSimChain(const std::vector<SSimUnitConfig>& units, const SSimOptions& options, const std::string& memoryDir);

    int UnitCount() const { return static_cast<int>(m_apUnit.size()); }
    // Every unit's memory file through the writer from now on (CSimUnit::SetFileWriter).
    void SetFileWriter(CSimFileWriter* writer);
    CSimUnit& Unit(int position) { return *m_apUnit.at(position); }
    const CSimUnit& Unit(int position) const { return *m_apUnit.at(position); }

    // Bytes the controller wrote at the given time.
    void FromController(const char* data, std::size_t size, std::uint64_t timeUs);
    // Runs everything due up to the time; bytes that reached the controller by then are appended.
    void AdvanceTo(std::uint64_t timeUs, std::string& toController);
    // When the next byte arrives somewhere; UINT64_MAX when none travels.
    std::uint64_t NextEventUs() const;
    std::uint64_t TimeUs() const { return m_ulTimeUs; }

    // One character on the interconnect line of the first unit: "1" boot loader, "2" application,
    // "3" buzzer, taking effect at the chain's present time. Returns the acknowledge to send
    // back, or 0 for none.
    char Interconnect(char c);
    unsigned BuzzCount() const { return m_uiBuzzCount; }

    // The units' power cut and restored: what travels on the chain is lost, every unit starts
    // its application afresh with its memory, and the gas stays where it is.
    void PowerCycle();

private:
    struct SLink {
        std::deque<std::pair<std::uint64_t, char>> m_aBytes;
        std::uint64_t m_ulFreeUs = 0;  // the line is busy until then
    };

    void Send(SLink& link, const std::string& bytes, std::uint64_t timeUs, bool paced);
    void Deliver(int link, bool up, char c, std::uint64_t timeUs, std::string& toController);
    void Apply(int position, const SSimWireOutput& out, std::uint64_t timeUs);

    SSimOptions m_sOptions;
    std::vector<std::unique_ptr<CSimUnit>> m_apUnit;
    std::vector<std::unique_ptr<CSimUnitWire>> m_apWire;
    // m_asDown[i] carries bytes to unit i from the controller's side; m_asUp[i] from unit i
    // towards the controller.
    std::vector<SLink> m_asDown;
    std::vector<SLink> m_asUp;
    std::uint64_t m_ulTimeUs = 0;
    unsigned m_uiBuzzCount = 0;
};
