#pragma once
// The tabs of the details view and what the selected tab shows, computed from a snapshot of
// the report's header and section lists.

#include <cstddef>
#include <string>
#include <vector>

namespace brevant::crashreport {

struct DetailsField {
    std::u16string name;
    std::u16string content;
};

// The report as the view reads it: copies of its header fields and sections, in order.
struct DetailsSnapshot {
    std::vector<DetailsField> header;
    std::vector<DetailsField> sections;
};

class ICrashFields;

// Copies of the report's lists, each taken under its lock while the report may still grow.
DetailsSnapshot SnapshotOf(ICrashFields& header, ICrashFields& sections);

// A leak report starts with the field "allocation number" and has no "general" tab.
bool IsLeakReport(const DetailsSnapshot& report);

std::vector<std::u16string> DetailsTabNames(const DetailsSnapshot& report);

// How the tab control becomes the wanted list: delete these indices in the given order (last
// to first), then insert each name at its position, in the given order.
struct TabInsertion {
    std::size_t position = 0;
    std::u16string name;

    bool operator==(const TabInsertion&) const = default;
};
struct TabReconciliation {
    std::vector<std::size_t> deletions;
    std::vector<TabInsertion> insertions;

    bool Changes() const { return !deletions.empty() || !insertions.empty(); }
};
// Existing names are compared as the control gives them, up to 260 characters.
TabReconciliation PlanTabReconciliation(const std::vector<std::u16string>& existing,
                                        const std::vector<std::u16string>& wanted);

enum class DetailsPresentationKind {
    None,  // no tab selected
    Automatic,
    CallStacks,
    General,
    Dump,
    Modules,
    Registers,
    Processes,
    CodeListing,
};

struct CurrentTabContent {
    int logicalIndex = -1;  // 0 is "general", 1 the call stacks, also in a leak report
    std::u16string text;
    DetailsPresentationKind presentation = DetailsPresentationKind::None;
};

// The text of tab `tab` (-1 = none, while the view shuts down) and how it is presented.
CurrentTabContent ChooseCurrentTab(int tab, const DetailsSnapshot& report);

}  // namespace brevant::crashreport
