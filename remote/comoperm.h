#pragma once
// The operation service of the remote link (channel 3): the units' state, starts of analyses
// and calibration runs, prompts answered, cancels, pressure and temperature calibration, a
// unit's calibration read and written, run data, equilibration curves and the unit's log. It
// never drives a unit: every action is a key or a front-end command in the unit's screen pipe,
// every report is read from shared memory.

#include "remote/comfixenum.h"
#include "remote/comopertypes.h"
#include "remote/comtrns.h"
#include "remote/comui.h"

#include <array>

class CPhysicalKeyPad;
class CScrLogMonitor;
struct SCalibrationData;
struct STaskUIData;

class CComOperBase : public CCommTransport {
public:
    static constexpr int ciChannel = 3;
    explicit CComOperBase(CCommDataLink* link) : CCommTransport(link, ciChannel) {}
};

// The protocol: requests decoded from their bodies (unaligned, the slot a signed byte at the
// end), replies built by the operations below.
class CComOperBaseBE : public TComService<CComOperBase> {
public:
    enum ERequest : unsigned char {
        eReqOperState = 0,
        eReqLogData = 1,
        eReqCalibration = 2,
        eReqZeroVolumeReportData = 3,
        eReqScaleVolumeReportData = 4,
        eSendCalibration = 5,
        eCalibrateTemperatureOffset = 6,
        eZeroPressureGauge = 7,
        eCalibratePressureScale = 8,
        eResetPressureCalibration = 9,
        eCalibrateVolumeOffset = 10,
        eCalibrateVolumeScale = 11,
        eContinue = 12,
        eCancel = 13,
        eDoneToIdle = 14,
        eStartAnalysis = 15,
        eReqAnalysisData = 16,
        eReqRepeatData = 17,
        eReqP1EquilData = 18,
        eReqP2EquilData = 19,
        eRequests = 20,
    };
    enum EReply : unsigned char {
        eRplOperState = 100,
        eRplLogData = 101,
        eRplCalibration = 102,
        eRplZeroVolumeReportData = 103,
        eRplScaleVolumeReportData = 104,
        eRplAnalysisData = 105,
        eRplRepeatData = 106,
        eRplEquilData = 107,
    };

    explicit CComOperBaseBE(CCommDataLink* link) : TComService<CComOperBase>(link) {}

    char* GetMemory(unsigned char id, unsigned long size) override;
    void MessageRecieved(unsigned char id, char* body, unsigned long size) override;

    virtual void ReqOperState() = 0;
    virtual void ReqLogData(const unsigned short& first, const unsigned char& slot) = 0;
    virtual void ReqCalibration(const signed char& slot) = 0;
    virtual void ReqZeroVolumeReportData(const signed char& slot, const signed char& unused) = 0;
    virtual void ReqScaleVolumeReportData(const signed char& slot, const signed char& unused) = 0;
    virtual void SendCalibration(const CComOperTypes::SCalibration& calibration, const signed char& slot) = 0;
    virtual void CalibrateTemperatureOffset(const float& temperature, const signed char& slot) = 0;
    virtual void ZeroPressureGauge(const signed char& slot) = 0;
    virtual void CalibratePressureScale(const float& pressure, const signed char& slot) = 0;
    virtual void ResetPressureCalibration(const signed char& slot) = 0;
    virtual void CalibrateVolumeOffset(const CComOperTypes::SStartAnalysis& start, const signed char& slot,
                                       const signed char& insert) = 0;
    virtual void CalibrateVolumeScale(const CComOperTypes::SStartAnalysis& start, const float& volume,
                                      const signed char& slot, const signed char& insert) = 0;
    virtual void Continue(const signed char& slot) = 0;
    virtual void Cancel(const signed char& slot) = 0;
    virtual void DoneToIdle(const signed char& slot) = 0;
    virtual void StartAnalysis(const CComOperTypes::SStartAnalysis& start, const signed char& slot) = 0;
    virtual void ReqAnalysisData(const signed char& slot) = 0;
    virtual void ReqRepeatData(const signed char& slot) = 0;
    virtual void ReqP1EquilData(const unsigned long& cycle, const signed char& slot) = 0;
    virtual void ReqP2EquilData(const unsigned long& cycle, const signed char& slot) = 0;

