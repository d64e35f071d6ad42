/*
 * Moves bytes between a controller and a row of units by simulated time. Send stamps each byte
 * with its arrival time and queues it on a link. AdvanceTo takes the earliest byte due, brings the
 * units to that moment and passes it to Deliver, which hands it to a wire or to the controller;
 * Apply then queues what the wire put out, which may fall due within the same call. The links, the
 * units and one clock that never runs backwards are the shared state.
 */
#include "sim/sim_chain.h"

#include <algorithm>
#include <limits>

CSimChain::CSimChain(const std::vector<SSimUnitConfig>& units, const SSimOptions& options,
                     const std::string& memoryDir)
    : m_sOptions(options)
{
    // Configurations beyond the sixth are ignored.
    const std::size_t count = std::min<std::size_t>(units.size(), cuiMaxUnits);
    for (std::size_t i = 0; i < count; ++i) {
        SSimUnitConfig config = units[i];
        // Noise fills in only the settings left at zero; configured values stay. The position is
        // added to the seed so that units configured with the same seed still get different ones.
        if (options.m_fNoise) {
            SSimGasConfig& gas = config.m_sGas;
            if (gas.m_dPressureNoiseCounts == 0) gas.m_dPressureNoiseCounts = 8.0;
            if (gas.m_dTemperatureNoiseCounts == 0) gas.m_dTemperatureNoiseCounts = 4.0;
            if (gas.m_dDriftCelsiusPerHour == 0) gas.m_dDriftCelsiusPerHour = 0.05;
            gas.m_uiSeed += static_cast<unsigned>(i);
        }
        const std::string file = memoryDir.empty() ? std::string() : memoryDir + "/unit_" + std::to_string(i);
        m_apUnit.push_back(std::make_unique<CSimUnit>(static_cast<int>(i), config, file));
        // The wire is built on the unit itself, which sits behind a unique_ptr and so stays in
        // place when the vector grows.
        m_apWire.push_back(std::make_unique<CSimUnitWire>(*m_apUnit.back()));
    }
    m_asDown.resize(count);
    m_asUp.resize(count);
}

void CSimChain::SetFileWriter(CSimFileWriter* writer)
{
    for (auto& unit : m_apUnit) unit->SetFileWriter(writer);
}

std::uint64_t CSimChain::ByteUs() const
{
    // Rounded to the nearest microsecond: a scale of 0.5 gives 260.5 and so 261. The lower bound
    // on the scale keeps the result at 1 or more, so a paced byte always takes some time.
    return static_cast<std::uint64_t>(static_cast<double>(cuiByteUs) * std::max(m_sOptions.m_dTimeScale, 1e-3) + 0.5);
}

void CSimChain::Send(SLink& link, const std::string& bytes, std::uint64_t timeUs, bool paced)
{
    for (char c : bytes) {
        // A byte starts no earlier than the line is free. At scale 1, two paced bytes sent at time
        // 0 on an idle line arrive at 521 and 1042. Unpaced bytes take no line time but still
        // queue behind earlier ones, so arrival times on a link never decrease and its front byte
        // is the earliest; NextEventUs and AdvanceTo rely on that.
        std::uint64_t at = std::max(timeUs, link.m_ulFreeUs);
        // The line's time is real whatever the scale: a byte takes its 10 bits at 19200 baud.
        if (paced && m_sOptions.m_fPacing) at += ByteUs();
        link.m_ulFreeUs = at;
        link.m_aBytes.emplace_back(at, c);
    }
}

void CSimChain::FromController(const char* data, std::size_t size, std::uint64_t timeUs)
{
    if (m_asDown.empty()) return;
    Send(m_asDown[0], std::string(data, size), timeUs, true);
}

std::uint64_t CSimChain::NextEventUs() const
{
    std::uint64_t next = std::numeric_limits<std::uint64_t>::max();
    for (const SLink& link : m_asDown) {
        if (!link.m_aBytes.empty()) next = std::min(next, link.m_aBytes.front().first);
    }
    for (const SLink& link : m_asUp) {
        if (!link.m_aBytes.empty()) next = std::min(next, link.m_aBytes.front().first);
    }
    return next;
}

