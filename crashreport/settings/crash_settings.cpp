/*
 * Keeps the settings of one module. The constructor takes the module's shared block from the host,
 * and reads go through ReadProperty. That method looks in the block first, then falls back to the
 * main settings for other modules or to the built-in defaults for the main module. Writes go only
 * to BlockForWriting under the block's lock. A global main-settings slot behind its own mutex
 * links every object to the main one. Text settings are expanded by the host. Assistants are built
 * from the "Assistant1", "Assistant2" ... texts, and forms are remembered in a cache that lives in
 * the shared block.
 */
#include "crashreport/settings/crash_settings.h"

#include <utility>

#include "base/utf16_text.h"
#include "crashreport/api/assistant_interfaces.h"
#include "crashreport/report/report_text.h"
#include "crashreport/settings/default_settings.h"

namespace brevant::crashreport {

namespace {

// Never destroyed: the crash reporter's stop, after every static destructor, still lets go of
// the main settings.
std::mutex& MainSettingsLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
RefPtr<CrashSettings>& MainSettingsSlot() {
    static auto* slot = new RefPtr<CrashSettings>;
    return *slot;
}

}  // namespace

std::string NarrowText(std::u16string_view text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t unit : text) narrow += unit < 256 ? static_cast<char>(unit) : '?';
    return narrow;
}

std::u16string WidenText(std::string_view text) {
    return FromLatin1(text);
}

RefPtr<CrashSettings> CrashSettings::Create(SettingsHost& host, ModuleHandle module) {
    return RefPtr<CrashSettings>(new CrashSettings(host, module));
}

void CrashSettings::SetMainSettings(RefPtr<CrashSettings> main) {
    std::lock_guard guard(MainSettingsLock());
    // Replacing the slot drops the reference to the previous main settings while the lock is held.
    MainSettingsSlot() = std::move(main);
}

RefPtr<CrashSettings> CrashSettings::MainSettings() {
    std::lock_guard guard(MainSettingsLock());
    // Returns a copy of the pointer, so the caller keeps its own reference even if SetMainSettings
    // replaces the slot later.
    return MainSettingsSlot();
}

CrashSettings::CrashSettings(SettingsHost& host, ModuleHandle module) : host_(host) {
    // The block may be null. Then valid_ stays false and module_ stays null, BlockForWriting
    // refuses every write, and reads never find a block value.
    block_ = host_.AcquireModuleSettings(module);
    valid_ = block_ != nullptr;
    if (valid_) {
        module_ = module;
        // Runs only after module_ is set, because the host reads the version text for that module.
        ReadVersionVar();
    }
}

CrashSettings::~CrashSettings() {
    if (block_) host_.ReleaseModuleSettings(block_);
}

void CrashSettings::ReadVersionVar() {
    const std::int32_t offset = GetPropInt("VersionVar");
    // An offset of 0 means there is no version variable, and versionVar_ stays empty.
    if (offset == 0) return;
    if (std::optional<std::u16string> text = host_.ReadVersionText(module_, offset)) versionVar_ = std::move(*text);
}

std::optional<SettingsProperty> CrashSettings::FindProp(std::string_view name, bool useDefaults) {
    if (block_) {
        std::lock_guard guard(block_->valuesLock);
        // The property is copied while the lock is held, so a concurrent write to the block cannot
        // change the returned value.
        if (const SettingsProperty* property = FindBlockProperty(*block_, name)) return *property;
    }
    if (useDefaults) {
        if (const SettingsProperty* builtIn = FindDefaultSetting(name)) return *builtIn;
    }
    return std::nullopt;
}

bool CrashSettings::UsesDefaults() {
    const RefPtr<CrashSettings> main = MainSettings();
    // The defaults apply when there is no main settings object or when this object is for the main
    // module. Any other module's miss falls through to main instead.
    return !main || main->module_ == module_;
}

// A read takes the value of the first property found whatever its type (a boolean read as an
// integer gives 0); a module without the name asks the main settings, which end at the
// built-in defaults.
template <typename Value>
Value CrashSettings::ReadProperty(std::string_view name, Value SettingsProperty::*field,
                                  Value (CrashSettings::*mainRead)(std::string_view)) {
    const bool useDefaults = UsesDefaults();
    if (std::optional<SettingsProperty> property = FindProp(name, useDefaults)) return (*property).*field;
    // A module that uses the defaults and still finds nothing gets the zero value: false, 0 or
    // empty text.
    if (useDefaults) return Value{};
    const RefPtr<CrashSettings> main = MainSettings();
    // The main object itself uses the defaults, so this falls back only one level. For example,
    // module A lacks "X", so main's block is searched, then the built-in table, then the zero
    // value.
    return main ? ((*main).*mainRead)(name) : Value{};
}

