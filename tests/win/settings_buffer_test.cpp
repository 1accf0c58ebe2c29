/*
 * Tests the per-process shared settings buffer, which is a named mutex plus a named file-mapping
 * section whose names end in the process id and which hold one settings block per module. The
 * fixture checks before and after each test that neither named object can be opened, so every test
 * must drop all its settings references. Tests follow blocks both through CrashSettings objects
 * and through AcquireModuleSettings and ReleaseModuleSettings directly. They check reference
 * counts, the order of the block list, shared values and Reload. The last test reads the mutex's
 * access list and compares its entries with the expected trustees.
 */
#include "crashreport/settings/win32/shared_settings_buffer.h"

#include <windows.h>
// After windows.h, which they build on.
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "crashreport/settings/crash_settings.h"
#include "crashreport/settings/win32/settings_lookup.h"
#include "crashreport/settings/win32/win32_settings_host.h"
#include "settings_test_modules.h"

namespace brevant::crashreport {
namespace {

std::wstring ProcessIdSuffix() {
    wchar_t suffix[16];
    // The suffix is lower-case hex after a dollar sign; for example, process id 4660 gives
    // "$1234". Sixteen characters hold the sign, up to eight digits and the terminator.
    std::swprintf(suffix, 16, L"$%x", static_cast<unsigned>(GetCurrentProcessId()));
    return suffix;
}

bool MutexExists() {
    // Only SYNCHRONIZE is asked for, to test whether the mutex exists, and the handle is closed at
    // once so the probe itself never keeps the named object alive.
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, (L"QuarrexSettingsMtx" + ProcessIdSuffix()).c_str());
    if (mutex != nullptr) CloseHandle(mutex);
    return mutex != nullptr;
}

bool SectionExists() {
    // The section gets the same probe, with read access only.
    HANDLE section = OpenFileMappingW(FILE_MAP_READ, FALSE, (L"QuarrexSettingsBuf2" + ProcessIdSuffix()).c_str());
    if (section != nullptr) CloseHandle(section);
    return section != nullptr;
}

std::wstring SidText(PSID sid) {
    wchar_t* text = nullptr;
    // A marker text instead of a failed assertion lets the trustee comparison show which entry
    // differs.
    if (!ConvertSidToStringSidW(sid, &text)) return L"<unreadable>";
    std::wstring result(text);
    LocalFree(text);
    return result;
}

std::wstring ProcessUserSidText() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"<no token>";
    // A fixed 512-byte buffer receives the TOKEN_USER data; if it is too small, the call fails and
    // the result is "<no user>".
    std::vector<BYTE> user(512);
    DWORD size = 0;
    const bool read = GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size);
    CloseHandle(token);
    // The SID is read from the buffer, so it stays usable after the token handle is closed.
    return read ? SidText(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid) : L"<no user>";
}

// Every test starts and must end without the shared buffer: nothing else in the tests keeps
// settings alive, so a leftover would be a reference never released.
class SharedSettingsBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(MutexExists());
        ASSERT_FALSE(SectionExists());
    }
    void TearDown() override {
        EXPECT_FALSE(MutexExists()) << "the named mutex outlived the last settings";
        EXPECT_FALSE(SectionExists()) << "the section outlived the last settings";
    }
};

TEST_F(SharedSettingsBufferTest, NamesEndInTheProcessIdInLowerCaseHexadecimal) {
    EXPECT_EQ(ToWide(SettingsMutexName()), L"QuarrexSettingsMtx" + ProcessIdSuffix());
    EXPECT_EQ(ToWide(SettingsSectionName()), L"QuarrexSettingsBuf2" + ProcessIdSuffix());
}

TEST_F(SharedSettingsBufferTest, NamedObjectsLiveExactlyAsLongAsSettingsObjects) {
    // The first settings object in the process creates both named objects.
    RefPtr<CrashSettings> first = SettingsForModule(nullptr);
    ASSERT_TRUE(first->IsValid());
    EXPECT_TRUE(MutexExists());
    EXPECT_TRUE(SectionExists());
    RefPtr<CrashSettings> second = CrashSettings::Create(ProcessSettingsHost(), TestProgramModule());
    // Dropping one of two holders keeps the objects; dropping the second at the end lets TearDown
    // confirm they are gone.
    first = nullptr;
    EXPECT_TRUE(MutexExists()) << "the second object still holds the buffer";
    EXPECT_TRUE(SectionExists());
    second = nullptr;
}

TEST_F(SharedSettingsBufferTest, AModuleWithoutSettingsNeverCreatesTheBuffer) {
    // Kernel32 has no settings resource, so there is no block, and the invalid settings object
    // creates neither named object.
    EXPECT_EQ(AcquireModuleSettings(Kernel32Module()), nullptr);
    RefPtr<CrashSettings> settings = CrashSettings::Create(ProcessSettingsHost(), Kernel32Module());
    EXPECT_FALSE(settings->IsValid());
    EXPECT_FALSE(MutexExists());
    EXPECT_FALSE(SectionExists());
}

