/*
 * Runs an assistant for a crash exception on Windows. The services given to BuildAssistant bind
 * form handlers, ANSI decoding and error messages to this platform, and the form runner shows the
 * forms. The values cached in the exception are loaded before the assistant is shown and written
 * back after it ends, whatever the user chose. Only an OK result puts the form values into the
 * report header and sections.
 */
#include "crashreport/runtime/assistant_running.h"

#include "base/win32/system_functions.h"
#include "crashreport/core/crash_exception.h"
#include "crashreport/delivery/win32/not_topmost.h"
#include "crashreport/report/bug_report.h"
#include "crashreport/settings/win32/settings_resource.h"
#include "crashreport/ui/assistant_report.h"
#include "crashreport/ui/win32/assistant_handlers.h"
#include "crashreport/ui/win32/form_window.h"
#include "symbols/win32/module_symbols.h"

namespace brevant::crashreport {

namespace {

// Other OnAction values name a public function of the module by unit and name.
TNVActionHandler ResolveFormHandler(const FormHandlerReference& reference, const void* module) {
    switch (reference.kind) {
        case FormHandlerKind::ContactForm:
            return HandleContactForm;
        case FormHandlerKind::ScreenshotForm:
            return HandleScreenshotForm;
        case FormHandlerKind::PublicSymbol: {
            const std::optional<std::uintptr_t> address =
                symbols::FindPublicSymbol(module, reference.unitName, reference.functionName);
            return address ? reinterpret_cast<TNVActionHandler>(*address) : nullptr;
        }
        case FormHandlerKind::None:
            break;
    }
    // Reached for None and for any kind outside the switch, so these get no handler, just like a
    // public symbol that is not found.
    return nullptr;
}

void ShowInvalidDefinition(const std::u16string& message) {
    Gui().MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(message.c_str()), L"Quarrex", MB_OK);
}

}  // namespace

AssistantOutcome RunAssistantWindows(const BuiltAssistant& blueprint, CrashException& exc, HWND parentWindow) {
    Win32FormRunner runner;
    AssistantServices services;
    services.runner = &runner;
    services.decodeAnsi = DecodeSystemCodePage;
    // The lambda keeps the exception's module, so public symbols are looked up in that module and
    // not in the reporter's own.
    services.resolveHandler = [module = exc.Module()](const FormHandlerReference& reference) {
        return ResolveFormHandler(reference, module);
    };
    services.reportInvalidDefinition = ShowInvalidDefinition;
    std::unique_ptr<NVAssistant> assistant = BuildAssistant(blueprint, &exc, services);
    exc.ReadFormCache(assistant.get());

    TNVModalResult result;
    {
        // The guard lives only in this block, so whatever it changes about the parent window lasts
        // exactly as long as Execute.
        NotTopmostWhileAlive notTopmost(parentWindow);
        result = assistant->Execute(parentWindow);
    }
    if (result == TNVModalResult::nvmOk) {
        if (BugReport* report = exc.Report()) {
            PutFormsIntoReport(*assistant, report->GetBugReportHeader(), report->GetBugReportSections());
        }
    }
    exc.FillFormCache(assistant.get());
    // Only Cancel counts as cancelled; OK and every other modal result are reported as confirmed.
    return result == TNVModalResult::nvmCancel ? AssistantOutcome::cancelled : AssistantOutcome::confirmed;
}

}  // namespace brevant::crashreport
