// The settings object over scripted module blocks: lookups, the main-settings fall-back,
// setters, assistants, lists, and the operations' slot order.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "crashreport/settings/crash_settings.h"
#include "crashreport/settings/default_settings.h"
#include "scripted_settings.h"

namespace brevant::crashreport {
namespace {

// Each test scripts the program module's settings stream in a ScriptedHost; objects for one module
// share the host's block for it.
class CrashSettingsTest : public ::testing::Test {
protected:
    // The main settings are global, so each test clears them.
    void TearDown() override { CrashSettings::SetMainSettings(nullptr); }
    RefPtr<CrashSettings> Program(StreamBuilder stream) {
        // The stream must be set before Create, which loads it into the module's block.
        host.streams[ScriptedHost::kProgram] = stream.End();
        return CrashSettings::Create(host, ScriptedHost::kProgram);
    }
    ScriptedHost host;
};

TEST_F(CrashSettingsTest, ReadsTheFirstRecordOfANameExactlyAndFallsBackToTheBuiltInDefaults) {
    // There are two SmtpPort records, and the first one wins. The record "enabled" differs from
    // the Enabled setting only in letter case and does not set it.
    auto settings = Program(StreamBuilder()
                                .Int("SmtpPort", 25)
                                .Int("SmtpPort", 0)
                                .Bool("enabled", true)
                                .Int("FocusedBtn", 3)
                                .Text("MailAddr", "help@example.org"));
    EXPECT_TRUE(settings->IsValid());
    EXPECT_EQ(settings->GetSmtpPort(), 25);
    EXPECT_FALSE(settings->Enabled()) << "a record named enabled must not set Enabled";
    EXPECT_EQ(settings->GetFocusedButton(), 3);
    // The boolean getter gives false for a record stored as an integer, even for 3.
    EXPECT_FALSE(settings->GetPropBool("FocusedBtn")) << "an integer read as a boolean";
    EXPECT_EQ(settings->GetAutoDelay(), 60) << "absent from the block: built-in default";
    EXPECT_EQ(settings->GetBugReportFile(), u"bugreport.mbr");
    EXPECT_EQ(settings->GetMailAddr(), u"help@example.org");
    EXPECT_EQ(settings->GetPropStr("NoSuchSetting"), u"");
    // Five records are stored, the duplicate included.
    EXPECT_EQ(host.blocks[ScriptedHost::kProgram]->propCount, 5);
}

TEST_F(CrashSettingsTest, SettersRespectTheStoredTypeAndWriteIntoTheSharedBlockUntilReload) {
    auto first = Program(StreamBuilder().Int("FocusedBtn", 0).Text("TitleBar", "%appname%"));
    // Made for the same module, so both objects use one block.
    auto second = CrashSettings::Create(host, ScriptedHost::kProgram);

    // A setter of another type fails on an existing integer property; the Dw setter writes it.
    EXPECT_FALSE(first->SetPropBool("FocusedBtn", true));
    EXPECT_TRUE(first->SetPropDw("FocusedBtn", 5));
    EXPECT_EQ(second->GetFocusedButton(), 5) << "both objects share the module's block";

    // An unknown name is created with the setter's type, text here, and from then on refuses an
    // int.
    EXPECT_TRUE(first->SetPropStr("Invented", u"new"));
    EXPECT_EQ(second->GetPropStr("Invented"), u"new");
    EXPECT_FALSE(first->SetPropInt("Invented", 1)) << "the created property is a text";

    first->SetTitleBar(u"");
    EXPECT_EQ(second->GetTitleBar(), u"") << "an empty text is stored, not the default";

    // Reload on either object rereads the stream into the shared block, so both objects lose every
    // change made since. The title goes back to the stream's "%appname%", expanded.
    second->Reload();
    EXPECT_EQ(first->GetFocusedButton(), 0);
    EXPECT_EQ(first->GetPropStr("Invented"), u"");
    EXPECT_EQ(first->GetTitleBar(), u"Brevant.exe");
}

TEST_F(CrashSettingsTest, AnObjectWithoutBlockReadsDefaultsAndRefusesEverySetter) {
    // A handle with no stream gives an invalid object: its getters give the built-in defaults and
    // its setters fail.
    auto settings = CrashSettings::Create(host, reinterpret_cast<ModuleHandle>(0x7000));
    EXPECT_FALSE(settings->IsValid());
    EXPECT_FALSE(settings->SetPropBool("AutoSave", false));
    EXPECT_TRUE(settings->GetAutoSave());
    EXPECT_EQ(settings->GetPleaseWaitText(), u"Please wait a moment...");
}

TEST_F(CrashSettingsTest, OtherModulesFallBackToTheMainSettingsBeforeTheDefaults) {
    // The main stream sets AutoSave and MailSubj; the library's stream sets only ShowDisAsm.
    auto main = Program(StreamBuilder().Bool("AutoSave", false).Text("MailSubj", "%modname% failed"));
    CrashSettings::SetMainSettings(main);
    host.streams[ScriptedHost::kLibrary] = StreamBuilder().Bool("ShowDisAsm", false).End();
    auto library = CrashSettings::Create(host, ScriptedHost::kLibrary);

    EXPECT_FALSE(library->GetShowDisAsm()) << "its own value";
    EXPECT_FALSE(library->GetAutoSave()) << "the main module's value, not the default true";
    // Counts host expansions from here on.
    host.expansions = 0;
    // The main module's raw text is expanded with the library's names, so %modname% becomes
    // "plugin.dll", in a single expansion.
    EXPECT_EQ(library->GetMailSubject(), u"plugin.dll failed") << "the main text, expanded once for the library";
    EXPECT_EQ(host.expansions, 1);
    EXPECT_EQ(library->GetAutoDelay(), 60) << "the main object ends at the defaults";
    // The main object consults neither the library nor any other module, so it keeps the default.
    EXPECT_TRUE(main->GetShowDisAsm()) << "the main object never asks other modules";
}

TEST_F(CrashSettingsTest, TextsAreExpandedExceptTheFrozenMessageAndKeepTheExceptionPlaceholders) {
    auto settings = Program(StreamBuilder()
                                .Text("TitleBar", "%appname%")
                                .Text("FrozenMsg", "%appname% froze")
                                .Text("BugTrTitle", "%appname%, %exceptMsg%"));
    EXPECT_EQ(settings->GetTitleBar(), u"Brevant.exe");
    // The frozen message comes back raw.
    EXPECT_EQ(settings->GetFrozenMsg(), u"%appname% froze");
    // The exception placeholders are handed to the host as the exception's own values, so they
    // survive the expansion.
    settings->GetBugTrackerTitle();
    EXPECT_EQ(host.lastException.exceptionClass, u"%exceptClass%");
    EXPECT_EQ(host.lastException.errorDetails, u"%errorDetails%");
    EXPECT_EQ(host.lastException.bugReport, u"%bugReport%");
    EXPECT_EQ(host.lastException.exceptionMessage, u"%exceptMsg%");
    // The HTTP and SMTP servers are 8-bit strings.
    EXPECT_EQ(settings->GetHttpServer(), "") << "8-bit text, empty by default";
    settings->SetSmtpServer("mail.example.org");
    EXPECT_EQ(settings->GetSmtpServer(), "mail.example.org");
}

// LinkInSettings is the inverse of NoSettings, and LinkInMapFile is true when MinDebugInfo is
// empty. CrashOnOverrun needs CrashOnBuffer without CrashOnUnderrun, and CrashOnUnderrun needs
// both. So case 2 (buffer only) gives overrun, case 3 (both) underrun, and case 4 (underrun alone)
// neither.
TEST_F(CrashSettingsTest, DerivedSwitchesCombineTheirSettings) {
    struct Case {
        bool noSettings, crashOnBuffer, crashOnUnderrun, mapFileEmpty;
        bool linkIn, overrun, underrun;
    };
    for (const Case& c :
         {Case{false, false, false, true, true, false, false}, Case{true, true, false, false, false, true, false},
          Case{false, true, true, true, true, false, true}, Case{false, false, true, true, true, false, false}}) {
        StreamBuilder stream;
        stream.Bool("NoSettings", c.noSettings).Bool("CrashOnBuffer", c.crashOnBuffer);
        stream.Bool("CrashOnUnderrun", c.crashOnUnderrun).Text("MinDebugInfo", c.mapFileEmpty ? "" : "x");
        // The previous case's object is gone by then, so its block is freed and the new stream is
        // loaded.
        auto settings = Program(stream);
        EXPECT_EQ(settings->LinkInSettings(), c.linkIn);
        EXPECT_EQ(settings->LinkInMapFile(), c.mapFileEmpty);
        EXPECT_EQ(settings->CrashOnOverrun(), c.overrun);
        EXPECT_EQ(settings->CrashOnUnderrun(), c.underrun);
    }
}

TEST_F(CrashSettingsTest, VersionVarIsReadThroughTheHostOnlyWhenAnOffsetIsSet) {
    // Without a VersionVar offset the host is never asked, and the text is empty.
    auto without = Program(StreamBuilder());
    EXPECT_TRUE(host.versionOffsets.empty());
    EXPECT_EQ(without->VersionVar(), u"");
    without = nullptr;  // frees the block, so the next object loads the new stream
    auto with = Program(StreamBuilder().Int("VersionVar", 0x1234));
    // The stored offset is passed to the host as is; the version text is the scripted host's
    // answer.
    EXPECT_EQ(host.versionOffsets, std::vector<std::int32_t>{0x1234});
    EXPECT_EQ(with->VersionVar(), u"7.1.2");
}

TEST_F(CrashSettingsTest, AssistantsAreFoundByNameUntilTheFirstEmptyDefinition) {
    // A definition reads name|title|forms. Assistant2 is missing, so the search stops before
    // Assistant3.
    auto settings = Program(StreamBuilder()
                                .Int("ScrShotDepth", 8)
                                .Text("Assistant1", "SendAssistant|Send Assistant|ContactForm|DetailsForm|ScrShotForm")
                                .Text("Assistant3", "PrintAssistant|Print Assistant|ContactForm"));
    // The lookup by name ignores letter case.
    AssistantRef send = settings->GetAssistant(u"sendassistant");
    ASSERT_TRUE(send);
    EXPECT_EQ(send->title, u"Send Assistant");
    ASSERT_EQ(send->forms.size(), 3u);
    EXPECT_EQ(send->forms[2].name, u"ScrShotForm");
    // A form's definition holds the bytes of its text, here the form's name.
    EXPECT_EQ(send->forms[1].definition,
              std::vector<std::uint8_t>({'D', 'e', 't', 'a', 'i', 'l', 's', 'F', 'o', 'r', 'm'}));
    EXPECT_FALSE(settings->GetAssistant(u"PrintAssistant")) << "Assistant2 is missing, so 3 is never read";

    // Depth 0 drops the screenshot form. The assistant is built anew on the next lookup, with two
    // forms.
    settings->SetScreenShotDepth(0);
    send = settings->GetAssistant(u"SendAssistant");
    ASSERT_TRUE(send);
    ASSERT_EQ(send->forms.size(), 2u);
    EXPECT_EQ(send->forms[1].name, u"DetailsForm");
}

TEST_F(CrashSettingsTest, PluginsAreSwitchedInTheListIgnoringLetterCase) {
    auto settings = Program(StreamBuilder());
    EXPECT_TRUE(settings->GetPluginEnabled(u"Processes")) << "the built-in list";
    // Removal matches ignoring letter case and keeps the other entries in order.
    settings->SetPluginEnabled(u"PROCESSES", false);
    EXPECT_EQ(settings->GetPropStr("Plugins"), u"modules|hardware");
    settings->SetPluginEnabled(u"Modules", true);
    EXPECT_EQ(settings->GetPropStr("Plugins"), u"modules|hardware") << "already there";
    // A name already present adds nothing; a new one goes at the end after a "|".
    settings->SetPluginEnabled(u"threads", true);
    EXPECT_EQ(settings->GetPropStr("Plugins"), u"modules|hardware|threads");
    settings->SetPropStr("Plugins", u"");
    // In an empty list the name is added without a separator.
    settings->SetPluginEnabled(u"modules", true);
    EXPECT_EQ(settings->GetPropStr("Plugins"), u"modules");
}

TEST_F(CrashSettingsTest, AdditionalFieldsAndAttachmentsAreBuiltOnceAndFieldChangesRewriteTheSetting) {
    auto settings = Program(StreamBuilder()
                                .Text("AddFields", "customer=ACME|ticket=42")
                                .Text("AddAttachs", "c:\\log.txt>log.txt>logs.zip>logfile"));
    ICrashFields* fields = settings->GetAdditionalFields();
    ASSERT_NE(fields, nullptr);
    // The same object is returned on each call, so it is built once.
    EXPECT_EQ(fields, settings->GetAdditionalFields());
    EXPECT_EQ(fields->GetContent(u"ticket"), u"42");
    // Changing a field rewrites the AddFields setting at once.
    fields->SetContent(u"ticket", u"43");
    EXPECT_EQ(settings->GetPropStr("AddFields"), u"customer=ACME|ticket=43");

    // The '>'-separated definition gives one attachment: its third part is the zip name, the
    // fourth the field name.
    CrashAttachments* attachments = settings->GetAdditionalAttachments();
    ASSERT_EQ(attachments->Count(), 1u);
    EXPECT_EQ(attachments->Items()[0].zipName, u"logs.zip");
    EXPECT_EQ(attachments->Items()[0].fieldName, u"logfile");
}

TEST_F(CrashSettingsTest, ThePropertyArrayStartsWith147EntriesAndGrowsBy20) {
    StreamBuilder stream;
    // Exactly 147 records fill the first array.
    for (int i = 0; i < 147; ++i) stream.Int("P" + std::to_string(i), i);
    auto settings = Program(stream);
    ModuleSettingsBlock* block = host.blocks[ScriptedHost::kProgram];
    EXPECT_EQ(block->propCap, 147);
    // One more grows it by 20, to 167. The next 20 bring the count to 168, past 167, so the
    // capacity grows to 187.
    settings->SetPropInt("Extra1", 1);
    EXPECT_EQ(block->propCap, 167);
    for (int i = 2; i <= 21; ++i) settings->SetPropInt("Extra" + std::to_string(i), i);
    EXPECT_EQ(block->propCount, 168);
    EXPECT_EQ(block->propCap, 187);
    // Growth keeps the existing entries.
    EXPECT_EQ(settings->GetPropInt("P146"), 146);
}

TEST_F(CrashSettingsTest, TheFacesAnswerTheirIdentifiersAndReferencesKeepTheObjectAlive) {
    auto settings = Program(StreamBuilder());
    void* face = nullptr;
    // Asked by identifier, the object hands out its extended face.
    ASSERT_EQ(settings->QueryInterface(kCrashSettingsExId, &face), kInterfaceFound);
    auto* ex = static_cast<ICrashSettingsEx*>(face);
    EXPECT_EQ(ex->GetSelf(), settings.get());
    EXPECT_TRUE(ex->GetPropBool("AutoSave"));
    // Gives back the reference the query handed out.
    ex->Release();
    // An unknown identifier fails and clears the out pointer.
    EXPECT_EQ(settings->QueryInterface(InterfaceId{1, 2, 3, {}}, &face), kInterfaceMissing);
    EXPECT_EQ(face, nullptr);

    // A reference held through a face keeps the object and its block alive after the smart pointer
    // lets go; the last Release frees the block.
    ICrashModuleSettings* moduleFace = settings.get();
    moduleFace->AddRef();
    settings = nullptr;
    EXPECT_EQ(host.blocks.size(), 1u) << "a face still holds the object and its block";
    moduleFace->Release();
    EXPECT_TRUE(host.blocks.empty());
}

TEST(DefaultSettingsTable, Holds137UniqueSettingsWithTheBuiltInValues) {
    // The built-in table holds 137 settings, each name once.
    const auto table = DefaultSettingsTable();
    EXPECT_EQ(table.size(), 137u);
    std::set<std::string> names;
    for (const SettingsProperty& property : table) EXPECT_TRUE(names.insert(property.name).second) << property.name;
    EXPECT_EQ(FindDefaultSetting("FreezeTimeout")->vInt, 60);
    EXPECT_EQ(FindDefaultSetting("PrepAttMsg")->vStr, u"Prepare attachments...");
    EXPECT_EQ(FindDefaultSetting("BugTrDescr")->vStr, u"error details: \r\n%errorDetails%");
    EXPECT_TRUE(FindDefaultSetting("NoSettings")->vBool);
    // Settings without a built-in default give null.
    EXPECT_EQ(FindDefaultSetting("CrashOnBuffer"), nullptr) << "no built-in default";
    EXPECT_EQ(FindDefaultSetting("Assistant1"), nullptr);
}

// The operations must sit in the documented slots, so that code calling through the table by
// slot number (another module's copy of the crash reporter) reaches the right one.
const char* const kCrashSettingsSlots[] = {
    "Module",
    "GetAutoSave",
    "SetAutoSave",
    "GetAutoSaveIfNotSent",
    "SetAutoSaveIfNotSent",
    "GetAutoSend",
    "SetAutoSend",
    "GetAutoSendPrgrBox",
    "SetAutoSendPrgrBox",
    "GetAutoClipboard",
    "SetAutoClipboard",
    "GetSuspendThreads",
    "SetSuspendThreads",
    "GetShowPleaseWaitBox",
    "SetShowPleaseWaitBox",
    "GetAutoContinue",
    "SetAutoContinue",
    "GetAutoRestart",
    "SetAutoRestart",
    "GetAutoClose",
    "SetAutoClose",
    "GetAutoDelay",
    "SetAutoDelay",
    "GetSendBtnVisible",
    "GetSaveBtnVisible",
    "GetPrintBtnVisible",
    "GetShowBtnVisible",
    "GetContinueBtnVisible",
    "GetRestartBtnVisible",
    "GetCloseBtnVisible",
    "SetSendBtnVisible",
    "SetSaveBtnVisible",
    "SetPrintBtnVisible",
    "SetShowBtnVisible",
    "SetContinueBtnVisible",
    "SetRestartBtnVisible",
    "SetCloseBtnVisible",
    "GetFocusedButton",
    "SetFocusedButton",
    "GetSendAssistant",
    "SetSendAssistant",
    "GetSaveAssistant",
    "SetSaveAssistant",
    "GetPrintAssistant",
    "SetPrintAssistant",
    "GetAutoShowBugReport",
    "SetAutoShowBugReport",
    "GetNoOwnerDrawButtons",
    "SetNoOwnerDrawButtons",
    "GetSendInBackground",
    "SetSendInBackground",
    "GetMailAddr",
    "SetMailAddr",
    "GetUploadToFogBugz",
    "SetUploadToFogBugz",
    "GetUploadToBugZilla",
    "SetUploadToBugZilla",
    "GetUploadToMantis",
    "SetUploadToMantis",
    "GetUploadToCustomScript",
    "SetUploadToCustomScript",
    "GetHttpServer",
    "SetHttpServer",
    "GetHttpSsl",
    "SetHttpSsl",
    "GetHttpPort",
    "SetHttpPort",
    "GetHttpAccount",
    "SetHttpAccount",
    "GetHttpPassword",
    "SetHttpPassword",
    "GetBugTrackerAccount",
    "SetBugTrackerAccount",
    "GetBugTrackerPassword",
    "SetBugTrackerPassword",
    "GetBugTrackerProject",
    "SetBugTrackerProject",
    "GetBugTrackerArea",
    "SetBugTrackerArea",
    "GetBugTrackerAssignTo",
    "SetBugTrackerAssignTo",
    "GetMailAsSmtpServer",
    "SetMailAsSmtpServer",
    "GetMailAsSmtpClient",
    "SetMailAsSmtpClient",
    "GetSmtpServer",
    "SetSmtpServer",
    "GetSmtpSsl",
    "SetSmtpSsl",
    "GetSmtpTls",
    "SetSmtpTls",
    "GetSmtpPort",
    "SetSmtpPort",
    "GetSmtpAccount",
    "SetSmtpAccount",
    "GetSmtpPassword",
    "SetSmtpPassword",
    "GetMailViaMapi",
    "SetMailViaMapi",
    "GetMailViaMailto",
    "SetMailViaMailto",
    "GetMailFrom",
    "SetMailFrom",
    "GetAdditionalFields",
    "GetAttachBugReport",
    "SetAttachBugReport",
    "GetAttachBugReportFile",
    "SetAttachBugReportFile",
    "GetDeleteBugReportFile",
    "SetDeleteBugReportFile",
    "GetBugReportSendAs",
    "SetBugReportSendAs",
    "GetBugReportZip",
    "SetBugReportZip",
    "GetScreenShotDepth",
    "SetScreenShotDepth",
    "GetScreenShotAppOnly",
    "SetScreenShotAppOnly",
    "GetScreenShotSendAs",
    "SetScreenShotSendAs",
    "GetScreenShotZip",
    "SetScreenShotZip",
    "GetAdditionalAttachments",
    "GetBugReportFile",
    "SetBugReportFile",
    "GetAppendBugReports",
    "SetAppendBugReports",
    "GetBugReportFileSize",
    "SetBugReportFileSize",
    "GetNoDupExcepts",
    "SetNoDupExcepts",
    "GetNoDupFreezes",
    "SetNoDupFreezes",
    "GetDupExceptDef",
    "SetDupExceptDef",
    "GetDupFreezeDef",
    "SetDupFreezeDef",
    "GetListThreads",
    "SetListThreads",
    "GetShowCpuRegisters",
    "SetShowCpuRegisters",
    "GetShowStackDump",
    "SetShowStackDump",
    "GetShowDisAsm",
    "SetShowDisAsm",
    "GetHideUglyItems",
    "SetHideUglyItems",
    "GetShowRelativeAddrs",
    "SetShowRelativeAddrs",
    "GetShowRelativeLines",
    "SetShowRelativeLines",
    "GetFormatDisassembly",
    "SetFormatDisassembly",
    "GetLimitDisassembly",
    "SetLimitDisassembly",
    "GetPluginEnabled",
    "SetPluginEnabled",
    "VersionVar",
    "GetAssistant",
    "GetTitleBar",
    "SetTitleBar",
    "GetExceptMsg",
    "SetExceptMsg",
    "GetFrozenMsg",
    "SetFrozenMsg",
    "GetBitFaultMsg",
    "SetBitFaultMsg",
    "GetSendBtnCaption",
    "GetSaveBtnCaption",
    "GetPrintBtnCaption",
    "GetShowBtnCaption",
    "GetContinueBtnCaption",
    "GetRestartBtnCaption",
    "GetCloseBtnCaption",
    "SetSendBtnCaption",
    "SetSaveBtnCaption",
    "SetPrintBtnCaption",
    "SetShowBtnCaption",
    "SetContinueBtnCaption",
    "SetRestartBtnCaption",
    "SetCloseBtnCaption",
    "GetOkBtnCaption",
    "GetDetailsBtnCaption",
    "SetOkBtnCaption",
    "SetDetailsBtnCaption",
    "GetPleaseWaitTitle",
    "GetPleaseWaitText",
    "SetPleaseWaitTitle",
    "SetPleaseWaitText",
    "GetBugTrackerTitle",
    "SetBugTrackerTitle",
    "GetBugTrackerDescription",
    "SetBugTrackerDescription",
    "GetMailSubject",
    "SetMailSubject",
    "GetMailBody",
    "SetMailBody",
    "GetSendBoxTitle",
    "SetSendBoxTitle",
    "GetPrepareAttachMsg",
    "SetPrepareAttachMsg",
    "GetMxLookupMsg",
    "SetMxLookupMsg",
    "GetConnectMsg",
    "SetConnectMsg",
    "GetSendMailMsg",
    "SetSendMailMsg",
    "GetFieldsMsg",
    "SetFieldsMsg",
    "GetSendAttachMsg",
    "SetSendAttachMsg",
    "GetSendFinalizeMsg",
    "SetSendFinalizeMsg",
    "GetSendFailureMsg",
    "SetSendFailureMsg",
};
// Slot names for the module-settings operations, which follow the common ones in one table.
const char* const kCrashModuleSettingsSlots[] = {
    "IsValid",
    "Enabled",
    "LinkInSettings",
    "LinkInMapFile",
    "CheckFileCrc",
    "CheckForFreeze",
    "FreezeTimeout",
    "GetWindowsLogo",
    "SetWindowsLogo",
    "ReportLeaks",
    "CrashOnOverrun",
    "CrashOnUnderrun",
    "GetFilter1Classes",
    "GetFilter2Classes",
    "SetFilter1Classes",
    "SetFilter2Classes",
    "GetFilter1NoBugReport",
    "GetFilter2NoBugReport",
    "GetGeneralNoBugReport",
    "SetFilter1NoBugReport",
    "SetFilter2NoBugReport",
    "SetGeneralNoBugReport",
    "GetFilter1NoScreenShot",
    "GetFilter2NoScreenShot",
    "GetGeneralNoScreenShot",
    "SetFilter1NoScreenShot",
    "SetFilter2NoScreenShot",
    "SetGeneralNoScreenShot",
    "GetFilter1NoSuspend",
    "GetFilter2NoSuspend",
    "GetGeneralNoSuspend",
    "SetFilter1NoSuspend",
    "SetFilter2NoSuspend",
    "SetGeneralNoSuspend",
    "GetFilter1NoHandlers",
    "GetFilter2NoHandlers",
    "GetGeneralNoHandlers",
    "SetFilter1NoHandlers",
    "SetFilter2NoHandlers",
    "SetGeneralNoHandlers",
    "GetFilter1ShowSetting",
    "GetFilter2ShowSetting",
    "GetGeneralShowSetting",
    "SetFilter1ShowSetting",
    "SetFilter2ShowSetting",
    "SetGeneralShowSetting",
    "GetFilter1Assistant",
    "GetFilter2Assistant",
    "GetGeneralAssistant",
    "SetFilter1Assistant",
    "SetFilter2Assistant",
    "SetGeneralAssistant",
    "Reload",
};

// Itanium C++ ABI: a pointer to a virtual member function holds 1 + the byte offset of its slot.
template <typename Member>
std::size_t SlotOf(Member member) {
    // Reads the first pointer-sized word of the member pointer. For slot 3 with 8-byte pointers
    // the word is 1 + 24 = 25, and (25 - 1) / 8 = 3.
    std::uintptr_t raw = 0;
    std::memcpy(&raw, &member, sizeof raw);
    return (raw - 1) / sizeof(void*);
}

TEST(CrashSettingsFaces, OperationsSitInTheDocumentedSlots) {
    std::vector<std::string> names;
    std::vector<std::size_t> slots;
// Each X-macro expansion records one operation's name and slot, in declaration order.
#define BREVANT_RECORD_SLOT(kind, op, property) \
    names.push_back(#op);                       \
    slots.push_back(SlotOf(&ICrashModuleSettings::op));
    // Both lists are taken through ICrashModuleSettings, so the common operations come first in
    // its table.
    CRASH_SETTINGS_OPERATIONS(BREVANT_RECORD_SLOT)
    CRASH_MODULE_SETTINGS_OPERATIONS(BREVANT_RECORD_SLOT)
#undef BREVANT_RECORD_SLOT
    std::vector<std::string> expected(std::begin(kCrashSettingsSlots), std::end(kCrashSettingsSlots));
    expected.insert(expected.end(), std::begin(kCrashModuleSettingsSlots), std::end(kCrashModuleSettingsSlots));
    ASSERT_EQ(names, expected);
    // The operations take consecutive slots starting at 3, with no gaps.
    for (std::size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i], i + 3) << names[i];
    // On the extended face, GetPropBool sits in slot 3 and GetSelf in slot 9.
    EXPECT_EQ(SlotOf(&ICrashSettingsEx::GetPropBool), 3u);
    EXPECT_EQ(SlotOf(&ICrashSettingsEx::GetSelf), 9u);
}

}  // namespace
}  // namespace brevant::crashreport
