#pragma once
// An assistant's form as a window: laid out from its items, painted in the toolkit's look,
// served by a message loop of its own with the keyboard rules of the forms, until a main
// button or the close box ends it.

#include <windows.h>

#include "crashreport/ui/assistant_model.h"

namespace brevant::crashreport {

inline constexpr wchar_t kFormWindowClass[] = L"qrxNVAssistantWnd";
inline constexpr UINT_PTR kFormTimer = 777;

class Win32FormRunner final : public FormRunner {
public:
    TNVModalResult Run(NVForm& form, void* parentWindow) override;
    bool IsWindowEnabled(void* window) override;
    void EnableWindow(void* window, bool enabled) override;
};

}  // namespace brevant::crashreport
