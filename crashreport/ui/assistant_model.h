#pragma once
// The assistants' forms as objects: items with their values, the focus ring, the Continue
// check and the firing of actions to a form's handler. No windows here: while a form is shown
// its window side (FormView) mirrors what changes, and a FormRunner shows it; both come from
// the Win32 edge, or from a test.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/reference_counted.h"
#include "crashreport/api/assistant_interfaces.h"
#include "crashreport/api/crash_exception_interface.h"
#include "crashreport/api/nv_bitmap.h"
#include "crashreport/settings/assistant_definition.h"
#include "crashreport/ui/form_definition.h"
#include "crashreport/ui/pixel_geometry.h"

namespace brevant::crashreport {

class NVForm;
class NVItem;

// The window side of a shown form, told of every change the form's objects make.
class FormView {
public:
    virtual std::u16string WindowText(const NVItem& item) = 0;
    virtual void ShowText(const NVItem& item, const std::u16string& text) = 0;
    virtual void EnableWindow(const NVItem& item, bool enabled) = 0;
    virtual void Focus(const NVItem& item) = 0;
    virtual void Repaint(const NVItem& item) = 0;

protected:
    ~FormView() = default;
};

// Shows one form until a main button or the close box ends it (everything after Skip).
class FormRunner {
public:
    virtual TNVModalResult Run(NVForm& form, void* parentWindow) = 0;
    virtual bool IsWindowEnabled(void* window) = 0;
    virtual void EnableWindow(void* window, bool enabled) = 0;

protected:
    ~FormRunner() = default;
};

class NVItem final : public INVItem,
                     public INVButton,
                     public INVLabel,
                     public INVEdit,
                     public INVCheckBox,
                     public INVImage {
public:
    NVItem(NVForm& form, FormItemDescription description, int index);

    FormItemKind Kind() const { return d_.kind; }
    const FormItemDescription& Description() const { return d_; }
    int Index() const { return index_; }
    NVForm& Form() const { return form_; }

    std::u16string Name() const override { return d_.name; }
    void* Handle() const override { return handle_; }
    bool TabStop() const override;
    std::int32_t Spacing() const override { return d_.spacing; }
    bool Enabled() const override { return d_.enabled; }
    void SetEnabled(bool enabled) override;
    void SetFocus() override;

    INVButton* AsButton() override { return Is(FormItemKind::Button) ? this : nullptr; }
    INVLabel* AsLabel() override { return Is(FormItemKind::Label) ? this : nullptr; }
    INVEdit* AsEdit() override { return Is(FormItemKind::Edit) ? this : nullptr; }
    INVCheckBox* AsCheckBox() override { return Is(FormItemKind::CheckBox) ? this : nullptr; }
    INVImage* AsImage() override { return Is(FormItemKind::Image) ? this : nullptr; }

    // Buttons, labels and check boxes.
    std::u16string Caption() const override;
    void SetCaption(const std::u16string& caption) override;

    // Edits.
    std::u16string Text() const override;
    void SetText(const std::u16string& text) override;
    bool Valid() const override { return !d_.notValid; }
    void SetValid(bool valid) override;
    bool Optional() const override { return d_.optional; }
    bool Colored() const override { return !d_.notColored; }
    std::int32_t Lines() const override { return d_.lines; }
    std::u16string OutputName() const override { return d_.outputName; }
    TOutputType OutputType() const override { return d_.outputType; }
    void SetOutputType(TOutputType type) override;
    // The text the window shows now becomes the stored text (a confirmed form keeps it).
    void KeepWindowText();

    // Check boxes.
    bool Checked() const override { return d_.checked; }
    void SetChecked(bool checked) override;

    // Images.
    INVBitmap* Bitmap() const override { return bitmap_.get(); }
    void SetBitmap(INVBitmap* bitmap) override;
    std::u16string File() const override { return d_.file; }
    // The area inside the frame and the space of a clickable image.
    PixelRect ImageArea() const;
    int ImageMargin() const;

    // Whether this item lets the Continue button be used: only an edit can say no.
    bool AllowsContinue() const;
    // Enabled, a tab stop, with an enabled window (a force-disabled Continue button has none)
    // and visible.
    bool CanTakeFocus() const;
    bool ForceDisabled() const { return forceDisabled_; }
    void SetForceDisabled(bool disabled);
    bool WindowEnabled() const { return d_.enabled && !forceDisabled_; }

    // Set by the window side while the form is shown.
    void SetHandle(void* handle) { handle_ = handle; }
    PixelRect rect;  // the item's place on the form, frames included
    bool laidOut = false;

private:
    bool Is(FormItemKind kind) const { return d_.kind == kind; }
    FormView* View() const;

    NVForm& form_;
    FormItemDescription d_;
    int index_;
    void* handle_ = nullptr;
    bool forceDisabled_ = false;
    RefPtr<INVBitmap> bitmap_;
};

class NVAssistant;

class NVForm final : public INVForm {
public:
    NVForm(NVAssistant& assistant, const FormDescription& description, int step, int steps,
           TNVActionHandler handler);

