#pragma once
// The controller's end of the text protocol of the analyzer units on the unit chain. A request
// is one frame: the unit's address digit, a three-letter command, its arguments and ";". A get
// is answered by one frame, a set never.

#include <string>

class CMSC1211;
struct SCalibrationData;
struct SOperation;

enum EValve : int { eValveFill = 0, eValveExpansion = 1, eValveVent = 2, eValveBypass = 3 };
enum EValveState : int { eValveClosed = 0, eValveOpen = 1 };
enum ELEDState : int { eLEDOff = '0', eLEDOn = '1', eLEDBlink = '2' };
enum EStatus : int { eStatusIdle = 'I', eStatusActive = 'A' };

struct SConfiguration {
    int m_iChamberVolume = 0;  // cm3, the unit's nominal cell volume
    int m_iSpecialBits = '0';  // one character of option bits
};

struct SLEDs {
    ELEDState m_ePower = eLEDOff;
    ELEDState m_eBusy = eLEDOff;
};

// The four valve states as one hexadecimal digit: valve 0 + 2 x valve 1 + 4 x valve 2 +
// 8 x valve 3.
char EValvesToChar(EValveState v0, EValveState v1, EValveState v2, EValveState v3);
// Accepts '0'-'9', 'A'-'F' and 'a'-'f'; any other character leaves the states as they are and
// gives false.
bool EValvesFromChar(char c, EValveState& v0, EValveState& v1, EValveState& v2, EValveState& v3);

class CAMChain {
public:
    CAMChain(CMSC1211& msc, int devices);

    int GetNumDevices() const { return m_iDevices; }
    void SetNumDevices(int devices) { m_iDevices = devices; }
    // Set by Query when nothing at all came back.
    bool IsNoReply() const { return m_fNoReply; }
    // The model that the last answered "QRY" named, at most 4 characters.
    const std::string& GetModel() const { return m_szModel; }

    // Writes one frame; nothing is read. A command of more than 253 characters is not sent.
    void SendCommand(int unit, const char* command);
    // Sends a get and copies the reply's value text into out, at most length characters and
    // always terminated: out must hold length + 1 characters.
    bool SendGet(int unit, const char* command, char* out, unsigned length);
    // True when the unit answers with this model and the current application version.
    bool Query(int unit);

    bool GetSerialNumber(int unit, char* out, unsigned length);
    bool GetConfiguration(int unit, SConfiguration& configuration);
    bool GetStatus(int unit, EStatus& status);
    bool GetValves(int unit, EValveState& v0, EValveState& v1, EValveState& v2, EValveState& v3);
    bool GetLEDs(int unit, SLEDs& leds);
    bool GetPressure(int unit, long& raw);
    bool GetTemperature(int unit, long& raw);
    // The values are read straight into the record: pass a scratch copy where a partial record
    // must not be seen.
    bool GetCalibrationData(int unit, SCalibrationData& calibration);

    // The first 4 characters are sent without ';', '&', CR and LF; blanks stay.
    void SetSerialNumber(int unit, const char* serial);
    void SetConfiguration(int unit, SConfiguration& configuration);
    void SetValves(int unit, EValveState v0, EValveState v1, EValveState v2, EValveState v3);
    void SetLEDs(int unit, SLEDs& leds);
    void DoOperation(int unit, SOperation& operation);
    void CancelOperation(int unit);
    void AveragePressures(int unit, bool on);
    void SetVolumeCalibration(int unit, int insert, float cellVolume, long cellTime,
                              float expansionVolume, long expansionTime);
    void ZeroPressureGauge(int unit, long offset);
    void CalibratePressure(int unit, float scale);
    void CalibrateTemperature(int unit, long offset);
    void SetCalibrationData(int unit, const SCalibrationData& calibration);

    // Start the application of the unit at this position.
    void AppMode(int unit);
    // Put the unit into its boot loader, up to three attempts.
    bool FlashMode(int unit);
    // The whole download, then back to the application whatever the outcome.
    bool Program(int unit);
    void ResetChain();
    // "DWN" to every unit before this position, nearest first.
    void DWNChain(int unit);

private:
    bool GetReading(int unit, const char* command, long& raw);

    CMSC1211& m_msc;
    int m_iDevices;
    bool m_fNoReply = false;
    std::string m_szModel;
};
