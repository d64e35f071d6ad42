#pragma once
// The unit application that the controller downloads into an analyzer unit: Intel HEX text,
// records separated by CR LF, sent unchanged.

constexpr unsigned cuiAMAppLength = 75764;
extern const char g_ab8537AMApp[cuiAMAppLength + 1];
