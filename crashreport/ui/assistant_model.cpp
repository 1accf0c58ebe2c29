/*
 * Holds the assistant's state: NVAssistant owns its forms in order, each NVForm owns its items,
 * and each NVItem keeps a FormItemDescription that stays the record of its state. An item with a
 * window pushes each change to the form's view and otherwise answers from the description. Changes
 * to an item's text or validity call back into its form, which fires its handler and then the
 * assistant's onAction, or rechecks whether Continue may be enabled. NVAssistant::Execute runs the
 * forms one after another and stops at the first cancel.
 */
#include "crashreport/ui/assistant_model.h"

#include "base/letter_case.h"
#include "crashreport/api/crash_exception_interface.h"

namespace brevant::crashreport {

// ---- Items ----

NVItem::NVItem(NVForm& form, FormItemDescription description, int index)
    : form_(form), d_(std::move(description)), index_(index) {}

FormView* NVItem::View() const {
    // An item counts as shown only once it has a window handle; until then every setter below only
    // updates the description.
    return handle_ ? form_.view : nullptr;
}

bool NVItem::TabStop() const {
    return d_.kind == FormItemKind::Button || d_.kind == FormItemKind::Edit || d_.kind == FormItemKind::CheckBox;
}

void NVItem::SetEnabled(bool enabled) {
    d_.enabled = enabled;
    if (FormView* view = View()) view->EnableWindow(*this, WindowEnabled());
}

void NVItem::SetForceDisabled(bool disabled) {
    forceDisabled_ = disabled;
    if (FormView* view = View()) view->EnableWindow(*this, WindowEnabled());
}

void NVItem::SetFocus() {
    if (FormView* view = View()) view->Focus(*this);
}

std::u16string NVItem::Caption() const {
    if (d_.kind == FormItemKind::Button && d_.caption.empty()) return d_.name;
    return d_.caption;
}

void NVItem::SetCaption(const std::u16string& caption) {
    d_.caption = caption;
    if (FormView* view = View()) view->ShowText(*this, Caption());
}

std::u16string NVItem::Text() const {
    if (FormView* view = View()) return view->WindowText(*this);
    return d_.text;
}

void NVItem::SetText(const std::u16string& text) {
    d_.text = text;
    // The window is rewritten only when its text differs. The item event fires even when nothing
    // changed, and also for an item with no window.
    if (FormView* view = View(); view && view->WindowText(*this) != text) view->ShowText(*this, text);
    form_.Fire(TNVAction::nvaItemEvent, this);
}

void NVItem::KeepWindowText() {
    if (FormView* view = View()) d_.text = view->WindowText(*this);
}

void NVItem::SetValid(bool valid) {
    d_.notValid = !valid;
    if (FormView* view = View()) view->Repaint(*this);
    // Validity decides whether an edit lets the form continue, so each change reruns the form's
    // check.
    form_.CheckContinue();
}

void NVItem::SetOutputType(TOutputType type) {
    // Asking for an own section on an item of one line or none is ignored, and the old output type
    // stays.
    if (type == TOutputType::otOwnSection && d_.lines <= 1) return;
    d_.outputType = type;
}

void NVItem::SetChecked(bool checked) {
    d_.checked = checked;
    if (FormView* view = View()) view->Repaint(*this);
}

int NVItem::ImageMargin() const {
    // A clickable, bordered item gets a margin of 6 + 2 = 8, so an item 100 pixels wide shows its
    // image in 100 - 16 = 84.
    return (d_.clickable ? 6 : 0) + (d_.border ? 2 : 0);
}

PixelRect NVItem::ImageArea() const {
    const int margin = ImageMargin();
    return {rect.left + margin, rect.top + margin, rect.width - 2 * margin, rect.height - 2 * margin};
}

void NVItem::SetBitmap(INVBitmap* bitmap) {
    RefPtr<INVBitmap> shown(bitmap);
    if (bitmap && laidOut) {
        const PixelRect area = ImageArea();
        // Only a bitmap larger than the area is zoomed, and only once the item is laid out. A
        // smaller bitmap is kept at its own size.
        if (bitmap->GetWidth() > area.width || bitmap->GetHeight() > area.height) {
            shown = RefPtr<INVBitmap>::Adopt(bitmap->Zoom(area.width, area.height));
        }
    }
    bitmap_ = std::move(shown);
    if (form_.view && laidOut) form_.view->Repaint(*this);
}

bool NVItem::AllowsContinue() const {
    if (d_.kind != FormItemKind::Edit) return true;
    // Text() reads the live window when there is one, so a field the user has just emptied blocks
    // continuing unless it is optional.
    return d_.optional || (Valid() && !Text().empty());
}

bool NVItem::CanTakeFocus() const {
    return TabStop() && WindowEnabled() && !d_.invisible;
}

// ---- Forms ----

NVForm::NVForm(NVAssistant& assistant, const FormDescription& description, int step, int steps,
               TNVActionHandler handler)
    : assistant_(assistant),
      d_(description),
      title_(assistant.Title()),
      step_(step),
      steps_(steps),
      handler_(handler),
      activeControl_(description.activeControl) {
    // The main buttons come first, so their indices are fixed whatever the form's own items are.
    // Each item's index is its position in items_, which NextFocus relies on.
    for (const FormItemDescription& button : d_.mainButtons) {
        items_.push_back(std::make_unique<NVItem>(*this, button, static_cast<int>(items_.size())));
    }
    for (const FormItemDescription& item : d_.items) {
        items_.push_back(std::make_unique<NVItem>(*this, item, static_cast<int>(items_.size())));
    }
}

INVAssistant& NVForm::Assistant() {
    return assistant_;
}

ICrashException* NVForm::Exception() const {
    return assistant_.Exception();
}

INVItem* NVForm::Item(int index) {
    return index >= 0 && index < ItemCount() ? items_[index].get() : nullptr;
}

INVItem* NVForm::ItemByName(const std::u16string& name) {
    for (const auto& item : items_) {
        if (item->Name() == name) return item.get();
    }
    return nullptr;
}

TNVModalResult NVForm::Execute(void* parentWindow) {
    if (skip_) return modalResult_ = TNVModalResult::nvmSkip;
    FormRunner* runner = assistant_.Runner();
    modalResult_ = runner ? runner->Run(*this, parentWindow) : TNVModalResult::nvmCancel;
    return modalResult_;
}

void NVForm::Fire(TNVAction action, NVItem* item) {
    if (handler_) handler_(this, action, item, assistant_.Exception());
    if (assistant_.onAction) assistant_.onAction(this, action, item, assistant_.Exception());
}

void NVForm::CheckContinue() {
    bool allowed = true;
    // Only the items after the cancel button are asked. A single blocking one force-disables
    // Continue without touching its own enabled flag.
    for (std::size_t i = kCancelButton + 1; i < items_.size(); ++i) allowed = allowed && items_[i]->AllowsContinue();
    items_[kContinueButton]->SetForceDisabled(!allowed);
}

NVItem* NVForm::NextFocus(const NVItem& from, bool backward) {
    const int count = ItemCount();
    for (int step = 1; step <= count; ++step) {
        // The search wraps around the form. With 5 items, forward from index 3 tries 4, 0, 1, 2,
        // 3, and backward tries 2, 1, 0, 4, 3. The starting item comes last, and nullptr means
        // nothing can take focus.
        const int index = (from.Index() + (backward ? count - step : step)) % count;
        if (items_[index]->CanTakeFocus()) return items_[index].get();
    }
    return nullptr;
}

NVItem* NVForm::FirstFocus() {
    if (!activeControl_.empty()) {
        // An active control whose name is not found falls back to the first focusable item after
        // the cancel button.
        if (INVItem* named = ItemByName(activeControl_)) return static_cast<NVItem*>(named);
    }
    return NextFocus(*items_[kCancelButton], false);
}

void NVForm::Conclude(TNVModalResult result) {
    modalResult_ = result;
    if (result == TNVModalResult::nvmOk) {
        for (const auto& item : items_) {
            // On OK each edit copies its window text into its description, so Text() still returns
            // the entry after the window is gone.
            if (item->Kind() == FormItemKind::Edit) item->KeepWindowText();
        }
    }
}

// ---- Assistants ----

NVAssistant::NVAssistant(std::u16string title, ICrashException* exception, FormRunner* runner)
    : title_(std::move(title)), exception_(exception), runner_(runner) {}

INVForm* NVAssistant::Form(int index) {
    return index >= 0 && index < FormCount() ? forms_[index].get() : nullptr;
}

INVForm* NVAssistant::FormByName(const std::u16string& name) {
    for (const auto& form : forms_) {
        // Unlike ItemByName, which needs an exact match, form names compare without regard to
        // case.
        if (SameTextIgnoringCase(form->Name(), name)) return form.get();
    }
    return nullptr;
}

void NVAssistant::SetTitle(const std::u16string& title) {
    title_ = title;
    for (const auto& form : forms_) form->SetTitle(title);
}

NVForm& NVAssistant::AddForm(const FormDescription& description, int step, int steps, TNVActionHandler handler) {
    forms_.push_back(std::make_unique<NVForm>(*this, description, step, steps, handler));
    return *forms_.back();
}

TNVModalResult NVAssistant::Execute(void* parentWindow) {
    // The parent stays disabled while the forms run and is enabled again after them. A skipped
    // form does not stop the run.
    if (parentWindow && runner_) runner_->EnableWindow(parentWindow, false);
    modalResult_ = TNVModalResult::nvmOk;
    for (const auto& form : forms_) {
        if (form->Execute(parentWindow) == TNVModalResult::nvmCancel) {
            modalResult_ = TNVModalResult::nvmCancel;
            break;
        }
    }
    if (parentWindow && runner_) runner_->EnableWindow(parentWindow, true);
    return modalResult_;
}

std::unique_ptr<NVAssistant> BuildAssistant(const BuiltAssistant& blueprint, ICrashException* exception,
                                            const AssistantServices& services) {
    auto assistant = std::make_unique<NVAssistant>(blueprint.title, exception, services.runner);
    const int steps = static_cast<int>(blueprint.forms.size());
    for (int i = 0; i < steps; ++i) {
        // A definition of an invalid type is reported, but the form is still built. A stream
        // without a signature gives an empty form, so each blueprint entry yields exactly one
        // form.
        const FormStreamResult stream = ReadFormStream(blueprint.forms[i].definition, services.decodeAnsi);
        if (stream.invalidType && services.reportInvalidDefinition) {
            services.reportInvalidDefinition(InvalidAssistantResourceMessage(*stream.invalidType));
        }
        const FormDescription description = stream.hasSignature ? DescribeForm(stream) : EmptyFormDescription();
        const TNVActionHandler handler =
            services.resolveHandler ? services.resolveHandler(description.handler) : nullptr;
        // Steps are numbered from 1, so the third of four forms gets step 3 of 4. Its create event
        // fires once the form is in the assistant.
        NVForm& form = assistant->AddForm(description, i + 1, steps, handler);
        form.Fire(TNVAction::nvaFormCreate, nullptr);
    }
    return assistant;
}

}  // namespace brevant::crashreport
