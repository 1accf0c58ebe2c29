// The assistants' forms without windows: layout arithmetic, the Continue check, the focus ring,
// the contact form's rules, what goes into the report and the form cache.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/utf16_text.h"
#include "crashreport/report/crash_fields.h"
#include "crashreport/ui/assistant_model.h"
#include "crashreport/ui/assistant_report.h"
#include "crashreport/ui/contact_form.h"
#include "crashreport/ui/form_layout.h"
#include "fixed_width_measure.h"
#include "scripted_settings.h"

namespace brevant::crashreport {
namespace {

// ---- Layout ----

const FixedWidthMeasure kMeasure;
// The arithmetic in the layout tests takes a character as 6 pixels wide (60 x's give 360, 30 c's
// give 180), since all three font slots share the one fixed-width measure.
const FormFonts kFonts{kMeasure, kMeasure, kMeasure};
// The tests below use 13 as a line height (the memo's nine lines of 13) and 768 as the screen
// height whose third caps a picture.
const FormMetrics kMetrics{{13, 13}, 768};

// Reads the shipped stream of that file name, decodes its strings as Latin-1 and turns the object
// tree into a form description.
FormDescription ShippedForm(const std::string& fileName) {
    return DescribeForm(ReadFormStream(ShippedFormStream(fileName), DecodeLatin1));
}

// Each ItemToPlace points into form.items, so the form must stay alive and unchanged while
// LayOutForm runs; every item gets the same bitmap size, empty by default for forms without
// pictures.
FormLayout LayOut(const FormDescription& form, int steps, PixelSize bitmap = {}) {
    std::vector<ItemToPlace> items;
    for (const FormItemDescription& item : form.items) items.push_back({&item, bitmap});
    return LayOutForm(form, items, steps, kFonts, kMetrics);
}

TEST(FormLayoutTest, TheContactFormStacksItsItemsAndPutsTheMainButtonsBelow) {
    const FormLayout layout = LayOut(ShippedForm("contact_form.txt"), 3);
    // Three 85-pixel owner-drawn buttons ask for 287 pixels: the form's least width wins.
    EXPECT_EQ(layout.client, (PixelSize{315, 210}));
    ASSERT_EQ(layout.items.size(), 5u);
    // "your name:" asks on one line: 4 pixels to its edit; an edit is followed by 12.
    EXPECT_EQ(layout.items[0].rect, (PixelRect{21, 38, 60, 13}));
    // The edit's top is 38 + 13 + 4 = 55.
    EXPECT_EQ(layout.items[1].rect, (PixelRect{21, 55, 273, 19}));
    // The window sits 2 pixels inside the rect on each side: 23 = 21 + 2 and 269 = 273 − 4.
    EXPECT_EQ(layout.items[1].window, (PixelRect{23, 57, 269, 15}));
    EXPECT_EQ(layout.items[2].rect, (PixelRect{21, 84, 66, 13}));
    EXPECT_EQ(layout.items[3].rect, (PixelRect{21, 101, 273, 19}));
    EXPECT_EQ(layout.items[4].rect, (PixelRect{21, 132, 66 + 13 + 8, 13}));
    // Continue and Skip start at the left, 8 pixels apart (8 + 85 + 8 = 101); Cancel ends 8 pixels
    // from the right edge (315 − 85 − 8 = 222).
    EXPECT_EQ(layout.mainButtons[kContinueButton], (PixelRect{8, 169, 85, 32}));
    EXPECT_EQ(layout.mainButtons[kSkipButton], (PixelRect{101, 169, 85, 32}));
    EXPECT_EQ(layout.mainButtons[kCancelButton], (PixelRect{222, 169, 85, 32}));
}

TEST(FormLayoutTest, WidthFollowsTheWidestOfButtonsMinimumAndHeading) {
    FormDescription form = ShippedForm("details_form.txt");
    EXPECT_EQ(LayOut(form, 1).client.width, 315);
    form.minWidth = 400;
    EXPECT_EQ(LayOut(form, 1).client.width, 400);
    form.message = std::u16string(60, u'x');  // 360 + 3 step markers of 19 + 36
    // 360 + 57 + 36 = 453 beats the least width.
    EXPECT_EQ(LayOut(form, 3).client.width, 453);
    form.message.clear();
    form.mainButtons[kContinueButton].caption = std::u16string(30, u'c');  // 180 + 20, 85, 85, 32
    // 200 + 85 + 85 + 32 = 402: the widened Continue plus the other two buttons and the same 32 of
    // margins.
    EXPECT_EQ(LayOut(form, 1).client.width, 402);
}

TEST(FormLayoutTest, StandardContinueAndCancelWithoutSkipSitAtTheRight) {
    FormDescription form = ShippedForm("details_form.txt");
    form.mainButtons[kContinueButton].noOwnerDraw = true;
    form.mainButtons[kCancelButton].noOwnerDraw = true;
    form.mainButtons[kSkipButton].invisible = true;
    const FormLayout layout = LayOut(form, 1);
    EXPECT_EQ(layout.mainButtons[kCancelButton].width, 75) << "a caption under 55 pixels";
    EXPECT_EQ(layout.mainButtons[kCancelButton].height, 23);
    // Cancel keeps the 8-pixel right margin, and Continue sits 8 pixels to its left; the invisible
    // Skip still gets the left slot.
    EXPECT_EQ(layout.mainButtons[kCancelButton].left, 315 - 75 - 8);
    EXPECT_EQ(layout.mainButtons[kContinueButton].left, 315 - 75 - 8 - 8 - 75);
    EXPECT_EQ(layout.mainButtons[kSkipButton].left, 8);
    // The memo: nine lines of 13 and its frame; the buttons' row 23 high.
    EXPECT_EQ(layout.items[1].rect.height, 9 * 13 + 2 + 4);
    EXPECT_EQ(layout.client.height, 23 + layout.items[1].rect.Bottom() + 33);
}

TEST(FormLayoutTest, PicturesAreZoomedIntoTheFormWidthAndAThirdOfTheScreenKeepingTheirShape) {
    // 1280 × 1024 is width-bound: 1024 × 255 / 1280 = 204. 100 × 400 is height-bound: 100 × 256 /
    // 400 = 64. A zero size is given the whole box.
    EXPECT_EQ(FitInto({1280, 1024}, {255, 256}), (PixelSize{255, 204}));
    EXPECT_EQ(FitInto({100, 400}, {255, 256}), (PixelSize{64, 256}));
    EXPECT_EQ(FitInto({0, 0}, {32, 32}), (PixelSize{32, 32}));

    FormDescription form = ShippedForm("scrshot_form.txt");
    const FormLayout layout = LayOut(form, 3, {1280, 1024});
    const PlacedItem& image = layout.items[1];
    // Clickable and bordered: 8 pixels of margin; the width is cut to 315 - 8 - 42, the height
    // to 768 / 3.
    EXPECT_EQ(image.pictureSize, (PixelSize{265, 212}));
    // The rect adds the 8-pixel margin on both sides of each dimension, hence + 16.
    EXPECT_EQ(image.rect, (PixelRect{21, layout.items[0].rect.Bottom() + 12, 265 + 16, 212 + 16}));
}

// ---- The contact form's rules ----

TEST(MailAddressTest, OnlyPlainAddressesWithOneAtAndADomainAreValid) {
    for (const char* valid : {"a@b.c", "first.last@example.com", "o'neil+tag@mail-host.co_uk.org"}) {
        EXPECT_TRUE(IsValidMailAddress(FromUtf8(valid))) << valid;
    }
    // These cover an empty local part or domain, a dot at either end, a domain without a dot, two
    // ats, spaces, a tab, a comma and a non-ASCII letter.
    for (const char* invalid : {"", "@b.c", "a@b", "a@.b.c", ".a@b.c", "a@b.c.", "a@b@c.d", " a@b.c", "a @b.c",
                                "a@b.c ", "j\xC3\xBCrgen@b.c", "a@b.c\t", "a.b@c", "a,b@c.d"}) {
        EXPECT_FALSE(IsValidMailAddress(FromUtf8(invalid))) << invalid;
    }
    EXPECT_EQ(SenderAddress(u"Ann Lee", u"ann@example.com"), u"Ann Lee <ann@example.com>");
    // With no name the bare address is the whole sender.
    EXPECT_EQ(SenderAddress(u"", u"ann@example.com"), u"ann@example.com");
}

// Counts writes and forgets, so a test can tell whether the contact handler stored or dropped the
// contact; whatever is in stored is what Read hands back when the assistant is built.
class FakeContactMemory : public ContactMemory {
public:
    Contact Read() override { return stored; }
    void Write(const Contact& contact) override { stored = contact, ++writes; }
    void Forget() override { stored = {}, ++forgets; }
    Contact stored;
    int writes = 0, forgets = 0;
};

// Global because the handler signature carries no context; the fixture sets it in SetUp and clears
// it in TearDown.
FakeContactMemory* gMemory = nullptr;

// Only valid while a fixture has set gMemory.
void ContactHandler(INVForm* form, TNVAction action, INVItem* item, ICrashException* exc) {
    HandleContactFormWith(*gMemory, form, action, item, exc);
}

// The order sets the FormAt indices: 0 contact, 1 details, 2 screenshot.
BuiltAssistant SendAssistantBlueprint() {
    return {u"SendAssistant",
            u"Send Assistant",
            {{u"ContactForm", ShippedFormStream("contact_form.txt")},
             {u"DetailsForm", ShippedFormStream("details_form.txt")},
             {u"ScrShotForm", ShippedFormStream("scrshot_form.txt")}}};
}

// Shows no windows: every form ends as the script says, after its edits were typed into.
class ScriptedRunner : public FormRunner {
public:
    // Names in typed that are missing or not edits are skipped. CheckContinue runs after typing so
    // that Continue reflects the new text. Results cycle with run, so {Ok, Cancel} gives Ok to the
    // first form, Cancel to the second and Ok to a third. An Ok against a held-disabled Continue
    // is concluded as Cancel. The close action lets the form's handler act on the outcome before
    // the result is returned.
    TNVModalResult Run(NVForm& form, void*) override {
        for (const auto& [name, text] : typed) {
            if (INVItem* item = form.ItemByName(name); item && item->AsEdit()) item->AsEdit()->SetText(text);
        }
        form.CheckContinue();
        const TNVModalResult result = results.empty() ? TNVModalResult::nvmOk : results[run++ % results.size()];
        const bool continueAllowed = !form.ItemAt(kContinueButton).ForceDisabled();
        form.Conclude(result == TNVModalResult::nvmOk && !continueAllowed ? TNVModalResult::nvmCancel : result);
        form.Fire(TNVAction::nvaFormClose, nullptr);
        return form.ModalResult();
    }
    bool IsWindowEnabled(void*) override { return true; }
    // Recorded so a test can check that the parent was disabled and then re-enabled around the
    // run.
    void EnableWindow(void* window, bool enabled) override { parentStates.push_back({window, enabled}); }

