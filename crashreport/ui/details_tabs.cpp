/*
 * Turns a copy of the report's header and sections into the details view's tabs. SnapshotOf copies
 * the fields; DetailsTabNames derives the tab captions from that copy; PlanTabReconciliation turns
 * the existing captions into the wanted ones with deletions and insertions; and ChooseCurrentTab
 * picks the text and presentation kind for a selected tab. A normal report has a general tab for
 * the header and a call-stack tab joining the first section with the thread sections after it. A
 * leak report, recognised by its first header field, has no general tab, so its tab indices are
 * shifted by one.
 */
#include "crashreport/ui/details_tabs.h"

#include <algorithm>
#include <string_view>

#include "base/letter_case.h"
#include "base/reporter_case.h"
#include "crashreport/report/crash_fields.h"

namespace brevant::crashreport {

namespace {

std::vector<DetailsField> CopyOf(ICrashFields& fields) {
    CrashFieldsBatch batch(fields);
    std::vector<DetailsField> copy;
    const int count = fields.GetItemCount();
    for (int index = 0; index < count; ++index) {
        std::u16string name = fields.GetItem(index);
        std::u16string content = fields.GetContent(name);
        copy.push_back({std::move(name), std::move(content)});
    }
    return copy;
}

}  // namespace

DetailsSnapshot SnapshotOf(ICrashFields& header, ICrashFields& sections) {
    return {CopyOf(header), CopyOf(sections)};
}

namespace {

// Existing tab captions are cut to this many characters before being compared with the wanted
// names.
constexpr std::size_t kTabTextLimit = 260;

bool IsThreadTitle(const std::u16string& title) {
    return title.find(u'$') != std::u16string::npos;
}

bool FirstSectionIs(const DetailsSnapshot& report, std::u16string_view name) {
    return !report.sections.empty() && SameReporterText(report.sections[0].name, name);
}

// The number of thread sections at the start, which the call-stack tab shows together.
std::size_t LeadingThreadSections(const DetailsSnapshot& report) {
    // Example: "main", "thread $1", "thread $2", "modules" give 3; fewer than two sections give 1.
    if (report.sections.size() < 2) return 1;
    std::size_t index = 1;
    while (index < report.sections.size() && IsThreadTitle(report.sections[index].name)) ++index;
    return index;
}

std::u16string TabNameOfSection(const std::u16string& title) {
    if (SameReporterText(title, u"cpu registers")) return u"cpu regs";
    if (SameReporterText(title, u"disassembling")) return u"disasm";
    return title;
}

std::u16string HeaderText(const DetailsSnapshot& report) {
    std::u16string text;
    for (const DetailsField& field : report.header) {
        // "name<tab>value" lines are joined by CRLF, without a line end after the last one.
        if (!text.empty()) text += u"\r\n";
        text += field.name + u"\t" + field.content;
    }
    return text;
}

std::u16string JoinedThreadSections(const DetailsSnapshot& report, std::size_t count) {
    std::u16string text;
    for (std::size_t i = 0; i < std::min(count, report.sections.size()); ++i) {
        if (i > 0) text += u"\r\n\r\n";
        // Each section becomes a ">> name" heading line over its content, with a blank line
        // between sections.
        text += u">> " + report.sections[i].name + u"\r\n" + report.sections[i].content;
    }
    return text;
}

DetailsPresentationKind PresentationOfSection(const std::u16string& title) {
    static constexpr struct {
        std::u16string_view title;
        DetailsPresentationKind kind;
    } kBySection[] = {
        {u"modules", DetailsPresentationKind::Modules},
        {u"cpu registers", DetailsPresentationKind::Registers},
        {u"stack dump", DetailsPresentationKind::Dump},
        {u"processes", DetailsPresentationKind::Processes},
        {u"disassembling", DetailsPresentationKind::CodeListing},
    };
    for (const auto& entry : kBySection) {
        if (SameReporterText(title, entry.title)) return entry.kind;
    }
    return DetailsPresentationKind::Automatic;
}

// The first matching rule decides; a section title is only known for a single section.
DetailsPresentationKind ChoosePresentation(const CurrentTabContent& content, const std::u16string* sectionTitle) {
    // The text tests come before the index tests, so a tab whose text starts with ">> will be" or
    // ">> internal" gets that kind at any index.
    if (StartsWithIgnoringCase(content.text, u">> will be")) return DetailsPresentationKind::Automatic;
    if (StartsWithIgnoringCase(content.text, u">> internal")) return DetailsPresentationKind::CallStacks;
    if (content.logicalIndex == 0) return DetailsPresentationKind::General;
    // Checked before the index-1 rule, so a leak report whose first section is a memory dump shows
    // it as a dump on its first tab.
    if (sectionTitle != nullptr && SameReporterText(*sectionTitle, u"memory dump")) {
        return DetailsPresentationKind::Dump;
    }
    if (content.logicalIndex == 1) return DetailsPresentationKind::CallStacks;
    if (sectionTitle == nullptr) return DetailsPresentationKind::Automatic;
    return PresentationOfSection(*sectionTitle);
}

}  // namespace

bool IsLeakReport(const DetailsSnapshot& report) {
    return !report.header.empty() && SameReporterText(report.header[0].name, u"allocation number");
}

std::vector<std::u16string> DetailsTabNames(const DetailsSnapshot& report) {
    std::vector<std::u16string> names;
    if (!IsLeakReport(report)) {
        names = {u"general", u"call stack"};
    } else {
        names = {FirstSectionIs(report, u"memory dump") ? u"memory dump" : u"call stack"};
    }
    // The call-stack or memory-dump tab becomes plural when the second section is a thread
    // section. Section 0 and the thread sections right after it belong to that tab, and each later
    // section gets its own: "main", "thread $1", "modules" give "general", "call stacks",
    // "modules".
    if (report.sections.size() >= 2 && IsThreadTitle(report.sections[1].name)) names.back() += u"s";
    std::size_t index = 1;
    while (index < report.sections.size() && IsThreadTitle(report.sections[index].name)) ++index;
    for (; index < report.sections.size(); ++index) names.push_back(TabNameOfSection(report.sections[index].name));
    return names;
}

TabReconciliation PlanTabReconciliation(const std::vector<std::u16string>& existing,
                                        const std::vector<std::u16string>& wanted) {
    TabReconciliation plan;
    std::vector<std::u16string> kept;
    for (const std::u16string& name : existing) kept.push_back(name.substr(0, kTabTextLimit));
    // Deletions run back to front, so each index stays valid when they are applied in order,
    // before the insertions.
    for (std::size_t i = kept.size(); i-- > 0;) {
        if (std::find(wanted.begin(), wanted.end(), kept[i]) != wanted.end()) continue;
        plan.deletions.push_back(i);
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (std::find(kept.begin(), kept.end(), wanted[i]) != kept.end()) continue;
        // Positions refer to the list as already edited: existing "general", "call stack",
        // "modules" and wanted "general", "call stacks", "modules" delete 1, then insert "call
        // stacks" at 1.
        const std::size_t position = std::min(i, kept.size());
        kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(position), wanted[i]);
        plan.insertions.push_back({position, wanted[i]});
    }
    return plan;
}

