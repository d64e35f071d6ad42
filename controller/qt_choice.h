#pragma once
// The key loop in which a quality test's step is chosen and started.

#include "foundation/formatted_value.h"
#include "foundation/named_values.h"
#include "frame/virtualconsole.h"

#include <functional>
#include <string>

class CControllerConsole;

// How long the quality tests wait between two looks at the keys.
inline constexpr double cdQTKeyPauseS = 0.2;

// Shows the text over the choice. Next steps the choice, Escape leaves with Escape, Enter or
// Finish on the first choice leaves with Enter. On any other choice run() carries the step out
// and gives the key to leave with, or eKeyNone to go on choosing.
EKeyCode ChooseTestStep(CControllerConsole* console, const std::string& text,
                        TFormattedValue<NNamedValues::EValue>& choice, const std::function<EKeyCode()>& run);
