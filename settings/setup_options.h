#pragma once
// The settings of one unit-slot process: the unit's own analysis parameters, report options and
// calibration data, and, through pointers into the common shared block, the settings every unit
// shares (e-mail address, external serial line, language and unit choices). The setup menus
// edit them, the setup files keep them, and the rest of the system reads the fields directly.

#include "foundation/date_and_time.h"
#include "foundation/formatted_value.h"
#include "foundation/named_values.h"
#include "foundation/numvect.h"
#include "foundation/units.h"
#include "frame/common_settings.h"
#include "frame/io_serial.h"
#include "frame/option_group.h"

#include <optional>
#include <string>

class CNetworkInterface;

// The key of the first line of both setup files.
inline constexpr const char* cszSetupVersion = "Setup Options Version";

// The cell size that decides the class-wide limits of the volume and mass quantities.
enum ECellType : int {
    eSmallCell = 0,
    eLargeCell = 1,
};

// What the common settings ask of the external port; a setting outside its choices asks
// nothing, and the port keeps what it has.
struct SPortSettings {
    std::optional<unsigned> m_uiSpeed;  // a termios speed code
    std::optional<int> m_iDataBits;
    std::optional<int> m_iStopBits;
    std::optional<CIOSerial::EParity> m_eParity;
    std::optional<bool> m_fXonXoff;

    static SPortSettings From(const SCommonSettings& common);
};

struct SAnalysisParametersSetup : public CEditor {
    SAnalysisParametersSetup();
    SAnalysisParametersSetup(const SAnalysisParametersSetup&) = default;
    SAnalysisParametersSetup& operator=(const SAnalysisParametersSetup&) = default;

    NNamedValues::EValue GetFirstOption() const override;
    NNamedValues::EValue GetLastOption() const override;
    TFormattedValue<NNamedValues::EValue>&
    IncrementOption(TFormattedValue<NNamedValues::EValue>& option) override;
    EKeyCode EditOption(TFormattedValue<NNamedValues::EValue> const& option,
                        CControllerConsole* console) override;
    std::string Title() const override;
    virtual ~SAnalysisParametersSetup();

    TFormattedValue<NNamedValues::EValue> m_tOption;
    TFormattedValue<NNamedValues::EValue> m_tAnalysisMethod;  // 1600: 4200 "Standard" .. 4205 "E"
    DResinDensity m_dResinDensity;  // 1601
    TFormattedValue<NNamedValues::EValue> m_tComputeVolume;  // 1602: 4300, 4301
    TFormattedValue<NNamedValues::EValue> m_tShapeType;  // 1603: 4400 .. 4403
    TFormattedValue<NNamedValues::EValue> m_tMeasureCellBy;  // 1604: 4500, 4501
    IPurgeCount m_iPurgeCount;  // 1605
    DPressure m_dPurgeFillPressure;  // 1606
    ICycleCount m_iCycleCount;  // 1607
    DPressure m_dCycleFillPressure;  // 1608
    TFormattedValue<NNamedValues::EValue> m_tP1P2EndBy;  // 1609: 400, 401
    DEquilibrationRate m_dEquilibrationRate;  // 1610
    IIntervalSeconds m_iIntervalTime;  // 1611
    TFormattedValue<NNamedValues::EValue> m_tUseRunPrecision;  // 1612: 0, 1
    DRunPrecisionTolerance m_dRunPrecisionTolerance;  // 1613
    // Whether the foam options are offered; the setup menu sets it as it opens.
    bool m_fIsBrintok;
};

struct SReportOptionsSetup : public CEditor {
    SReportOptionsSetup();

    NNamedValues::EValue GetFirstOption() const override;
    NNamedValues::EValue GetLastOption() const override;
    EKeyCode EditOption(TFormattedValue<NNamedValues::EValue> const& option,
                        CControllerConsole* console) override;
    std::string Title() const override;