    TNVModalResult Execute(void* parentWindow) override;
    INVAssistant& Assistant() override;
    std::u16string Name() const override { return d_.name; }
    std::u16string Title() const override { return title_; }
    std::u16string Message() const override { return d_.message; }
    INVButton* ContinueButton() override { return items_[kContinueButton].get(); }
    INVButton* SkipButton() override { return items_[kSkipButton].get(); }
    INVButton* CancelButton() override { return items_[kCancelButton].get(); }
    int ItemCount() const override { return static_cast<int>(items_.size()); }
    INVItem* Item(int index) override;
    INVItem* ItemByName(const std::u16string& name) override;
    TNVModalResult ModalResult() const override { return modalResult_; }
    void SetModalResult(TNVModalResult result) override { modalResult_ = result; }
    std::u16string ActiveControl() const override { return activeControl_; }
    void SetActiveControl(const std::u16string& name) override { activeControl_ = name; }
    std::int32_t Timer() const override { return d_.timer; }
    void* Data() const override { return data_; }
    void SetData(void* data) override { data_ = data; }
    bool Skip() const override { return skip_; }
    void SetSkip(bool skip) override { skip_ = skip; }
    ICrashException* Exception() const override;

    void SetTitle(const std::u16string& title) { title_ = title; }
    int Step() const { return step_; }
    int Steps() const { return steps_; }
    std::int32_t MinWidth() const { return d_.minWidth; }
    NVItem& ItemAt(int index) { return *items_[index]; }
    const std::vector<std::unique_ptr<NVItem>>& Items() const { return items_; }

    // The form's handler, then the assistant's.
    void Fire(TNVAction action, NVItem* item);
    // Force-disables the Continue button while an item does not allow it.
    void CheckContinue();
    // The next item from `from` along the ring (backward when asked) that can take the focus,
    // or null when none can.
    NVItem* NextFocus(const NVItem& from, bool backward);
    // The item to focus when the form is shown: ActiveControl, else the first one forward
    // from the Cancel button.
    NVItem* FirstFocus();
    // A main button was clicked: the result it stands for; the form's edits keep their window
    // texts when it is Continue.
    void Conclude(TNVModalResult result);

    // Set while the form is shown.
    FormView* view = nullptr;

private:
    NVAssistant& assistant_;
    FormDescription d_;
    std::u16string title_;
    int step_, steps_;
    TNVActionHandler handler_;
    std::vector<std::unique_ptr<NVItem>> items_;
    TNVModalResult modalResult_ = TNVModalResult::nvmInvalid;
    std::u16string activeControl_;
    void* data_ = nullptr;
    bool skip_ = false;
};

// What building and running an assistant needs from outside the toolkit.
struct AssistantServices {
    FormRunner* runner = nullptr;
    // The handler a form's OnAction names; null for none.
    std::function<TNVActionHandler(const FormHandlerReference&)> resolveHandler;
    AnsiDecoder decodeAnsi = nullptr;
    // Tells the user of a definition with an unknown value type.
    std::function<void(const std::u16string& message)> reportInvalidDefinition;
};

class NVAssistant final : public INVAssistant {
public:
    NVAssistant(std::u16string title, ICrashException* exception, FormRunner* runner);

    TNVModalResult Execute(void* parentWindow) override;
    int FormCount() const override { return static_cast<int>(forms_.size()); }
    INVForm* Form(int index) override;
    INVForm* FormByName(const std::u16string& name) override;
    std::u16string Title() const override { return title_; }
    void SetTitle(const std::u16string& title) override;
    TNVModalResult ModalResult() const override { return modalResult_; }
    ICrashException* Exception() const override { return exception_.get(); }

    NVForm& AddForm(const FormDescription& description, int step, int steps, TNVActionHandler handler);
    NVForm& FormAt(int index) { return *forms_[index]; }
    FormRunner* Runner() const { return runner_; }

    // Not set by the built-in forms; called after a form's own handler.
    TNVActionHandler onAction = nullptr;

private:
    std::u16string title_;
    RefPtr<ICrashException> exception_;
    FormRunner* runner_;
    std::vector<std::unique_ptr<NVForm>> forms_;
    TNVModalResult modalResult_ = TNVModalResult::nvmInvalid;
};

// The assistant of the blueprint's forms, each made from its definition and told it was
// created (nvaFormCreate).
std::unique_ptr<NVAssistant> BuildAssistant(const BuiltAssistant& blueprint, ICrashException* exception,
                                            const AssistantServices& services);

}  // namespace brevant::crashreport
