/*
 * Tests reading the settings resource, which is a stream made of a fixed header, typed named
 * records and a closing pair of zero bytes, into a ModuleSettingsBlock. SettingsStreamBuilder
 * writes such streams record by record. CapturedMessages replaces the reporter's message boxes
 * with a list for the length of a test. Tests check the resource built into the program and into
 * the test program, and which module supplies it when a resource module is registered. They also
 * check how an unknown tag and a damaged header are handled, how stored passwords are deciphered
 * and how 8-bit texts are decoded.
 */
#include "crashreport/settings/win32/settings_resource.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crashreport/settings/crash_settings.h"
#include "crashreport/settings/settings_password.h"
#include "base/win32/reporter_message_box.h"
#include "settings_test_modules.h"

namespace brevant::crashreport {
namespace {

// The length is given so the string holds exactly these 21 bytes.
const std::string kHeader("TPF0\x08TQuarrex\x07Quarrex", 21);

// A settings stream written record by record.
class SettingsStreamBuilder {
public:
    explicit SettingsStreamBuilder(const std::string& header = kHeader) : bytes_(header) {}

    // Boolean records carry their value in the tag, 9 for true and 8 for false, with no value
    // bytes. Integers use tag 4 with four bytes in memory order, and texts use tag 12 with a
    // four-byte length followed by the bytes.
    SettingsStreamBuilder& Boolean(const std::string& name, bool value) { return Record(name, value ? 9 : 8, ""); }
    SettingsStreamBuilder& Integer(const std::string& name, std::int32_t value) {
        return Record(name, 4, std::string(reinterpret_cast<const char*>(&value), 4));
    }
    SettingsStreamBuilder& Text(const std::string& name, const std::string& ansi) {
        const auto length = static_cast<std::uint32_t>(ansi.size());
        return Record(name, 12, std::string(reinterpret_cast<const char*>(&length), 4) + ansi);
    }
    SettingsStreamBuilder& Record(const std::string& name, std::uint8_t tag, const std::string& value) {
        // The name length is written as a single byte.
        bytes_ += static_cast<char>(name.size());
        bytes_ += name;
        bytes_ += static_cast<char>(tag);
        bytes_ += value;
        return *this;
    }
    std::vector<std::uint8_t> Finish() const {
        // Two zero bytes close the stream, as they do at the end of the built resource.
        const std::string complete = bytes_ + std::string(2, '\0');
        return {complete.begin(), complete.end()};
    }

private:
    std::string bytes_;
};

// Collects the crash reporter's messages instead of showing boxes.
class CapturedMessages {
public:
    CapturedMessages() {
        // The previous sink is kept and put back by the destructor, so messages after the test go
        // where they went before.
        previous_ = SetReporterMessageSink([this](std::u16string_view text) { texts.emplace_back(text); });
    }
    ~CapturedMessages() { SetReporterMessageSink(previous_); }

