#pragma once
// The two handlers the built-in forms name in their OnAction: the contact form, which keeps
// the user's name and address in the user's registry on request, and the screenshot form,
// which shows the screenshot and lets the user edit it in the shell's image editor.

#include "crashreport/api/assistant_interfaces.h"

namespace brevant::crashreport {

void HandleContactForm(INVForm* form, TNVAction action, INVItem* item, ICrashException* exc);
void HandleScreenshotForm(INVForm* form, TNVAction action, INVItem* item, ICrashException* exc);

}  // namespace brevant::crashreport
