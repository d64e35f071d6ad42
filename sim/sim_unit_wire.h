#pragma once
// The wire side of one simulated unit: its two serial ports (towards the controller and towards
// the unit behind it). In application mode it takes frames ("<digit><command><arguments>;"),
// answers the gets addressed to it, applies the sets and relays every other frame; in
// pass-through mode it passes bytes through both ways; in boot-loader mode its boot loader
// answers. Unknown or malformed frames are ignored.

#include "sim/sim_boot_loader.h"
#include "sim/sim_types.h"

#include <string>

class CSimUnit;

// What one received byte made the unit send.
struct SSimWireOutput {
    enum class ENext { eNone, eBootLoader, eApplication };

    std::string m_szReply;        // its own answer, towards the controller
    std::string m_szUp;           // relayed towards the controller, stored and forwarded per frame
    std::string m_szDown;         // relayed to the unit behind, stored and forwarded per frame
    std::string m_szThroughUp;    // passed through towards the controller at once
    std::string m_szThroughDown;  // passed through to the unit behind at once
    ENext m_eNext = ENext::eNone; // "RST" or "EXE": reset the unit behind into this mode
};

class CSimUnitWire {
public:
    static constexpr std::size_t cuiMaxFrame = 256;

    explicit CSimUnitWire(CSimUnit& unit);

    // Resets the unit into a mode and forgets any partial frame.
    void ResetUnit(ESimMode mode);
    void FromUpstream(char c, SSimWireOutput& out);
    void FromDownstream(char c, SSimWireOutput& out);

private:
    // Collects a frame; true when c completed one (then in frame, without its ';').
    static bool Collect(char c, std::string& buffer, bool& inFrame, std::string& frame);
    void HandleFrame(const std::string& frame, SSimWireOutput& out);
    bool Get(const std::string& command, std::string& value) const;
    bool Set(const std::string& command, const std::string& arguments, SSimWireOutput& out);
    std::string Reply(const std::string& command, const std::string& value) const;

    CSimUnit& m_rUnit;
    CSimBootLoader m_cBootLoader;
    std::string m_szFromUp;
    bool m_fInFrameUp = false;
    std::string m_szFromDown;
    bool m_fInFrameDown = false;
};
