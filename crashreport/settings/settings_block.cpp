/*
 * Keeps a module block's property list and its capacity counters in step. AddLoadedProperties and
 * ClearProperties take the block's valuesLock themselves, while AppendProperty and
 * FindBlockProperty rely on their caller to hold it. Each append goes through one helper that
 * advances propCap by the block's growth rule and then adds the property to the deque.
 */
#include "crashreport/settings/settings_block.h"

#include <string>

namespace brevant::crashreport {

namespace {

// Only the counters change here; the deque grows on its own. With count 147 and capacity 147, the
// capacity becomes 167, then 187.
void MakeRoomForOne(ModuleSettingsBlock& block) {
    if (block.propCap == 0) {
        block.propCap = kInitialPropertyCapacity;
    } else if (block.propCount == block.propCap) {
        block.propCap += kPropertyCapacityGrowth;
    }
}

SettingsProperty& Append(ModuleSettingsBlock& block, SettingsProperty&& property) {
    MakeRoomForOne(block);
    block.props.push_back(std::move(property));
    ++block.propCount;
    return block.props.back();
}

}  // namespace

void AddLoadedProperties(ModuleSettingsBlock& block, SettingsStreamResult&& loaded) {
    // A stream whose header did not match adds nothing, and no lock is taken.
    if (!loaded.headerMatched) return;
    std::lock_guard guard(block.valuesLock);
    if (block.propCap == 0) block.propCap = kInitialPropertyCapacity;
    for (SettingsProperty& property : loaded.properties) Append(block, std::move(property));
}

SettingsProperty& AppendProperty(ModuleSettingsBlock& block, std::string_view name, TPropertyType type) {
    SettingsProperty property;
    property.name = std::string(name);
    property.typ = type;
    return Append(block, std::move(property));
}

SettingsProperty* FindBlockProperty(ModuleSettingsBlock& block, std::string_view name) {
    for (SettingsProperty& property : block.props) {
        if (property.name == name) return &property;
    }
    return nullptr;
}

// Zeroing propCap makes the next append start again at the initial capacity.
void ClearProperties(ModuleSettingsBlock& block) {
    std::lock_guard guard(block.valuesLock);
    block.props.clear();
    block.propCap = 0;
    block.propCount = 0;
}

}  // namespace brevant::crashreport