void CSimChain::AdvanceTo(std::uint64_t timeUs, std::string& toController)
{
    // Searched afresh after each byte, since a delivery can queue new bytes that are also due by
    // timeUs.
    for (;;) {
        // The earliest byte due; ties go down the chain first, then up, by position.
        SLink* earliest = nullptr;
        int index = 0;
        bool up = false;
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<SLink>& links = pass == 0 ? m_asDown : m_asUp;
            for (std::size_t i = 0; i < links.size(); ++i) {
                if (links[i].m_aBytes.empty()) continue;
                const std::uint64_t at = links[i].m_aBytes.front().first;
                if (at > timeUs || (earliest && at >= earliest->m_aBytes.front().first)) continue;
                earliest = &links[i];
                index = static_cast<int>(i);
                up = pass == 1;
            }
        }
        if (!earliest) break;
        // Time and character are copied before the pop, as the front element is gone after it.
        const auto [at, c] = earliest->m_aBytes.front();
        earliest->m_aBytes.pop_front();
        // A byte stamped earlier than the clock is delivered at the present time instead of
        // turning the clock back.
        if (at > m_ulTimeUs) m_ulTimeUs = at;
        for (auto& unit : m_apUnit) unit->AdvanceTo(m_ulTimeUs);
        Deliver(index, up, c, m_ulTimeUs, toController);
    }
    // The clock reaches the requested time even when no byte was due; an earlier time leaves it
    // where it is.
    if (timeUs > m_ulTimeUs) m_ulTimeUs = timeUs;
    for (auto& unit : m_apUnit) unit->AdvanceTo(m_ulTimeUs);
}

// A link's number names the unit on its far side from the controller. Bytes going down link 2
// reach unit 2, while bytes going up link 2 come from unit 2 and reach unit 1; going up link 0
// they reach the controller.
void CSimChain::Deliver(int link, bool up, char c, std::uint64_t timeUs, std::string& toController)
{
    SSimWireOutput out;
    if (!up) {
        m_apWire[link]->FromUpstream(c, out);
        Apply(link, out, timeUs);
    } else if (link == 0) {
        toController += c;
    } else {
        m_apWire[link - 1]->FromDownstream(c, out);
        Apply(link - 1, out, timeUs);
    }
}

void CSimChain::Apply(int position, const SSimWireOutput& out, std::uint64_t timeUs)
{
    // The delay is in milliseconds, so 5 adds 5000 µs. The reply is queued first, and later bytes
    // on this link wait behind it, so a delayed reply holds them back too.
    const std::uint64_t replyAt = timeUs + static_cast<std::uint64_t>(Unit(position).Faults().m_uiReplyDelayMs) * 1000u;
    Send(m_asUp[position], out.m_szReply, replyAt, true);
    Send(m_asUp[position], out.m_szUp, timeUs, true);
    Send(m_asUp[position], out.m_szThroughUp, timeUs, false);
    const int behind = position + 1;
    if (behind >= UnitCount()) return;  // nothing hangs behind the last unit
    Send(m_asDown[behind], out.m_szDown, timeUs, true);
    Send(m_asDown[behind], out.m_szThroughDown, timeUs, false);
    // The reset takes effect at once, while the bytes queued just above are still travelling and
    // reach the unit after it.
    if (out.m_eNext == SSimWireOutput::ENext::eBootLoader) m_apWire[behind]->ResetUnit(ESimMode::eBootLoader);
    if (out.m_eNext == SSimWireOutput::ENext::eApplication) m_apWire[behind]->ResetUnit(ESimMode::eApplication);
}

// "3" is counted even with no units and is not acknowledged. For "1" and "2" the acknowledge is
// the character itself; the fault that withholds it does not stop the reset.
char CSimChain::Interconnect(char c)
{
    if (c == '3') {
        ++m_uiBuzzCount;
        return 0;
    }
    if (m_apWire.empty() || (c != '1' && c != '2')) return 0;
    m_apWire[0]->ResetUnit(c == '1' ? ESimMode::eBootLoader : ESimMode::eApplication);
    return Unit(0).Faults().m_fNoInterconnectAck ? 0 : c;
}

void CSimChain::PowerCycle()
{
    for (std::vector<SLink>* links : {&m_asDown, &m_asUp}) {
        for (SLink& link : *links) {
            link.m_aBytes.clear();
            // The clock is not set back, so a zero here means the line is free at once.
            link.m_ulFreeUs = 0;
        }
    }
    for (auto& wire : m_apWire) wire->ResetUnit(ESimMode::eApplication);
}
