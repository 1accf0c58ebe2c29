#pragma once
// The exception box's decisions, apart from its windows: which button an automatic action
// focuses and counts down on, when the continue button is disabled, what closing the box and
// pressing a button do.

#include <optional>

#include "crashreport/core/box_actions.h"
#include "crashreport/ui/exception_box_layout.h"

namespace brevant::crashreport {

// The automatic actions an exception asks for, as its settings and burst rule decide.
struct AutomaticActions {
    bool close = false;    // AutoClose holds under the burst rule
    bool restart = false;  // AutoRestart holds under the burst rule
    bool autoContinue = false;
    bool canContinue = false;
};

// The button of the first automatic action whose button is shown: close before restart before
// continue (which also needs an exception that can continue). It gets the focus and counts down.
std::optional<BoxButton> AutomaticButton(const AutomaticActions& actions, const PerBoxButton<bool>& shown);

// A continue button stands disabled (with the cantContinue image) when the exception cannot
// continue and restarting or closing is offered instead.
bool ContinueStandsDisabled(const PerBoxButton<bool>& shown, bool canContinue);

// What pressing a button does; continuing an exception that cannot continue closes the program.
BoxOperation OperationOfButton(BoxButton button, bool canContinue);

// What closing the box (Esc, the close box, Alt+F4) does: the focused program action when the
// FocusedBtn setting names one, else continuing where possible, else closing, else restarting,
// the simple box closing in the end. Nothing when the box offers none of these.
std::optional<BoxOperation> OperationOnClose(int focusedButtonSetting, const PerBoxButton<bool>& present,
                                             bool canContinue, bool simpleBox);

}  // namespace brevant::crashreport