    // The most a request's body holds, and the least it must hold to be taken; 0 for one the
    // service does not know.
    static unsigned long BodySize(unsigned char id);
    static unsigned long FieldsSize(unsigned char id);

private:
    void Decode(unsigned char id, const char* body);
};

class CComOperBE : public CComOperBaseBE {
public:
    static constexpr unsigned ciSlots = SAMLink::ciSlots;

    CComOperBE(CCommDataLink* link, CPhysicalKeyPad* keypad, const STaskUIData* slots);
    CComOperBE(const CComOperBE&) = delete;
    CComOperBE& operator=(const CComOperBE&) = delete;

    // Binds the slot's log reading; a slot past the sixth is ignored.
    void SetLogMonitor(unsigned char slot, CScrLogMonitor* monitor);
    CScrLogMonitor* GetLogMonitor(unsigned char slot) const;

    void ReqOperState() override;
    void ReqLogData(const unsigned short& first, const unsigned char& slot) override;
    void ReqCalibration(const signed char& slot) override;
    void ReqZeroVolumeReportData(const signed char& slot, const signed char& unused) override;
    void ReqScaleVolumeReportData(const signed char& slot, const signed char& unused) override;
    void SendCalibration(const CComOperTypes::SCalibration& calibration, const signed char& slot) override;
    void CalibrateTemperatureOffset(const float& temperature, const signed char& slot) override;
    void ZeroPressureGauge(const signed char& slot) override;
    void CalibratePressureScale(const float& pressure, const signed char& slot) override;
    void ResetPressureCalibration(const signed char& slot) override;
    void CalibrateVolumeOffset(const CComOperTypes::SStartAnalysis& start, const signed char& slot,
                               const signed char& insert) override;
    void CalibrateVolumeScale(const CComOperTypes::SStartAnalysis& start, const float& volume,
                              const signed char& slot, const signed char& insert) override;
    void Continue(const signed char& slot) override;
    void Cancel(const signed char& slot) override;
    void DoneToIdle(const signed char& slot) override;
    void StartAnalysis(const CComOperTypes::SStartAnalysis& start, const signed char& slot) override;
    void ReqAnalysisData(const signed char& slot) override;
    void ReqRepeatData(const signed char& slot) override;
    void ReqP1EquilData(const unsigned long& cycle, const signed char& slot) override;
    void ReqP2EquilData(const unsigned long& cycle, const signed char& slot) override;

    const SAMLink& Units() const { return m_cUnits; }
    // The slot's remote state (0 started, 1 cancelled, 2 done).
    int RemoteState(unsigned slot) const { return slot < ciSlots ? m_aiRemoteStates[slot] : -1; }

private:
    enum ERemote { eStarted = 0, eCancelled = 1, eDone = 2 };

    // A start is taken only for a present unit with nothing running; the operation is marked
    // in the live record once its command is in the pipe.
    bool MayStart(unsigned slot) const;
    void Started(unsigned slot, int operation, bool analysis);
    void SendCalibrationOf(unsigned slot);
    void SendRunData(unsigned char reply, const SSharedAnalysisInfo* record, bool repeat);
    void SendCurve(unsigned long cycle, unsigned slot, int which);
    // Writes the command and waits up to 2 s for the time stamp to change; then the reply.
    template <class F>
    void CalibrateAndAnswer(unsigned slot, std::int32_t SCalibrationData::*stamp, F write);

    CPhysicalKeyPad* m_pKeyPad;
    SAMLink m_cUnits;
    std::array<CScrLogMonitor*, ciSlots> m_apLogMonitors{};
    std::array<int, ciSlots> m_aiRemoteStates;
};
