/*
 * Parses and edits "|"-separated lists: SplitList and JoinList convert between a list and its
 * items, and every other function is built on them. Items are always compared with
 * SameReporterText. FindAssistantDefinition pulls numbered definition texts through the caller's
 * callback until one matches or an empty text ends the search. The plug-in helpers return new list
 * text and leave their input unchanged.
 */
#include "crashreport/settings/assistant_definition.h"

#include <algorithm>

#include "base/reporter_case.h"

namespace brevant::crashreport {

// Always yields at least one item, because the last piece is taken even when no separator follows.
// So u"" gives {u""}, u"a||b" gives {u"a", u"", u"b"} and u"a|" gives {u"a", u""}.
std::vector<std::u16string> SplitList(std::u16string_view list, char16_t separator) {
    std::vector<std::u16string> items;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = list.find(separator, start);
        // When no separator is found, end is npos and is passed straight on as the count, which
        // takes the rest of the text.
        items.emplace_back(list.substr(start, end == std::u16string_view::npos ? end : end - start));
        if (end == std::u16string_view::npos) break;
        start = end + 1;
    }
    return items;
}

std::u16string JoinList(const std::vector<std::u16string>& items, char16_t separator) {
    std::u16string list;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) list += separator;
        list += items[i];
    }
    return list;
}

std::optional<AssistantDefinition> FindAssistantDefinition(
    const std::function<std::u16string(int number)>& readDefinition, std::u16string_view name) {
    for (int number = 1;; ++number) {
        const std::u16string text = readDefinition(number);
        if (text.empty()) return std::nullopt;
        // items[0] exists even for odd text, since SplitList never returns an empty vector.
        std::vector<std::u16string> items = SplitList(text);
        if (!SameReporterText(items[0], name)) continue;
        AssistantDefinition definition;
        definition.name = items[0];
        if (items.size() > 1) definition.title = items[1];
        if (items.size() > 2) definition.formNames.assign(items.begin() + 2, items.end());
        return definition;
    }
}

void DropScreenshotForm(AssistantDefinition& definition) {
    std::erase_if(definition.formNames,
                  [](const std::u16string& form) { return SameReporterText(form, u"ScrShotForm"); });
}

bool ListContains(std::u16string_view list, std::u16string_view item) {
    // Without this check, an empty list would split into one empty item and would contain an empty
    // name.
    if (list.empty()) return false;
    const std::vector<std::u16string> items = SplitList(list);
    return std::any_of(items.begin(), items.end(),
                       [&](const std::u16string& entry) { return SameReporterText(entry, item); });
}

std::u16string ListWithItem(std::u16string_view list, std::u16string_view item) {
    if (ListContains(list, item)) return std::u16string(list);
    if (list.empty()) return std::u16string(item);
    // Appends with a separator only when the list already has text, so adding u"b" to u"" gives
    // u"b" and adding it to u"a" gives u"a|b".
    return std::u16string(list) + u"|" + std::u16string(item);
}

std::u16string ListWithoutItem(std::u16string_view list, std::u16string_view item) {
    if (list.empty()) return {};
    std::vector<std::u16string> items = SplitList(list);
    // Removes every match, not only the first, so u"A|b|a" without u"a" gives u"b". Removing the
    // last item gives u"".
    std::erase_if(items, [&](const std::u16string& entry) { return SameReporterText(entry, item); });
    return JoinList(items);
}

}  // namespace brevant::crashreport