bool CrashSettings::GetPropBool(std::string_view name) {
    return ReadProperty(name, &SettingsProperty::vBool, &CrashSettings::GetPropBool);
}

std::int32_t CrashSettings::GetPropInt(std::string_view name) {
    return ReadProperty(name, &SettingsProperty::vInt, &CrashSettings::GetPropInt);
}

std::u16string CrashSettings::GetPropStr(std::string_view name) {
    std::u16string text = UnexpandedText(name);
    // "FrozenMsg" is returned as stored, with no placeholder expansion.
    if (name == "FrozenMsg") return text;
    // A plain object passes the placeholders as their own replacements, so they survive in the
    // text for a later expansion with report values.
    return host_.ExpandPlaceholders(module_, text, PlaceholderTexts());
}

// The main settings lend their stored text, which is then expanded once, for this object's
// module: so "%modname%" names the module that asked, and text that one expansion inserted is
// never searched again.
std::u16string CrashSettings::UnexpandedText(std::string_view name) {
    return ReadProperty(name, &SettingsProperty::vStr, &CrashSettings::UnexpandedText);
}

std::u16string CrashSettings::TextForReport(std::string_view name, std::u16string_view report) {
    // The order here (class, details, whole report, message) must match the order in
    // PlaceholderTexts.
    return TextWithPlaceholders(
        name, {ReadReportHeaderField(report, u"exception class"), ReadReportSection(report, u"error details"),
               std::u16string(report), ReadReportHeaderField(report, u"exception message")});
}

std::u16string CrashSettings::TextWithPlaceholders(std::string_view name, const ExceptionPlaceholderTexts& texts) {
    // Expands from the unexpanded text so that the placeholders are still present and are replaced
    // in one pass.
    return host_.ExpandPlaceholders(module_, UnexpandedText(name), texts);
}

ExceptionPlaceholderTexts CrashSettings::PlaceholderTexts() {
    return {u"%exceptClass%", u"%errorDetails%", u"%bugReport%", u"%exceptMsg%"};
}

template <typename Store>
bool CrashSettings::WriteProperty(std::string_view name, TPropertyType type, Store store) {
    ModuleSettingsBlock* block = BlockForWriting();
    if (!block) return false;
    std::lock_guard guard(block->valuesLock);
    SettingsProperty* property = FindBlockProperty(*block, name);
    // A new property is created with the requested type, so the type check below passes for it.
    if (!property) property = &AppendProperty(*block, name, type);
    // An existing property of another type is left unchanged. For example, SetPropInt on a boolean
    // property returns false.
    if (property->typ != type) return false;
    store(*property);
    return true;
}

bool CrashSettings::SetPropBool(std::string_view name, bool value) {
    return WriteProperty(name, TPropertyType::ptBoolean, [&](SettingsProperty& p) { p.vBool = value; });
}

bool CrashSettings::SetPropInt(std::string_view name, std::int32_t value) {
    return WriteProperty(name, TPropertyType::ptInteger, [&](SettingsProperty& p) { p.vInt = value; });
}

bool CrashSettings::SetPropStr(std::string_view name, std::u16string_view value) {
    return WriteProperty(name, TPropertyType::ptString, [&](SettingsProperty& p) { p.vStr.assign(value); });
}

bool CrashSettings::GetPluginEnabled(std::u16string_view plugin) {
    return ListContains(GetPropStr("Plugins"), plugin);
}

void CrashSettings::SetPluginEnabled(std::u16string_view plugin, bool enabled) {
    const std::u16string list = GetPropStr("Plugins");
    const std::u16string changed = enabled ? ListWithItem(list, plugin) : ListWithoutItem(list, plugin);
    // Writes only when the list really changes, so a no-op call never creates or rewrites
    // "Plugins" in the writing block.
    if (changed != list) SetPropStr("Plugins", changed);
}

AssistantRef CrashSettings::GetAssistant(std::u16string_view name) {
    std::optional<AssistantDefinition> definition =
        FindAssistantDefinition([this](int number) { return GetPropStr("Assistant" + std::to_string(number)); }, name);
    if (!definition) return nullptr;
    // The screenshot form is dropped when screenshots are off or the screenshot depth is 0.
    if (ScreenshotsOff() || GetScreenShotDepth() == 0) DropScreenshotForm(*definition);

    auto assistant = std::make_shared<BuiltAssistant>();
    assistant->name = definition->name;
    assistant->title = definition->title;
    std::vector<std::vector<std::uint8_t>> definitions = host_.FormResources(module_, definition->formNames);
    // Names and resources are paired by index, and the loop stops at the shorter list, so forms
    // without a returned resource are left out.
    for (std::size_t i = 0; i < definition->formNames.size() && i < definitions.size(); ++i) {
        assistant->forms.push_back({definition->formNames[i], std::move(definitions[i])});
    }
    return assistant;
}