CurrentTabContent ChooseCurrentTab(int tab, const DetailsSnapshot& report) {
    CurrentTabContent content;
    // A negative tab returns the content as default-constructed.
    if (tab < 0) return content;
    // A leak report has no general tab, so its tabs count from logical index 1.
    content.logicalIndex = IsLeakReport(report) ? tab + 1 : tab;
    const std::u16string* sectionTitle = nullptr;
    if (content.logicalIndex == 0) {
        content.text = HeaderText(report);
    } else if (content.logicalIndex == 1 && !FirstSectionIs(report, u"memory dump")) {
        content.text = JoinedThreadSections(report, LeadingThreadSections(report));
    } else {
        // Skips the leading sections that the call-stack tab shows: with "main", "thread $1",
        // "modules", tab 2 gives 2 + 2 - 2, which is section 2.
        const std::size_t section = static_cast<std::size_t>(content.logicalIndex) + LeadingThreadSections(report) - 2;
        // A tab past the report's sections (the list is still growing) shows nothing.
        if (section >= report.sections.size()) return {content.logicalIndex, u"", DetailsPresentationKind::None};
        content.text = report.sections[section].content;
        sectionTitle = &report.sections[section].name;
    }
    content.presentation = ChoosePresentation(content, sectionTitle);
    return content;
}

}  // namespace brevant::crashreport
