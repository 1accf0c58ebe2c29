/*
 * Presents a crash exception in one of three ways. A console program gets the message, plus the
 * report when it would be shown, written to standard output as UTF-8. Otherwise the show setting
 * picks nothing, an assistant or the exception box. The box runs with a callback that carries out
 * the user's choices through the handling context. Automatic close and restart are decided by
 * burst rules over the context's exception time history.
 */
#include "crashreport/runtime/exception_presentation.h"

#include <windows.h>

#include "base/path_names.h"
#include "base/utf16_text.h"
#include "base/win32/wide_text.h"
#include "crashreport/core/box_actions.h"
#include "crashreport/ui/win32/exception_box.h"

namespace brevant::crashreport {

namespace {

// The program's file name without folder and extension: the simple box's title.
std::u16string ProgramName() {
    return NameWithoutExtension(FileNameOf(ModulePath(nullptr)));
}

void WriteToStandardOutput(const std::u16string& text) {
    const std::string bytes = ToUtf8(text);
    DWORD written = 0;
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output && output != INVALID_HANDLE_VALUE)
        WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void WriteToConsole(CrashException& exc) {
    // A frozen program uses the FrozenMsg text and any other exception uses ExceptMsg. The error
    // details and bug report slots are given their own placeholder names, so they stay in the line
    // as placeholders.
    const bool frozen = exc.GetExceptType() == TExceptType::etFrozen;
    const std::u16string line =
        exc.TextWithPlaceholders(frozen ? "FrozenMsg" : "ExceptMsg",
                                 {exc.GetExceptClass(), u"%errorDetails%", u"%bugReport%", exc.GetExceptMessage()});
    // The report is built only when it would be shown automatically or by a button; otherwise only
    // the line is written.
    if (!exc.GetAutoShowBugReport() && !exc.GetShowBtnVisible()) {
        WriteToStandardOutput(ConsoleOutput(line, nullptr));
        return;
    }
    // No please wait box is shown while the report is built for a console.
    exc.SetShowPleaseWaitBox(false);
    const std::u16string report = exc.GetBugReport();
    WriteToStandardOutput(ConsoleOutput(line, &report));
}

void RunBox(HandlingContext& context, CrashException& exc, int mode) {
    ExceptionBoxRun run;
    run.exc = &exc;
    run.carryOut = [&context, &exc](BoxOperation operation, HWND box) {
        CarryOutBoxOperation(context, exc, operation, box);
    };
    const std::int64_t now = context.platform.Now();
    // Close and restart happen on their own only when their rule holds for the recent exception
    // times at the present moment; continue follows its setting directly.
    run.automatic.close = BurstRuleHolds(exc.GetAutoClose(), context.history, now);
    run.automatic.restart = BurstRuleHolds(exc.GetAutoRestart(), context.history, now);
    run.automatic.autoContinue = exc.GetAutoContinue();
    run.programName = ProgramName();
    RunExceptionBox(run, mode, true);
}

}  // namespace

bool PresentException(HandlingContext& context, CrashException& exc, bool consoleProgram) {
    if (consoleProgram) {
        WriteToConsole(exc);
        return false;
    }
    const ShowSetting setting = exc.GetShowSetting();
    // An assistant is looked up only for the assistant setting. When none is found,
    // ChoosePresentation decides without one.
    const AssistantRef assistant =
        setting == ShowSetting::ssAssistant ? exc.GetAssistant(exc.GetShowAssistant()) : nullptr;
    const Presentation presentation = ChoosePresentation(setting, assistant != nullptr);
    switch (presentation) {
        case Presentation::nothing:
            return false;
        case Presentation::assistant:
            // The assistant's outcome is not used. False tells the caller that no box choice was
            // carried out.
            context.platform.RunAssistant(*assistant, exc, nullptr);
            return false;
        default:
            try {
                RunBox(context, exc, BoxMode(presentation));
            } catch (...) {
                // Without the window functions there is no box: the automatic decision follows.
                return false;
            }
            return true;
    }
}

}  // namespace brevant::crashreport
