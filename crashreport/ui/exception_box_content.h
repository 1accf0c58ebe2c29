#pragma once
// What the exception box shows for an exception: its title and message, which buttons with
// which captions, which button has the focus and counts down, and whether the report is shown
// at once. Read from the exception's settings and facts; the layout places it.

#include <optional>
#include <string>

#include "crashreport/api/exception_kinds.h"
#include "crashreport/ui/exception_box_rules.h"

namespace brevant::crashreport {

// The settings and facts the box reads, as the exception holds them.
struct BoxSettings {
    PerBoxButton<bool> visible{};              // SendBtnVis ... CloseBtnVis
    PerBoxButton<std::u16string> captions;     // SendBtnTxt ... CloseBtnTxt
    std::u16string okCaption, detailsCaption;  // the simple box's
    // ExceptMsg and FrozenMsg with their placeholders expanded from the exception's class and
    // its message broken into sentences.
    std::u16string titleBar, exceptMsg, frozenMsg;
    bool autoShowBugReport = false;
    bool uglyButtons = false;
    int focusedButton = bSendBugReport;  // FocusedBtn
    AutomaticActions automatic;          // burst rules already applied
    bool frozen = false;                 // a frozen-application report
    std::u16string exceptionMessage;
    std::u16string programName;  // the file name without folder and extension
};

enum class BoxKind {
    full,               // mode 0
    simpleWithDetails,  // mode 2
    simple,             // mode 3
};

struct BoxContent {
    bool simpleBox = false;
    bool withDetails = false;  // a full box with the report shown
    std::u16string title;
    std::u16string message;
    PerBoxButton<bool> shown{};
    PerBoxButton<std::u16string> captions;
    // FocusedBtn after an automatic action claimed the focus; the exception keeps it.
    int focusedButton = bSendBugReport;
    std::optional<BoxButton> countdownButton;
    bool continueDisabled = false;
};

BoxContent PrepareBoxContent(BoxKind kind, const BoxSettings& settings);

// What Show presents for a show setting in a program with windows.
enum class Presentation { fullBox, simpleBoxWithDetails, simpleBox, assistant, nothing };

// An assistant that does not exist gives the full box.
Presentation ChoosePresentation(ShowSetting setting, bool assistantExists);

// The box's mode for RunExceptionBox: 0 the full box, 2 the simple box with "Details", 3 without.
int BoxMode(Presentation presentation);

// What a console program writes instead of a box: the message line, and when the report is to
// be shown, an empty line and the report.
std::u16string ConsoleOutput(const std::u16string& messageLine, const std::u16string* report);

class CrashException;

// The box's settings as the exception holds them; the automatic actions come from the caller,
// who knows the exception times of the process.
BoxSettings ReadBoxSettings(CrashException& exc, const AutomaticActions& automatic, std::u16string programName);

}  // namespace brevant::crashreport
