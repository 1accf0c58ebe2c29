#pragma once
// Assistants as their users see them: a short sequence of forms shown before a report is sent,
// saved or printed, or instead of the exception box. A form handler gets the form and its items
// through these interfaces; the assistant owns its forms and the forms own their items.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace brevant::crashreport {

class ICrashException;
class INVBitmap;
class INVForm;
class INVItem;

enum class TNVModalResult { nvmInvalid, nvmOk, nvmSkip, nvmCancel };
enum class TNVAction { nvaFormCreate, nvaFormShow, nvaFormClose, nvaItemEvent };
// Where an item's value goes in the report: a header field or a section of its own.
enum class TOutputType { otHeader, otOwnSection };

// A form's first three items.
enum MainButton : std::size_t { kContinueButton = 0, kSkipButton = 1, kCancelButton = 2 };

// item may be null; exc is the exception the assistant runs for, or null.
using TNVActionHandler = void (*)(INVForm* form, TNVAction action, INVItem* item, ICrashException* exc);

class INVButton;
class INVLabel;
class INVEdit;
class INVCheckBox;
class INVImage;

class INVItem {
public:
    virtual std::u16string Name() const = 0;
    // The item's window; null before the form is shown and for images.
    virtual void* Handle() const = 0;
    virtual bool TabStop() const = 0;
    virtual std::int32_t Spacing() const = 0;
    virtual bool Enabled() const = 0;
    // Also enables or disables the window, which stays disabled while the form's validation
    // holds the item disabled.
    virtual void SetEnabled(bool enabled) = 0;
    // An edit's whole text is selected as it gets the focus.
    virtual void SetFocus() = 0;
    // The item as one of its kinds, or null when it is of another kind.
    virtual INVButton* AsButton() { return nullptr; }
    virtual INVLabel* AsLabel() { return nullptr; }
    virtual INVEdit* AsEdit() { return nullptr; }
    virtual INVCheckBox* AsCheckBox() { return nullptr; }
    virtual INVImage* AsImage() { return nullptr; }

protected:
    ~INVItem() = default;
};

class INVButton {
public:
    // An empty caption shows the item's name.
    virtual std::u16string Caption() const = 0;
    virtual void SetCaption(const std::u16string& caption) = 0;

protected:
    ~INVButton() = default;
};

class INVLabel {
public:
    virtual std::u16string Caption() const = 0;

protected:
    ~INVLabel() = default;
};

class INVEdit {
public:
    // The window's text while the window exists, else the stored text.
    virtual std::u16string Text() const = 0;
    // Stores the text, shows it in the window and tells the form's handler.
    virtual void SetText(const std::u16string& text) = 0;
    virtual bool Valid() const = 0;
    // Repaints the edit and checks the Continue button again.
    virtual void SetValid(bool valid) = 0;
    virtual bool Optional() const = 0;
    virtual bool Colored() const = 0;
    virtual std::int32_t Lines() const = 0;
    virtual std::u16string OutputName() const = 0;
    virtual TOutputType OutputType() const = 0;
    // otOwnSection takes effect only for an edit of more than one line.
    virtual void SetOutputType(TOutputType type) = 0;

protected:
    ~INVEdit() = default;
};

class INVCheckBox {
public:
    virtual std::u16string Caption() const = 0;
    virtual bool Checked() const = 0;
    virtual void SetChecked(bool checked) = 0;
    virtual std::u16string OutputName() const = 0;

protected:
    ~INVCheckBox() = default;
};

class INVImage {
public:
    // The image's own reference; null when it shows nothing.
    virtual INVBitmap* Bitmap() const = 0;
    // Replaces the picture; once the form is laid out a larger one is zoomed into the area.
    virtual void SetBitmap(INVBitmap* bitmap) = 0;
    virtual std::u16string File() const = 0;

protected:
    ~INVImage() = default;
};

class INVAssistant;

class INVForm {
public:
    virtual TNVModalResult Execute(void* parentWindow) = 0;
    virtual INVAssistant& Assistant() = 0;
    virtual std::u16string Name() const = 0;
    virtual std::u16string Title() const = 0;
    virtual std::u16string Message() const = 0;
    virtual INVButton* ContinueButton() = 0;
    virtual INVButton* SkipButton() = 0;
    virtual INVButton* CancelButton() = 0;
    virtual int ItemCount() const = 0;
    // Continue, Skip and Cancel first, then the definition's items in order.
    virtual INVItem* Item(int index) = 0;
    // The first item of exactly that name (letter case counts), or null.
    virtual INVItem* ItemByName(const std::u16string& name) = 0;
    virtual TNVModalResult ModalResult() const = 0;
    virtual void SetModalResult(TNVModalResult result) = 0;
    virtual std::u16string ActiveControl() const = 0;
    virtual void SetActiveControl(const std::u16string& name) = 0;
    virtual std::int32_t Timer() const = 0;
    virtual void* Data() const = 0;
    virtual void SetData(void* data) = 0;
    virtual bool Skip() const = 0;
    virtual void SetSkip(bool skip) = 0;
    virtual ICrashException* Exception() const = 0;

protected:
    ~INVForm() = default;
};

class INVAssistant {
public:
    virtual ~INVAssistant() = default;
    virtual TNVModalResult Execute(void* parentWindow) = 0;
    virtual int FormCount() const = 0;
    virtual INVForm* Form(int index) = 0;
    // Letter case ignored; null when there is none.
    virtual INVForm* FormByName(const std::u16string& name) = 0;
    virtual std::u16string Title() const = 0;
    // Renames every form's caption too.
    virtual void SetTitle(const std::u16string& title) = 0;
    virtual TNVModalResult ModalResult() const = 0;
    virtual ICrashException* Exception() const = 0;
};

}  // namespace brevant::crashreport
