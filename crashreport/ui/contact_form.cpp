/*
 * Runs the contact form's handler. On creation, the remembered name and address fill the edits.
 * Each event of the address edit marks it valid or not. Closing with OK writes or forgets the
 * contact according to the remember check box, and gives the address to the exception as its
 * sender. Controls are looked up by name, and a missing edit reads as empty text.
 */
#include "crashreport/ui/contact_form.h"

#include <algorithm>

#include "crashreport/api/crash_exception_interface.h"

namespace brevant::crashreport {

namespace {

// These are the only characters IsValidMailAddress lets through; any other character, such as a
// space or a non-ASCII letter, fails the whole address.
bool MayStandInAddress(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'\'' ||
           c == u'+' || c == u'-' || c == u'_' || c == u'.' || c == u'@';
}

INVEdit* EditNamed(INVForm& form, const std::u16string& name) {
    INVItem* item = form.ItemByName(name);
    return item ? item->AsEdit() : nullptr;
}

std::u16string TextOf(INVEdit* edit) {
    return edit ? edit->Text() : std::u16string();
}

// When neither a name nor an address is remembered, the form stays as designed: the check box
// stays unset and focus is not moved to the continue button.
void RestoreRememberedContact(ContactMemory& memory, INVForm& form) {
    const ContactMemory::Contact contact = memory.Read();
    if (contact.name.empty() && contact.address.empty()) return;
    if (INVEdit* name = EditNamed(form, u"NameEdit")) name->SetText(contact.name);
    if (INVEdit* address = EditNamed(form, u"EmailEdit")) address->SetText(contact.address);
    if (INVItem* remember = form.ItemByName(u"MemCheck"); remember && remember->AsCheckBox()) {
        remember->AsCheckBox()->SetChecked(true);
    }
    INVItem* continueButton = form.Item(kContinueButton);
    if (continueButton->Enabled()) form.SetActiveControl(continueButton->Name());
}

// Without a check box the memory is neither written nor forgotten. The sender is set whenever an
// address was typed, even with the box cleared.
void KeepConfirmedContact(ContactMemory& memory, INVForm& form, ICrashException* exc) {
    const ContactMemory::Contact contact{TextOf(EditNamed(form, u"NameEdit")), TextOf(EditNamed(form, u"EmailEdit"))};
    if (INVItem* remember = form.ItemByName(u"MemCheck"); remember && remember->AsCheckBox()) {
        if (remember->AsCheckBox()->Checked()) {
            memory.Write(contact);
        } else {
            memory.Forget();
        }
    }
    if (exc && !contact.address.empty()) exc->Settings()->SetMailFrom(SenderAddress(contact.name, contact.address));
}

}  // namespace

bool IsValidMailAddress(std::u16string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), MayStandInAddress)) return false;
    const std::size_t at = text.find(u'@');
    if (at == std::u16string_view::npos || at == 0 || text.find(u'@', at + 1) != std::u16string_view::npos) {
        return false;
    }
    if (text.find(u'.', at + 1) == std::u16string_view::npos) return false;  // so "@" is not last
    return text.front() != u'.' && text.back() != u'.' && text[at + 1] != u'.';
}

std::u16string SenderAddress(const std::u16string& name, const std::u16string& address) {
    return name.empty() ? address : name + u" <" + address + u">";
}

void HandleContactFormWith(ContactMemory& memory, INVForm* form, TNVAction action, INVItem* item,
                           ICrashException* exc) {
    switch (action) {
        case TNVAction::nvaFormCreate:
            RestoreRememberedContact(memory, *form);
            break;
        case TNVAction::nvaItemEvent:
            if (item && item->Name() == u"EmailEdit" && item->AsEdit()) {
                item->AsEdit()->SetValid(IsValidMailAddress(item->AsEdit()->Text()));
            }
            break;
        case TNVAction::nvaFormClose:
            // Closing with any other result leaves the memory and the exception as they were.
            if (form->ModalResult() == TNVModalResult::nvmOk) KeepConfirmedContact(memory, *form, exc);
            break;
        case TNVAction::nvaFormShow:
            break;
    }
}

}  // namespace brevant::crashreport
