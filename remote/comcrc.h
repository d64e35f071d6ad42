#pragma once
// CRC-16 with the polynomial 0x1021, most significant bit first, table driven. A long input is
// taken block by block, each block continuing from the CRC of the ones before.

class CCommCRC {
public:
    CCommCRC() = default;
    unsigned short operator()(const char* data, unsigned length, unsigned short start) const;
};
