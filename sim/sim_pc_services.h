#pragma once
// The PC program's requests to the configuration, manual and operation services (channels 1
// to 3), each encoded and its reply decoded from the protocol's tables on their own, over a
// CSimPC. A request with a reply gives it decoded, or nothing after the time-out.

#include "sim/sim_pc.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CSimPCServices {
public:
    struct SUnitConfig {
        std::string m_szSerial;
        std::string m_szVersion;
        unsigned m_uiChamberVolume = 0;
        bool m_fTemperatureControl = false;
        bool m_fReversePlumbed = false;
        bool m_fHighPressure = false;
    };
    struct SConfig {
        bool m_fDone = false;
        std::vector<SUnitConfig> m_asUnits;
    };
    struct SUnitHardware {
        bool m_afValveOpen[4] = {};
        unsigned m_uiBusyLED = 0;
        float m_flPressure = 0;
        float m_flTemperature = 0;
        std::string m_szQuestion;
        bool m_fQuestionPending = false;
    };
    // The 22 words of a unit in the state report, by the names of the table.
    struct SUnitState {
        static constexpr int ciWords = 22;
        static const char* const acszNames[ciWords];
        std::uint32_t m_aulWords[ciWords] = {};
        // Words 6, 7, 12 and 13 are floats.
        static bool IsFloat(int word) { return word == 6 || word == 7 || word == 12 || word == 13; }
        float Float(int word) const;
        std::uint32_t RemoteState() const { return m_aulWords[16]; }
        std::uint32_t Counter() const { return m_aulWords[9]; }
        float Density() const { return Float(6); }
    };
    struct SInsertCalibration {
        float m_flCellVolume = 0;
        std::uint32_t m_ulCellVolumeTime = 0;
        float m_flExpansionVolume = 0;
        std::uint32_t m_ulExpansionVolumeTime = 0;
        float m_flStandardVolume = 0;
    };
    struct SCalibration {
        float m_flPressureOffset = 0;
        std::uint32_t m_ulPressureOffsetTime = 0;
        float m_flPressureScale = 0;
        std::uint32_t m_ulPressureScaleTime = 0;
        float m_flTemperatureOffset = 0;
        std::uint32_t m_ulTemperatureOffsetTime = 0;
        SInsertCalibration m_asInserts[3];
        // "name value" lines, and a change by name ("insert1.cell=10.5"); false for a bad one.
        std::vector<std::pair<std::string, std::string>> Fields() const;
        bool Set(const std::string& assignment);
    };
    struct SRunData {
        std::vector<float> m_aflP1, m_aflP2, m_aflTemperature;
        std::vector<std::uint32_t> m_aulSeconds;
        std::vector<std::uint8_t> m_aucExcluded;
    };
    struct SCurve {
        std::uint32_t m_ulCycle = 0;
        std::uint32_t m_ulSeconds = 0;
        std::uint32_t m_ulWhich = 0;
        std::vector<float> m_aflValues;
    };
    // The 188-byte start record, its fields set by name.
    class CStartRecord {
    public:
        // Insert 0, 5 g without a cup, one purge and three cycles at 17 psig, ended by
        // equilibration, the standard method, no traces.
        static CStartRecord Sound();
        // "flSampleMass=5.0": false for a name the record has not or a value that is no number.
        bool Set(const std::string& assignment);
        bool Set(const std::string& name, double value);
        const std::string& Bytes() const { return m_szBytes; }

    private:
        std::string m_szBytes = std::string(188, '\0');
    };
    enum ERunData { eEmptyChamberRun = 3, eStandardRun = 4, eAnalysisRun = 16, eRepeatRun = 17 };

    // pump, when given, runs while a reply is awaited (a test's passes of the instrument).
    explicit CSimPCServices(CSimPC& pc, int timeoutMs = 5000, std::function<void()> pump = {});

    std::optional<SConfig> Config();
    std::optional<std::vector<SUnitHardware>> Status();
    bool OpenValve(int slot, int valve) { return Send(2, 1, Word(static_cast<std::uint32_t>(valve)) + Slot(slot)); }
    bool CloseValve(int slot, int valve) { return Send(2, 2, Word(static_cast<std::uint32_t>(valve)) + Slot(slot)); }
    bool CloseAllValves(int slot) { return Send(2, 3, Slot(slot)); }
    // 0 off, 1 on, 2 blinking.
    bool SetBusyLED(int slot, int state) { return Send(2, 4, Word(static_cast<std::uint32_t>(state)) + Slot(slot)); }
    bool Answer(int slot, bool yes) { return Send(2, 5, Word(yes ? 1 : 0) + Slot(slot)); }

    std::optional<std::vector<SUnitState>> State();
    // The log records' bytes from the given number on.
    std::optional<std::string> Log(int slot, unsigned first);
    std::optional<SCalibration> Calibration(int slot);
    bool SetCalibration(int slot, const SCalibration& calibration);
    std::optional<SCalibration> CalibrateTemperature(int slot, float celsius);
    std::optional<SCalibration> CalibratePressure(int slot, float psig);
    std::optional<SCalibration> ResetPressure(int slot);
    bool ZeroPressure(int slot) { return Send(3, 7, Slot(slot)); }
    bool StartAnalysis(int slot, const CStartRecord& record) { return Send(3, 15, record.Bytes() + Slot(slot)); }
    bool ZeroVolume(int slot, const CStartRecord& record, int insert)
    {
        return Send(3, 10, record.Bytes() + Slot(slot) + Slot(insert));
    }
    bool VolumeScale(int slot, const CStartRecord& record, float reference, int insert)
    {
        return Send(3, 11, record.Bytes() + Float(reference) + Slot(slot) + Slot(insert));
    }
    bool Continue(int slot) { return Send(3, 12, Slot(slot)); }
    bool Cancel(int slot) { return Send(3, 13, Slot(slot)); }
    bool Done(int slot) { return Send(3, 14, Slot(slot)); }
    std::optional<SRunData> RunData(int slot, ERunData kind);
    // which: 1 P1, 2 P2.
    std::optional<SCurve> Curve(int slot, int which, std::uint32_t cycle);

    static std::string Word(std::uint32_t v);
    static std::string Float(float f);
    static std::string Slot(int slot) { return std::string(1, static_cast<char>(slot)); }

private:
    bool Send(unsigned channel, unsigned char id, const std::string& body);
    std::optional<std::string> Await(unsigned channel, unsigned char id);
    std::optional<std::string> Ask(unsigned channel, unsigned char id, const std::string& body, unsigned char reply);
    std::optional<SCalibration> AskCalibration(unsigned char id, const std::string& body);

    CSimPC& m_rPC;
    int m_iTimeoutMs;
    std::function<void()> m_fnPump;
    std::vector<CSimPC::SMessage> m_asBacklog;
};
