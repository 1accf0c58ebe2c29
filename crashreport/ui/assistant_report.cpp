/*
 * Copies what the user confirmed in an assistant into the report: a form not closed with nvmOk
 * adds nothing, and each item of the others goes through PutItemIntoReport.
 */
#include "crashreport/ui/assistant_report.h"

namespace brevant::crashreport {

namespace {

void PutItemIntoReport(INVItem& item, ICrashFields& header, ICrashFields& sections) {
    if (INVEdit* edit = item.AsEdit()) {
        const std::u16string text = edit->Text();
        // An edit without an output name, or left empty, writes nothing, so no empty field
        // appears.
        if (edit->OutputName().empty() || text.empty()) return;
        // A one-line edit goes to the header even when its output type asks for a section of its
        // own.
        const bool ownSection = edit->OutputType() == TOutputType::otOwnSection && edit->Lines() > 1;
        (ownSection ? sections : header).SetContent(edit->OutputName(), text);
    } else if (INVCheckBox* check = item.AsCheckBox(); check && !check->OutputName().empty()) {
        header.SetContent(check->OutputName(), check->Checked() ? u"yes" : u"no");
    }
}

}  // namespace

void PutFormsIntoReport(INVAssistant& assistant, ICrashFields& header, ICrashFields& sections) {
    for (int f = 0; f < assistant.FormCount(); ++f) {
        INVForm& form = *assistant.Form(f);
        if (form.ModalResult() != TNVModalResult::nvmOk) continue;
        for (int i = 0; i < form.ItemCount(); ++i) PutItemIntoReport(*form.Item(i), header, sections);
    }
}

}  // namespace brevant::crashreport