    std::vector<std::u16string> texts;

private:
    ReporterMessageSink previous_;
};

std::vector<std::string> PropertyNames(ModuleSettingsBlock& block) {
    std::vector<std::string> names;
    for (const SettingsProperty& property : block.props) names.push_back(property.name);
    return names;
}

std::u16string TextOf(ModuleSettingsBlock& block, std::string_view name) {
    const SettingsProperty* property = FindBlockProperty(block, name);
    // A missing property gives a marker text, so a failed comparison shows it instead of
    // dereferencing null.
    return property != nullptr ? property->vStr : u"<missing>";
}

std::string Ansi(const std::u16string& asciiText) {
    // This turns the enciphered password into the 8-bit bytes that a Text record carries.
    return NarrowText(asciiText);
}

std::span<const std::uint8_t> SettingsResourceOf(ModuleHandle module) {
    return FindDataResource(module, u"TQUARREX");
}

ModuleHandle AllocationOf(const void* address) {
    MEMORY_BASIC_INFORMATION region{};
    // The allocation base of the memory holding the bytes tells which mapped module they came
    // from; the result is nullptr if the query fails.
    return VirtualQuery(address, &region, sizeof region) == sizeof region ? region.AllocationBase : nullptr;
}

TEST(SettingsResourceTest, TheProgramCarriesTheSettingsBlockOfThisBuild) {
    LoadedProgram program(LoadedProgram::Mapping::DataFile);
    ASSERT_NE(program.Handle(), nullptr) << "Brevant.exe is built beside the tests";
    const std::span<const std::uint8_t> bytes = SettingsResourceOf(program.Handle());
    // The exact size and property count pin down the resource of this build.
    ASSERT_EQ(bytes.size(), 2940u);
    const SettingsStreamResult read = ReadSettingsStream(bytes, DecodeSystemCodePage);
    EXPECT_TRUE(read.headerMatched);
    EXPECT_FALSE(read.unknownTag.has_value());
    EXPECT_EQ(read.properties.size(), 137u);
    // The end of the records and the end of the (empty) child list.
    EXPECT_EQ(bytes[bytes.size() - 2], 0);
    EXPECT_EQ(bytes[bytes.size() - 1], 0);

    // The test program carries a byte-identical copy.
    const std::span<const std::uint8_t> testCopy = SettingsResourceOf(TestProgramModule());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), testCopy.begin(), testCopy.end()))
        << "the tests read the same settings as the program";
}

TEST(SettingsResourceTest, OnlyModulesWithTheResourceHaveSettings) {
    EXPECT_TRUE(HasSettingsResource(TestProgramModule()));
    EXPECT_FALSE(HasSettingsResource(Kernel32Module()));
    EXPECT_FALSE(HasSettingsResource(nullptr));
}

TEST(SettingsResourceTest, ARegisteredResourceModuleComesFirstWhenItHoldsTheResource) {
    LoadedProgram program(LoadedProgram::Mapping::DataFile);
    ASSERT_NE(program.Handle(), nullptr);
    const ModuleHandle module = TestProgramModule();
    struct Case {
        ModuleHandle resourceModule;
        ModuleHandle expectedAllocation;
    };
    // A registered module that holds the resource supplies the bytes from its own mapping.
    // Kernel32 holds none, so the module's own resource is used. nullptr removes the registration,
    // which is checked after the loop.
    const Case cases[] = {
        {program.Handle(), AllocationOf(SettingsResourceOf(program.Handle()).data())},
        {Kernel32Module(), module},  // holds no settings: the module's own
        {nullptr, module},           // registration removed
    };
    for (const Case& registration : cases) {
        RegisterResourceModule(module, registration.resourceModule);
        EXPECT_EQ(AllocationOf(SettingsResourceOf(module).data()), registration.expectedAllocation);
        ModuleSettingsBlock block;
        LoadSettingsResource(module, block);
        // Whichever module supplies the bytes, the same 137 properties load.
        EXPECT_EQ(block.propCount, 137);
    }
    EXPECT_EQ(RegisteredResourceModule(module), nullptr);
}

TEST(SettingsResourceTest, AnUnknownTagIsReportedAndKeepsWhatWasRead) {
    CapturedMessages messages;
    ModuleSettingsBlock block;
    // Reading stops at the record with tag 10: the two records before it are kept, the one after
    // it is lost, and one message names the tag in hexadecimal.
    LoadSettingsBytes(SettingsStreamBuilder()
                          .Boolean("Enabled", true)
                          .Integer("AutoDelay", 9)
                          .Record("Broken", 10, "")
                          .Boolean("AutoSave", true)
                          .Finish(),
                      block);
    EXPECT_EQ(messages.texts, std::vector<std::u16string>{u"Internal error: Invalid settings resource ($a)."});
    EXPECT_EQ(PropertyNames(block), (std::vector<std::string>{"Enabled", "AutoDelay"}));
    EXPECT_EQ(block.propCap, 147);
}

