#pragma once
// The presentations of the details view's tabs: how each kind of section text becomes list
// columns and rows, or stays plain text.

#include <string_view>

#include "crashreport/ui/details_rows.h"
#include "crashreport/ui/details_tabs.h"

namespace brevant::crashreport {

inline constexpr std::uint32_t kFaultingRowColour = 0xD0D0FF;
inline constexpr std::uint32_t kAddedLineColour = 0xFFF8F0;
inline constexpr std::uint32_t kMarkedLineColour = 0xF4F4FF;
inline constexpr char16_t kNoBreakSpace = u'\u00A0';

// "name<tab>value" lines of the report header.
DetailsPresentation PresentGeneral(std::u16string_view text);
DetailsPresentation PresentRegisters(std::u16string_view text);
// "memory dump" and "stack dump": address, 16 bytes in hex, the bytes as characters.
DetailsPresentation PresentDump(std::u16string_view text);
DetailsPresentation PresentModules(std::u16string_view text);
// Plain text unless 3 to 6 columns breaks are found.
DetailsPresentation PresentProcesses(std::u16string_view text);
// The disassembly: the faulting instruction's row is coloured, its ">" marker hidden.
DetailsPresentation PresentCodeListing(std::u16string_view text);
// Any other text: a list when most lines are short or the text names its columns with "^".
DetailsPresentation PresentAutomatic(std::u16string_view text);

// The presentation of a tab's text by its chosen kind (None gives an empty presentation).
DetailsPresentation PresentTab(const CurrentTabContent& content);

}  // namespace brevant::crashreport
