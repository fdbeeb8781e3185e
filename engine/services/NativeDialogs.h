// Toasts and modal dialogs. Dialogs are asynchronous: the caller names one of its scene objects
// and a method registered on it (Component::RegisterMethod) that takes one text; the answer
// arrives on a later frame of the main thread as a call of that method with the reply text.
// A reply that no live object or method answers is logged at warning level and dropped.
#pragma once

#include <string>
#include <vector>

namespace studio {

// The theme every dialog of the app asks for.
inline constexpr const char* kDialogTheme = "android:Theme.DeviceDefault.Light.Dialog.Alert";

class NativeDialogs {
public:
    virtual ~NativeDialogs() = default;

    // longDuration: about 3.5 s instead of about 2 s.
    virtual void ShowToastMessage(const std::string& text, bool longDuration) = 0;
    // Two buttons; each replies with its reply text.
    virtual void ShowYesNoDialog(const std::string& title, const std::string& message, const std::string& replyObject,
        const std::string& replyMethod, const std::string& positiveCaption, const std::string& positiveReply,
        const std::string& negativeCaption, const std::string& negativeReply, const std::string& theme)
        = 0;
    // A single-choice list. OK replies with the selected index in decimal (replyWithIndex) or the
    // selected item's text; Cancel and changes of the selection reply nothing.
    virtual void ShowChoiceDialog(const std::string& title, const std::vector<std::string>& items, int selectedIndex,
        const std::string& replyObject, const std::string& replyMethod, bool replyWithIndex,
        const std::string& okCaption, const std::string& cancelCaption, const std::string& theme)
        = 0;
};

} // namespace studio
