// The dialog service's behaviour without drawing: every call recorded ("toast", "dialog") and
// kept in a DialogModel that tests, scenarios and the engine-drawn view answer through.
#pragma once

#include "engine/services/DialogModel.h"
#include "engine/services/NativeDialogs.h"

namespace studio {

class ModelDialogs : public NativeDialogs {
public:
    void ShowToastMessage(const std::string& text, bool longDuration) override;
    void ShowYesNoDialog(const std::string& title, const std::string& message, const std::string& replyObject,
        const std::string& replyMethod, const std::string& positiveCaption, const std::string& positiveReply,
        const std::string& negativeCaption, const std::string& negativeReply, const std::string& theme) override;
    void ShowChoiceDialog(const std::string& title, const std::vector<std::string>& items, int selectedIndex,
        const std::string& replyObject, const std::string& replyMethod, bool replyWithIndex,
        const std::string& okCaption, const std::string& cancelCaption, const std::string& theme) override;

    DialogModel& Model() { return model; }

protected:
    DialogModel model;
};

} // namespace studio