    TFormattedValue<NNamedValues::EValue> m_tOption;
    TFormattedValue<NNamedValues::EValue> m_tDisplayMode;  // 1700: 102, 103, 104
    TFormattedValue<NNamedValues::EValue> m_tRequestSampleID;  // 1701
    TFormattedValue<NNamedValues::EValue> m_tRequestDescription;  // 1702
    TFormattedValue<NNamedValues::EValue> m_tPrintReport;  // 1703
    TFormattedValue<NNamedValues::EValue> m_tTransmitReport;  // 1704
    TFormattedValue<NNamedValues::EValue> m_tEMailReport;  // 1705
    // 1706 chooses the printer driver itself; this choice only holds 0 and is not kept.
    TFormattedValue<NNamedValues::EValue> m_tPrinter;
    TFormattedValue<NNamedValues::EValue> m_tTransmissionFormat;  // 1707: 500, 501
    TFormattedValue<NNamedValues::EValue> m_tRequestInsert;  // 1708
    TFormattedValue<NNamedValues::EValue> m_tRequestCupMass;  // 1709
};

struct SCalibrationDataSetup : public CEditor {
    SCalibrationDataSetup();
    SCalibrationDataSetup(const SCalibrationDataSetup&) = default;
    SCalibrationDataSetup& operator=(const SCalibrationDataSetup&) = default;

    NNamedValues::EValue GetFirstOption() const override;
    NNamedValues::EValue GetLastOption() const override;
    EKeyCode EditOption(TFormattedValue<NNamedValues::EValue> const& option,
                        CControllerConsole* console) override;
    std::string Title() const override;
    virtual ~SCalibrationDataSetup();

    int GetNominalCellVolume() const { return m_iNominalCellVolume; }
    // Also sets the class-wide limits of the cell size.
    void SetNominalCellVolume(int volume);
    bool HasLargeCell() const;
    // Reversed unless the nominal cell volume is from 10 to 350 cm3.
    bool DefaultReversedPlumbing() const;

    // Sets the nominal cell volume and gives every insert volume that is 0 (all of them with
    // force) its nominal value; the pairs kept from before the calibration runs take the
    // values in force where they are 0.
    void ResetNominalVolumes(int volume, bool force);
    // The insert's expansion volume is exactly half the nominal cell volume.
    bool ExpansionVolumeIsNominal(ESampleCup insert) const;
    // The chamber insert, 0 when the field holds none of the three (a setup file may).
    ESampleCup ChamberInsert();

    TFormattedValue<NNamedValues::EValue> m_tOption;
    // The insert (0 none, 1 and 2 the unit's inserts) whose volumes are edited.
    int m_iChamberInsert;
    // One element per insert.
    CNumVector<DCellVolume> m_aCellVolumes;
    CNumVector<DExpansionVolume> m_aExpansionVolumes;
    CNumVector<DCalibrationVolume> m_aStandardVolumes;
    // As they were before the last empty-chamber calibration run changed them.
    CNumVector<DCellVolume> m_aCellVolumesBeforeEmptyRun;
    CNumVector<DExpansionVolume> m_aExpansionVolumesBeforeEmptyRun;
    // As they were before the last standard calibration run changed them.
    CNumVector<DCellVolume> m_aCellVolumesBeforeStandardRun;
    CNumVector<DExpansionVolume> m_aExpansionVolumesBeforeStandardRun;
    bool m_fReversedPlumbing;

private:
    int m_iNominalCellVolume;
};

struct SCommunicationsOptionsSetup : public CEditor {
    SCommunicationsOptionsSetup();

    NNamedValues::EValue GetFirstOption() const override;
    NNamedValues::EValue GetLastOption() const override;
    TFormattedValue<NNamedValues::EValue>&
    IncrementOption(TFormattedValue<NNamedValues::EValue>& option) override;
    EKeyCode EditOption(TFormattedValue<NNamedValues::EValue> const& option,
                        CControllerConsole* console) override;
    std::string Title() const override;

    // Restarts the interface with DHCP and waits for an address: eKeyEnter once there is one,
    // eKeyEscape when the operator gives up.
    EKeyCode RequestDHCPAddress(CControllerConsole* console);

    TFormattedValue<NNamedValues::EValue> m_tOption;
    // The network and mail-relay settings at the head of the common block; may be null.
    CNetworkInterface* m_pNetworkInterface;
};

struct SUnitOptionsSetup : public CEditor {
    SUnitOptionsSetup();

