#pragma once
// The contact form: the user's name and e-mail address, remembered on request in the user's
// registry (ContactMemory here, so that the rules are testable without one), checked as typed,
// and handed to the exception as the sender of the mail.

#include <string>

#include "crashreport/api/assistant_interfaces.h"

namespace brevant::crashreport {

inline constexpr char16_t kContactMemoryKey[] = u"Software\\Vornish\\ContactForm";

// Where "remember me" keeps the name and the address between runs.
class ContactMemory {
public:
    struct Contact {
        std::u16string name;
        std::u16string address;
    };
    virtual Contact Read() = 0;
    virtual void Write(const Contact& contact) = 0;
    virtual void Forget() = 0;

protected:
    ~ContactMemory() = default;
};

// One "@" after the first character, a "." after it but not right after it, no "." at either
// end, and only letters A–Z, digits and ' + - _ . @.
bool IsValidMailAddress(std::u16string_view text);

// "name <address>", or the address alone without a name.
std::u16string SenderAddress(const std::u16string& name, const std::u16string& address);

// The contact form handler's work, with the memory it uses.
void HandleContactFormWith(ContactMemory& memory, INVForm* form, TNVAction action, INVItem* item,
                           ICrashException* exc);

}  // namespace brevant::crashreport