TEST_F(SharedSettingsBufferTest, SettingsOfOneModuleShareTheirBlockUntilReload) {
    RefPtr<CrashSettings> first = SettingsForModule(nullptr);
    RefPtr<CrashSettings> second = CrashSettings::Create(ProcessSettingsHost(), TestProgramModule());
    // This value is kept to compare against after Reload, which must bring back the built value.
    const std::u16string builtMailAddress = second->GetMailAddr();

    // A change made through either object shows up in the other, since both use the test program's
    // single block.
    first->SetAutoDelay(17);
    second->SetMailAddr(u"someone@example.com");
    EXPECT_TRUE(first->SetPropStr("MadeAtRunTime", u"a new setting"));
    EXPECT_EQ(second->GetAutoDelay(), 17);
    EXPECT_EQ(first->GetMailAddr(), u"someone@example.com");
    EXPECT_EQ(second->GetPropStr("MadeAtRunTime"), u"a new setting");

    // Reload through one object resets the shared block for both, dropping values and properties
    // set at run time; 60 is the AutoDelay the built settings give.
    second->Reload();
    for (CrashSettings* settings : {first.get(), second.get()}) {
        EXPECT_EQ(settings->GetAutoDelay(), 60);
        EXPECT_EQ(settings->GetMailAddr(), builtMailAddress);
        EXPECT_FALSE(settings->FindProp("MadeAtRunTime", true).has_value());
    }
}

TEST_F(SharedSettingsBufferTest, BlocksAreCountedPerModuleAndUnlinkedWhenLastReleased) {
    // A second copy of the program mapped as an image is a second module carrying the settings
    // resource, so it gets a block of its own.
    LoadedProgram program(LoadedProgram::Mapping::InertImage);
    ASSERT_NE(program.Handle(), nullptr);
    ModuleSettingsBlock* testBlock = AcquireModuleSettings(TestProgramModule());
    ModuleSettingsBlock* sameBlock = AcquireModuleSettings(TestProgramModule());
    ModuleSettingsBlock* programBlock = AcquireModuleSettings(program.Handle());
    ASSERT_NE(testBlock, nullptr);
    ASSERT_NE(programBlock, nullptr);
    // Acquiring for the same module returns the same block and raises its count instead of adding
    // another block.
    EXPECT_EQ(sameBlock, testBlock);
    EXPECT_EQ(testBlock->refCount, 2);
    EXPECT_EQ(testBlock->module, TestProgramModule());
    EXPECT_EQ(testBlock->propCount, 137);
    // Blocks are linked in the order in which they were acquired.
    EXPECT_EQ(testBlock->next, programBlock);
    EXPECT_EQ(programBlock->refCount, 1);
    EXPECT_EQ(programBlock->next, nullptr);

    ReleaseModuleSettings(sameBlock);
    EXPECT_EQ(testBlock->refCount, 1);
    // The count reaches zero here, so the block is unlinked.
    ReleaseModuleSettings(testBlock);
    // The first block is gone; a new one for the module goes behind the one that is left.
    ModuleSettingsBlock* reloaded = AcquireModuleSettings(TestProgramModule());
    EXPECT_EQ(programBlock->next, reloaded);
    EXPECT_EQ(reloaded->refCount, 1);
    EXPECT_EQ(reloaded->propCount, 137);

    ReleaseModuleSettings(programBlock);
    // The section survives as long as any block is held; releasing the last one lets TearDown find
    // it removed.
    EXPECT_TRUE(SectionExists());
    ReleaseModuleSettings(reloaded);
}

TEST_F(SharedSettingsBufferTest, ReloadDropsPropertiesAddedAtRunTime) {
    ModuleSettingsBlock* block = AcquireModuleSettings(TestProgramModule());
    ASSERT_NE(block, nullptr);
    {
        // The property list and values are changed while holding the block's valuesLock, and the
        // lock is released before ReloadModuleSettings is called.
        std::lock_guard guard(block->valuesLock);
        AppendProperty(*block, "Extra", TPropertyType::ptInteger);
        FindBlockProperty(*block, "AutoSave")->vBool = false;
    }
    EXPECT_EQ(block->propCount, 138);
    // Reload reads the resource again: the count falls back by one, the added property is gone and
    // AutoSave regains its built value.
    ReloadModuleSettings(*block);
    EXPECT_EQ(block->propCount, 137);
    EXPECT_EQ(FindBlockProperty(*block, "Extra"), nullptr);
    EXPECT_TRUE(FindBlockProperty(*block, "AutoSave")->vBool);
    ReleaseModuleSettings(block);
}

// The access list grants full access to everyone, the local system account and the user.
TEST_F(SharedSettingsBufferTest, NamedObjectsGrantFullAccessToEveryoneSystemAndTheUser) {
    // Holding a settings object keeps the mutex alive while its access list is read.
    RefPtr<CrashSettings> settings = SettingsForModule(nullptr);
    // READ_CONTROL is all that reading the access list needs.
    HANDLE mutex = OpenMutexW(READ_CONTROL, FALSE, ToWide(SettingsMutexName()).c_str());
    ASSERT_NE(mutex, nullptr);
    ACL* acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // acl points into the descriptor that GetSecurityInfo allocates, so it stays valid after the
    // handle is closed and until LocalFree after the loop.
    ASSERT_EQ(GetSecurityInfo(mutex, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl, nullptr,
                              &descriptor),
              ERROR_SUCCESS);
    CloseHandle(mutex);
    ASSERT_NE(acl, nullptr);
    std::vector<std::wstring> trustees;
    for (DWORD index = 0; index < acl->AceCount; ++index) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(acl, index, reinterpret_cast<void**>(&ace)));
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        // Every entry must be an allow entry with the same mask.
        EXPECT_EQ(ace->Mask, 0x1FFFFFu);
        trustees.push_back(SidText(&ace->SidStart));
    }
    LocalFree(descriptor);
    // The comparison is ordered: everyone first, then local system, then the current user.
    EXPECT_EQ(trustees, (std::vector<std::wstring>{L"S-1-1-0", L"S-1-5-18", ProcessUserSidText()}));
}

}  // namespace
}  // namespace brevant::crashreport
