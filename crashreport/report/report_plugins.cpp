/*
 * Keeps the process-wide list of report plug-ins behind one mutex. Register and unregister edit
 * the list under the lock. RegisteredReportPlugins hands out a copy, so selecting and calling
 * plug-ins run without the lock held. SelectReportPlugins filters that copy by the setting's names
 * and kind, and CallReportPlugin runs the first callback a plug-in has.
 */
#include "crashreport/report/report_plugins.h"

#include <mutex>

#include "base/reporter_case.h"
#include "base/utf16_text.h"

namespace brevant::crashreport {

namespace {

struct Registry {
    std::mutex lock;
    std::vector<ReportPlugin> plugins;
};

// Never destroyed: plug-ins are removed while the program ends, in any order.
Registry& TheRegistry() {
    static auto* registry = new Registry;
    return *registry;
}

}  // namespace

void RegisterReportPlugin(std::u16string_view name, std::u16string_view description, ReportPluginCallbacks callbacks,
                          bool isSection) {
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    registry.plugins.push_back({std::u16string(name), std::u16string(description), callbacks, isSection});
}

void UnregisterReportPlugin(std::u16string_view name) {
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    for (auto it = registry.plugins.begin(); it != registry.plugins.end(); ++it) {
        if (it->name == name) {
            registry.plugins.erase(it);
            return;
        }
    }
}

std::vector<ReportPlugin> RegisteredReportPlugins() {
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    // Returned by value while locked, so callers iterate a snapshot unaffected by later
    // registrations.
    return registry.plugins;
}

std::vector<ReportPlugin> SelectReportPlugins(std::u16string_view pluginsSetting, bool sections) {
    const std::vector<ReportPlugin> registered = RegisteredReportPlugins();
    std::vector<ReportPlugin> selected;
    std::size_t start = 0;
    // The `<=` lets the name after the last "|" be read. "a||b" yields "a", "" and "b", and an
    // empty setting yields one empty name; empty names match nothing.
    while (start <= pluginsSetting.size()) {
        std::size_t end = pluginsSetting.find(u'|', start);
        if (end == std::u16string_view::npos) end = pluginsSetting.size();
        const std::u16string_view name = pluginsSetting.substr(start, end - start);
        for (const ReportPlugin& plugin : registered) {
            if (!name.empty() && SameReporterText(plugin.name, name)) {
                if (plugin.isSection == sections) selected.push_back(plugin);
                // The search stops at the first registered plug-in of that name. If its kind does
                // not match, a later plug-in of the same name is not tried.
                break;
            }
        }
        start = end + 1;
    }
    return selected;
}

std::u16string CallReportPlugin(const ReportPlugin& plugin, ICrashException* exc) {
    const ReportPluginCallbacks& c = plugin.callbacks;
    // The first callback that is set wins; a plug-in with none gives empty text.
    if (c.a) return FromUtf8(c.a());
    if (c.w) return c.w();
    if (c.exA) return FromUtf8(c.exA(exc));
    if (c.exW) return c.exW(exc);
    return {};
}

}  // namespace brevant::crashreport
