#pragma once
// The unit application that the controller downloads into an analyzer unit: Intel HEX text,
// records separated by CR LF, sent unchanged.

constexpr unsigned cuiAMAppLength = 75764;
extern const char g_ab8537AMApp[cuiAMAppLength + 1];

// The stand-in that tools/make_am_app generates (host builds carry it in place of the image
// proper) begins with this record; no unit application does. Its bytes are no program for a
// unit, so it is loaded only into simulated units.
constexpr const char cszAMAppStandInMark[] = ":080000008B851683F27BE79C5F\r\n";
bool IsAMAppStandIn(const char* hex, unsigned length);