TEST(SettingsResourceTest, DamagedHeadersGiveNoPropertiesAndNoMessage) {
    // Each header differs from kHeader or stops short of it.
    const std::string headers[] = {
        "TPF0\x08TQUARREX\x07Quarrex",
        "TPF0\x08TQuarrex\x07quarrex",
        "TPF1\x08TQuarrex\x07Quarrex",
        "TPF0\x07TQuarre\x07Quarrex",
        "TPF0",
    };
    CapturedMessages messages;
    for (const std::string& header : headers) {
        ModuleSettingsBlock block;
        // The record with tag 10 would raise a message if it were reached, so an empty message
        // list shows that a bad header stops reading before any record.
        LoadSettingsBytes(SettingsStreamBuilder(header).Boolean("Enabled", true).Record("X", 10, "").Finish(), block);
        EXPECT_EQ(block.propCount, 0) << header;
    }
    EXPECT_TRUE(messages.texts.empty());
}

TEST(SettingsResourceTest, StoredPasswordsAreDecipheredWithTheirServerAndAccount) {
    // Each password is enciphered with a server and an account. The SMTP password is stored before
    // its server and account, so they are matched up only after later records are read. The
    // tracker password is deciphered with the HTTP server and the tracker account.
    const std::u16string smtp = EncipherSettingsPassword(u"smtp secret", u"mail.example.com", u"alice");
    const std::u16string http = EncipherSettingsPassword(u"http secret", u"upload.example.com", u"bob");
    const std::u16string tracker = EncipherSettingsPassword(u"tracker secret", u"upload.example.com", u"carol");
    ModuleSettingsBlock block;
    LoadSettingsBytes(SettingsStreamBuilder()
                          .Text("SmtpPassword", Ansi(smtp))
                          .Text("SmtpServer", "mail.example.com")
                          .Text("SmtpAccount", "alice")
                          .Text("HttpServer", "upload.example.com")
                          .Text("HttpAccount", "bob")
                          .Text("HttpPassword", Ansi(http))
                          .Text("BugTrAccount", "carol")
                          .Text("BugTrPassword", Ansi(tracker))
                          .Finish(),
                      block);
    EXPECT_EQ(TextOf(block, "SmtpPassword"), u"smtp secret");
    EXPECT_EQ(TextOf(block, "HttpPassword"), u"http secret");
    EXPECT_EQ(TextOf(block, "BugTrPassword"), u"tracker secret");
    // Texts that are not passwords are kept as read.
    EXPECT_EQ(TextOf(block, "SmtpServer"), u"mail.example.com");
}

TEST(SettingsResourceTest, PasswordsNotInTheStoredFormStayAsTheyAre) {
    ModuleSettingsBlock block;
    // A text not in stored form, an empty text and an integer record under a password name are all
    // left unchanged.
    LoadSettingsBytes(SettingsStreamBuilder()
                          .Text("SmtpPassword", "plain text")
                          .Text("HttpPassword", "")
                          .Integer("BugTrPassword", 1234)
                          .Finish(),
                      block);
    EXPECT_EQ(TextOf(block, "SmtpPassword"), u"plain text");
    EXPECT_EQ(TextOf(block, "HttpPassword"), u"");
    EXPECT_EQ(FindBlockProperty(block, "BugTrPassword")->vInt, 1234);
}

TEST(SettingsResourceTest, EightBitTextsAreReadInTheSystemCodePage) {
    // The expected text holds only for that code page, so the test is skipped on other systems.
    if (GetACP() != 1252) GTEST_SKIP() << "written for the Western European code page";
    ModuleSettingsBlock block;
    LoadSettingsBytes(SettingsStreamBuilder().Text("MailSubj", "\x80 caf\xe9").Finish(), block);
    EXPECT_EQ(TextOf(block, "MailSubj"), u"\u20ac caf\u00e9");
}

}  // namespace
}  // namespace brevant::crashreport