ICrashFields* CrashSettings::GetAdditionalFields() {
    std::lock_guard guard(listsLock_);
    // Built once under listsLock_. Later calls return the same object, even after the "AddFields"
    // setting changes.
    if (!addFields_) addFields_ = CrashFields::FromAddFields(GetPropStr("AddFields"), this);
    return addFields_.get();
}

void CrashSettings::WriteAddFields(std::u16string_view addFieldsText) {
    SetPropStr("AddFields", addFieldsText);
}

CrashAttachments* CrashSettings::GetAdditionalAttachments() {
    std::lock_guard guard(listsLock_);
    if (!addAttachs_) {
        addAttachs_ = std::make_unique<CrashAttachments>();
        // Filled once, like the fields above. Later changes to "AddAttachs" are not seen by an
        // object that was already built.
        FillFromAddAttachs(*addAttachs_, GetPropStr("AddAttachs"));
    }
    return addAttachs_.get();
}

CrashFields* CrashSettings::FormCache() {
    if (!block_) return nullptr;
    std::lock_guard guard(block_->valuesLock);
    // The cache lives in the shared block, so every settings object of the module sees the same
    // values. The block lock guards its creation.
    if (!block_->formCache) {
        block_->formCache = CrashFields::Create();
        block_->formCache->AcceptData();
    }
    return block_->formCache.get();
}

namespace {

// Edits keep their text, check boxes "+" or "-".
std::optional<std::u16string> CachedValueOf(INVItem& item) {
    if (INVEdit* edit = item.AsEdit()) return edit->Text();
    if (INVCheckBox* check = item.AsCheckBox()) return std::u16string(check->Checked() ? u"+" : u"-");
    return std::nullopt;
}

// Gives the item its cached value; false when the cache has none for it.
bool RestoreCachedValue(INVItem& item, CrashFields& cache) {
    if (cache.FindItem(item.Name()) < 0) return false;
    const std::u16string value = cache.GetContent(item.Name());
    if (INVEdit* edit = item.AsEdit()) edit->SetText(value);
    // Any value other than "+" unchecks the box.
    if (INVCheckBox* check = item.AsCheckBox()) check->SetChecked(value == u"+");
    return true;
}

}  // namespace

void CrashSettings::FillFormCache(INVAssistant* assistant) {
    // Does nothing for a null assistant or for an object without a block.
    CrashFields* cache = assistant ? FormCache() : nullptr;
    if (!cache) return;
    for (int f = 0; f < assistant->FormCount(); ++f) {
        INVForm& form = *assistant->Form(f);
        // Only forms closed with OK are stored, so input from a cancelled form is not remembered.
        if (form.ModalResult() != TNVModalResult::nvmOk) continue;
        for (int i = 0; i < form.ItemCount(); ++i) {
            INVItem& item = *form.Item(i);
            if (std::optional<std::u16string> value = CachedValueOf(item)) cache->SetContent(item.Name(), *value);
        }
    }
}

void CrashSettings::ReadFormCache(INVAssistant* assistant) {
    CrashFields* cache = assistant ? FormCache() : nullptr;
    if (!cache) return;
    for (int f = 0; f < assistant->FormCount(); ++f) {
        INVForm& form = *assistant->Form(f);
        int restored = 0;
        bool everyValueRestored = true;
        for (int i = 0; i < form.ItemCount(); ++i) {
            INVItem& item = *form.Item(i);
            // Items that are neither edits nor check boxes neither count as restored nor as
            // missing.
            if (!CachedValueOf(item)) continue;
            if (RestoreCachedValue(item, *cache)) {
                ++restored;
            } else {
                everyValueRestored = false;
            }
        }
        INVItem& continueButton = *form.Item(kContinueButton);
        // Focus moves to the continue button only when the cache filled every storable item. A
        // form with two edits and one cached value gets restored 1 and everyValueRestored false,
        // so its focus stays. A form with no storable items has restored 0 and is also left alone.
        if (restored > 0 && everyValueRestored && continueButton.Enabled()) form.SetActiveControl(continueButton.Name());
    }
}

void CrashSettings::Reload() {
    // Without a block there is nothing to reload.
    if (block_) host_.ReloadModuleSettings(*block_);
}

}  // namespace brevant::crashreport