    NNamedValues::EValue GetFirstOption() const override;
    NNamedValues::EValue GetLastOption() const override;
    TFormattedValue<NNamedValues::EValue>&
    IncrementOption(TFormattedValue<NNamedValues::EValue>& option) override;
    EKeyCode EditOption(TFormattedValue<NNamedValues::EValue> const& option,
                        CControllerConsole* console) override;
    std::string Title() const override;

    TFormattedValue<NNamedValues::EValue> m_tOption;
    // What the operator types to set the system clock; never kept in a file.
    TFormattedValue<CDate> m_tDate;
    TFormattedValue<CTime> m_tTime;
    SCommonSettings* m_pCommonSettings;
    // Whether the sample-size unit is offered; the setup menu sets it as it opens.
    bool m_fIsBrintok;
};

struct SSetupOptions {
    // The process's settings, created on the first call and never freed.
    static SSetupOptions& Instance();

    // Binds the unit choices, the current language and the settings' pointers to the common
    // block, in that order: a quantity takes its unit choice when it is built. Called before
    // anything else of the process uses a setting; network may be null.
    static void BindShared(CNetworkInterface* network, SCommonSettings* common);

    SSetupOptions(const SSetupOptions&) = default;
    SSetupOptions& operator=(const SSetupOptions&) = default;

    // The setup menu of the unit: true when left with FINISH (changes kept, the network
    // restarted if it changed), false with ESCAPE (the unit's own settings restored). The
    // nominal cell volume decides whether the foam options are offered.
    bool Edit(CControllerConsole* console, int nominalCellVolume);
    // Walks the group of the setup type; 255 for a value that names none.
    EKeyCode EditSetupType(NNamedValues::EValue type, CControllerConsole* console);

    // Factory defaults of the unit's parts and of the common settings (not of the network).
    void SetDefaults();

    // The common settings the process is bound to; unbound is a broken invariant.
    SCommonSettings& Common() const;

    // False for a nominal cell volume of 1 or of 1000 and more.
    static bool IsBrintokSupported(int nominalCellVolume);

    // Class-wide limits and formats for the cell size (another value changes nothing) and for
    // the pressure range.
    static void SetCellDependentTypes(ECellType cellType);
    static void SetPressureDependentTypes(bool highPressure);
    // The pressures' part of it alone; the equilibration rates keep theirs.
    static void SetPressureTypes(bool highPressure);

    // The unit's setup file (named by the serial number) and the common one. Save writes both
    // (a version of 0 writes the current one in the heads); Load reads both, converting older
    // versions. Both end by applying the common settings to the external port.
    void Save(std::string const& model, std::string const& serialNumber, int version = 0) const;
    void Load(std::string const& model, std::string const& serialNumber);
    // Save for a calibration: the unit's file takes these calibration data and keeps the rest
    // as it has it, so that settings held in memory only (a remote start's) stay out of it. A
    // file that is missing or not read whole is written from these settings, as Save does.
    void SaveCalibration(std::string const& model, std::string const& serialNumber) const;

    // A choice stored under the old numbering: moved from its old base to the choice's first
    // value, or that first value when it falls outside the choice.
    static void MapNamedOptions(TFormattedValue<NNamedValues::EValue>& option, int oldBase);

    // A common setting stored under the old numbering, moved from its old base to the new one.
    static void MapNamedCommonOptions(NNamedValues::EValue& value, NNamedValues::EValue newBase,
                                      int oldBase);

    // Programs the external serial port from the common settings.
    void Apply() const;

    SAnalysisParametersSetup m_sAnalysisParameters;
    SReportOptionsSetup m_sReportOptions;
    SCalibrationDataSetup m_sCalibrationData;
    SCommunicationsOptionsSetup m_sCommunicationsOptions;
    SUnitOptionsSetup m_sUnitOptions;
    SCommonSettings* m_pCommonSettings;

    // The setup type the menu offers, 1501 to 1505.
    TFormattedValue<NNamedValues::EValue> m_tSetupType;

private:
    SSetupOptions();

    void ResetUnitParts();
    void BindPointers(CNetworkInterface* network, SCommonSettings* common);

    static SSetupOptions* ms_pInstance;
};
