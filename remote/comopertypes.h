#pragma once
// Records of the remote operation service.

class CComOperTypes {
public:
    // The start record of a remote analysis or calibration; the front end passes it through as
    // opaque bytes.
    struct SStartAnalysis {
        unsigned char m_abData[188];
    };
};
static_assert(sizeof(CComOperTypes::SStartAnalysis) == 188);
