#pragma once
// The details view: the report in a tab control, one tab per part, the selected tab shown as
// an owner-drawn list of the columns found in its text, or as the plain text. It follows the
// report while that grows, rebuilding its control only when the tab or its text changed.

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>

#include "crashreport/ui/details_presentations.h"
#include "crashreport/ui/pixel_geometry.h"

namespace brevant::crashreport {

class DetailsView {
public:
    // A tab control over the area of the parent. Ctrl+C in the view calls copy.
    DetailsView(HWND parent, const PixelRect& area, HFONT textFont, HFONT monospacedFont, std::function<void()> copy);
    ~DetailsView();
    DetailsView(const DetailsView&) = delete;
    DetailsView& operator=(const DetailsView&) = delete;

    HWND Tabs() const { return tabs_; }
    HWND Control() const { return control_; }

    // The tabs and the selected tab brought in line with the report.
    void Update(const DetailsSnapshot& report);
    // After the user chose another tab.
    void ShowSelectedTab(const DetailsSnapshot& report);
    // The area grew or shrank by these amounts.
    void Resize(int dx, int dy);
    // How much taller the list of the shown tab would need to be to show all its rows.
    int MissingListHeight() const;
    // Before the window goes: the control is released.
    void ShutDown();

private:
    static LRESULT CALLBACK TabsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR self);
    static LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR self);
    void CheckTabs(const DetailsSnapshot& report);
    void CheckCurrentTab(const DetailsSnapshot& report);
    RECT DisplayArea() const;
    void ShowList(const RECT& area);
    void ShowText(const RECT& area, const std::u16string& text);
    void DrawRow(const DRAWITEMSTRUCT& item);

    HWND tabs_ = nullptr;
    HWND control_ = nullptr;
    HFONT textFont_, monospacedFont_;
    HFONT boldFont_ = nullptr;
    HIMAGELIST imageList_ = nullptr;
    std::function<void()> copy_;
    int currentTab_ = -1;
    std::u16string currentContent_;
    DetailsPresentation presentation_;
    bool shuttingDown_ = false;
    bool lowColour_ = false;
};

}  // namespace brevant::crashreport