    std::map<std::u16string, std::u16string> typed;
    std::vector<TNVModalResult> results;
    std::vector<std::pair<void*, bool>> parentStates;
    std::size_t run = 0;
};

class AssistantTest : public ::testing::Test {
protected:
    void SetUp() override { gMemory = &memory; }
    void TearDown() override { gMemory = nullptr; }

    std::unique_ptr<NVAssistant> Build() {
        AssistantServices services;
        services.runner = &runner;
        services.decodeAnsi = DecodeLatin1;
        // Only a ContactForm reference resolves to a handler; every other kind gets none.
        services.resolveHandler = [](const FormHandlerReference& reference) -> TNVActionHandler {
            return reference.kind == FormHandlerKind::ContactForm ? ContactHandler : nullptr;
        };
        return BuildAssistant(SendAssistantBlueprint(), nullptr, services);
    }
    // The named item must exist; the cast is unchecked.
    static NVItem& Named(NVForm& form, const char16_t* name) { return static_cast<NVItem&>(*form.ItemByName(name)); }

    FakeContactMemory memory;
    ScriptedRunner runner;
};

TEST_F(AssistantTest, ContinueWaitsForAValidAddressWhileTheNameIsOptional) {
    auto assistant = Build();
    NVForm& contact = assistant->FormAt(0);
    contact.CheckContinue();
    EXPECT_TRUE(contact.ItemAt(kContinueButton).ForceDisabled()) << "no address yet";
    // No CheckContinue follows these edits: the contact handler's reaction to SetText is what
    // moves Continue, whereas the details form below needs an explicit call.
    Named(contact, u"EmailEdit").SetText(u"ann@example");
    EXPECT_FALSE(Named(contact, u"EmailEdit").Valid());
    EXPECT_TRUE(contact.ItemAt(kContinueButton).ForceDisabled());
    Named(contact, u"EmailEdit").SetText(u"ann@example.com");
    EXPECT_TRUE(Named(contact, u"EmailEdit").Valid());
    EXPECT_FALSE(contact.ItemAt(kContinueButton).ForceDisabled());

    NVForm& details = assistant->FormAt(1);
    details.CheckContinue();
    EXPECT_TRUE(details.ItemAt(kContinueButton).ForceDisabled()) << "the memo is not optional";
    Named(details, u"DetailsMemo").SetText(u"saving");
    details.CheckContinue();
    EXPECT_FALSE(details.ItemAt(kContinueButton).ForceDisabled());
}

TEST_F(AssistantTest, TabRunsAlongTheRingPastWhatCannotTakeTheFocus) {
    auto assistant = Build();
    NVForm& contact = assistant->FormAt(0);
    contact.CheckContinue();
    NVItem& name = Named(contact, u"NameEdit");
    NVItem& remember = Named(contact, u"MemCheck");
    EXPECT_EQ(contact.FirstFocus(), &name) << "forward from Cancel, past the label";
    // Continue is held disabled and Skip is disabled: from the last item Tab reaches Cancel.
    EXPECT_EQ(contact.NextFocus(remember, false), &contact.ItemAt(kCancelButton));
    EXPECT_EQ(contact.NextFocus(contact.ItemAt(kCancelButton), true), &remember);
    Named(contact, u"EmailEdit").SetText(u"ann@example.com");
    EXPECT_EQ(contact.NextFocus(remember, false), &contact.ItemAt(kContinueButton));
    EXPECT_EQ(contact.NextFocus(contact.ItemAt(kContinueButton), true), &remember);
    EXPECT_EQ(contact.NextFocus(name, false), &Named(contact, u"EmailEdit")) << "past the second label";
    contact.SetActiveControl(u"ContinueBtn");
    EXPECT_EQ(contact.FirstFocus(), &contact.ItemAt(kContinueButton));
}

TEST_F(AssistantTest, ConfirmedFormsGoIntoTheReportAndTheRememberedContactIsKept) {
    auto assistant = Build();
    // results stays empty, so every form concludes with Ok.
    runner.typed = {{u"NameEdit", u"Ann Lee"}, {u"EmailEdit", u"ann@example.com"}, {u"DetailsMemo", u"saving\r\nthen"}};
    Named(assistant->FormAt(0), u"MemCheck").SetChecked(true);
    int parent = 0;
    EXPECT_EQ(assistant->Execute(&parent), TNVModalResult::nvmOk);
    // Disabled before the first form runs, enabled again after the last.
    EXPECT_EQ(runner.parentStates, (std::vector<std::pair<void*, bool>>{{&parent, false}, {&parent, true}}));
    EXPECT_EQ(memory.stored.name, u"Ann Lee");
    EXPECT_EQ(memory.stored.address, u"ann@example.com");

    RefPtr<CrashFields> header = CrashFields::Create(), sections = CrashFields::Create();
    header->AcceptData();
    sections->AcceptData();
    PutFormsIntoReport(*assistant, *header, *sections);
    EXPECT_EQ(header->GetContent(u"contact name"), u"Ann Lee");
    EXPECT_EQ(header->GetContent(u"contact email"), u"ann@example.com");
    EXPECT_EQ(sections->GetContent(u"error details"), u"saving\r\nthen");
    // Only the name and the address reach the header.
    EXPECT_EQ(header->GetItemCount(), 2) << "the check boxes have no output name";
}

TEST_F(AssistantTest, CancellingTheSecondFormEndsTheAssistantAndLeavesTheReportAlone) {
    memory.stored = {u"Ann", u"ann@example.com"};
    auto assistant = Build();
    NVForm& contact = assistant->FormAt(0);
    EXPECT_EQ(Named(contact, u"NameEdit").Text(), u"Ann") << "remembered values come back";
    EXPECT_TRUE(Named(contact, u"MemCheck").Checked());
    EXPECT_EQ(contact.ActiveControl(), u"ContinueBtn");

    Named(contact, u"MemCheck").SetChecked(false);
    // The contact form is confirmed, the details form is cancelled, and the screenshot form is
    // never run.
    runner.results = {TNVModalResult::nvmOk, TNVModalResult::nvmCancel};
    EXPECT_EQ(assistant->Execute(nullptr), TNVModalResult::nvmCancel);
    EXPECT_EQ(assistant->FormAt(2).ModalResult(), TNVModalResult::nvmInvalid) << "the third form never ran";
    EXPECT_EQ(memory.forgets, 1) << "unchecked and confirmed: forgotten";

    RefPtr<CrashFields> header = CrashFields::Create(), sections = CrashFields::Create();
    header->AcceptData();
    sections->AcceptData();
    PutFormsIntoReport(*assistant, *header, *sections);
    EXPECT_EQ(sections->GetItemCount(), 0);
    EXPECT_EQ(header->GetContent(u"contact email"), u"ann@example.com") << "the first form was confirmed";
}

TEST_F(AssistantTest, TheFormCacheOffersConfirmedValuesToTheNextAssistantOfTheProcess) {
    ScriptedHost host;
    // An empty program stream gives settings with nothing stored.
    host.streams[ScriptedHost::kProgram] = StreamBuilder().End();
    RefPtr<CrashSettings> settings = CrashSettings::Create(host, ScriptedHost::kProgram);

    auto first = Build();
    runner.typed = {{u"NameEdit", u"Ann"}, {u"EmailEdit", u"ann@example.com"}, {u"DetailsMemo", u"typing"}};
    // Only the contact form is confirmed; the details form's typed text is cancelled.
    runner.results = {TNVModalResult::nvmOk, TNVModalResult::nvmCancel};
    first->Execute(nullptr);
    settings->FillFormCache(first.get());

    runner.typed.clear();
    auto second = Build();
    // typed was cleared, so every value checked below comes from the cache, not from the runner.
    settings->ReadFormCache(second.get());
    NVForm& contact = second->FormAt(0);
    EXPECT_EQ(Named(contact, u"NameEdit").Text(), u"Ann");
    EXPECT_EQ(Named(contact, u"EmailEdit").Text(), u"ann@example.com");
    EXPECT_TRUE(Named(contact, u"EmailEdit").Valid()) << "restoring tells the handler";
    // Nothing checked it in the first run, and the empty memory offered nothing.
    EXPECT_FALSE(Named(contact, u"MemCheck").Checked());
    EXPECT_EQ(contact.ActiveControl(), u"ContinueBtn") << "every value of the form came back";
    EXPECT_EQ(Named(second->FormAt(1), u"DetailsMemo").Text(), u"") << "the cancelled form was not cached";
    EXPECT_EQ(second->FormAt(1).ActiveControl(), u"");
}

}  // namespace
}  // namespace brevant::crashreport
