/*
 * Finds the browser the user picked for http links and the command that starts each supported
 * browser, reading the registry and files through the registry_ and files_ members. Each command
 * comes from the default value of a class's shell\open\command key, cut right after ".exe" (and a
 * closing quote) so that arguments drop away. Firefox needs more than a class name: its Developer
 * Edition is told apart by the CodeName in the application.ini beside the executable, and
 * FirefoxCommand searches the ClassesRoot subkeys when the plain FirefoxHTML class is of the other
 * edition.
 */
#include "launcher/browser_discovery.h"

#include "base/exception.h"
#include "base/letter_case.h"
#include "base/utf16_text.h"
#include "launcher/ini_file.h"
#include "launcher/path_text.h"

namespace brevant {

namespace {

const std::u16string kOpenCommand = u"\\shell\\open\\command";
// An empty value name asks for the key's default value.
const std::u16string kDefaultValue;

bool Contains(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}

// Every unit at or below the space goes, so tabs, line breaks and other control characters are
// trimmed as well as blanks.
std::u16string_view TrimBlanks(std::u16string_view text) {
    while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
    return text;
}

}  // namespace

// Cuts after the first ".exe", found in any case, plus one quote right behind it:
// "\"C:\\P\\chrome.exe\" --x" gives "\"C:\\P\\chrome.exe\"", with the opening quote kept. A
// command without ".exe" comes back whole.
std::u16string ExtractExecutable(std::u16string_view command) {
    std::size_t exe = FindIgnoringCase(command, u".exe");
    if (exe == std::u16string_view::npos) return std::u16string(command);
    std::size_t end = exe + 4;
    if (end < command.size() && command[end] == u'"') ++end;
    return std::u16string(command.substr(0, end));
}

// Only the lowercased part up to ".exe" is compared, and the first match in this order wins. A
// prog id naming none of these, Firefox included, gives Default.
BrowserKind BrowserKindFromProgId(std::u16string_view progId) {
    std::u16string executable = LowerCase(ExtractExecutable(progId));
    if (Contains(executable, u"chrome")) return BrowserKind::Chrome;
    if (Contains(executable, u"iexplore")) return BrowserKind::InternetExplorer;
    if (Contains(executable, u"opera")) return BrowserKind::Opera;
    if (Contains(executable, u"edge")) return BrowserKind::Edge;
    return BrowserKind::Default;
}

// A missing value and one with no data both read as empty text before the state is looked at, so
// an unreadable value of size zero raises nothing. Only the two string types pass; the text ends
// at the first null unit, which drops the stored terminator, and is returned unexpanded.
std::u16string RegistryValueText(const RegistryValue& value, const std::u16string& valueName) {
    if (value.state == RegistryValue::State::Missing || value.dataSize == 0) return {};
    if (value.state == RegistryValue::State::Unreadable)
        throw ERegistryException(FormatText(u"Failed to get data for '%s'", {valueName}));
    if (value.type != RegistryValue::kString && value.type != RegistryValue::kExpandString)
        throw ERegistryException(FormatText(u"Invalid data type for '%s'", {valueName}));
    return value.data.substr(0, value.data.find(u'\0'));
}

std::u16string BrowserDiscovery::ReadText(RegistryRoot root, const std::u16string& keyPath,
                                          const std::u16string& valueName) const {
    std::optional<RegistryValue> value = registry_.ReadValue(root, keyPath, valueName);
    // When ReadValue returns no value the text is empty.
    return value ? RegistryValueText(*value, valueName) : std::u16string();
}

std::u16string BrowserDiscovery::ReadBrowserCommand(const std::u16string& keyPath) const {
    return ExtractExecutable(ReadText(RegistryRoot::ClassesRoot, keyPath, kDefaultValue));
}

std::u16string BrowserDiscovery::ChromiumCommand(const std::u16string& progId, bool withDevTools) const {
    std::u16string command = ReadBrowserCommand(progId + kOpenCommand);
    // kDevToolsFlag is appended as it stands, with no separator added here, whether or not a
    // command was found.
    return withDevTools ? command + std::u16string(kDevToolsFlag) : command;
}

std::u16string BrowserDiscovery::ChromeCommand(bool withDevTools) const {
    return ChromiumCommand(u"ChromeHTML", withDevTools);
}

std::u16string BrowserDiscovery::EdgeCommand(bool withDevTools) const {
    return ChromiumCommand(u"MSEdgeHTM", withDevTools);
}

std::u16string BrowserDiscovery::InternetExplorerCommand() const {
    return ReadBrowserCommand(u"Applications\\iexplore.exe" + kOpenCommand);
}

std::u16string BrowserDiscovery::OperaCommand() const {
    return ReadBrowserCommand(u"Applications\\opera.exe" + kOpenCommand);
}

bool BrowserDiscovery::IsEdgeInstalled() const {
    // Edge counts as installed only when its unquoted executable exists as a file; an empty
    // command gives false without asking the file system.
    std::u16string executable = RemoveSurroundingQuotes(EdgeCommand(false));
    return !executable.empty() && files_.FileExists(executable);
}

// For "\"C:\\FF Dev\\firefox.exe\"" the quotes go, and "C:\\FF Dev\\application.ini" is read; a
// CodeName holding "developer edition" in any case means true. A blank command or a missing ini
// gives false; invalid path characters raise EArgumentException.
bool BrowserDiscovery::IsFirefoxDeveloperEdition(std::u16string_view command) const {
    std::u16string_view trimmed = TrimBlanks(command);
    if (trimmed.empty()) return false;
    std::u16string executable = RemoveSurroundingQuotes(trimmed);
    if (HasInvalidPathCharacter(executable)) throw EArgumentException(u"Invalid characters in file name");
    std::u16string applicationIni = CombinePath(FolderOf(executable), u"application.ini");
    if (!files_.FileExists(applicationIni)) return false;
    std::u16string codeName = IniFile::Load(applicationIni, files_).ReadString(u"App", u"CodeName", u"");
    return Contains(LowerCase(codeName), u"developer edition");
}

std::u16string BrowserDiscovery::FirefoxCommand(bool developerEdition) const {
    std::u16string command = ReadBrowserCommand(u"FirefoxHTML" + kOpenCommand);
    // The FirefoxHTML class is tried first; when it has no command or is of the other edition,
    // every ClassesRoot subkey whose name holds "firefoxhtml" in any case is tried in the
    // registry's order, and the first of the wanted edition wins. FirefoxHTML itself passes that
    // filter, so it is read again in the scan.
    if (!command.empty() && IsFirefoxDeveloperEdition(command) == developerEdition) return command;
    // An empty key path lists the subkeys of the root itself.
    std::optional<std::vector<std::u16string>> names = registry_.SubkeyNames(RegistryRoot::ClassesRoot, u"");
    if (!names) return {};
    for (const std::u16string& name : *names) {
        if (!Contains(LowerCase(name), u"firefoxhtml")) continue;
        command = ReadBrowserCommand(name + kOpenCommand);
        if (IsFirefoxDeveloperEdition(command) == developerEdition) return command;
    }
    return {};
}

// Current Windows 11 records the user's choice under UserChoiceLatest and may leave
// UserChoice stale, so the newer key is asked first.
std::u16string BrowserDiscovery::UserUrlProgId() const {
    const std::u16string associations = u"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\";
    std::u16string progId = ReadText(RegistryRoot::CurrentUser, associations + u"UserChoiceLatest", u"ProgId");
    if (progId.empty()) progId = ReadText(RegistryRoot::CurrentUser, associations + u"UserChoice", u"ProgId");
    return progId;
}

// No recorded choice gives Default. A prog id without "firefox" is classified by its name alone; a
// Firefox one is followed to its open command so that the edition comes from application.ini.
// Registry and path errors from the helpers propagate to the caller.
BrowserKind BrowserDiscovery::DetectDefaultBrowser() const {
    std::u16string progId = UserUrlProgId();
    if (progId.empty()) return BrowserKind::Default;
    if (!Contains(LowerCase(progId), u"firefox")) return BrowserKindFromProgId(progId);
    std::u16string command =
        ExtractExecutable(ReadText(RegistryRoot::ClassesRoot, progId + kOpenCommand, kDefaultValue));
    return IsFirefoxDeveloperEdition(command) ? BrowserKind::FirefoxDeveloper : BrowserKind::Firefox;
}

}  // namespace brevant
