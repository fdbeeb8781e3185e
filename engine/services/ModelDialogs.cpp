/*
 * Turns each toast or dialog call into a service log record and an entry in the shared
 * DialogModel, without drawing anything or waiting for an answer. Toasts are queued as plain text,
 * while both dialog kinds are packed into a DialogRequest and opened on the model. Replies are not
 * handled here: the request carries the object and method names that the answer is meant for.
 */
#include "engine/services/ModelDialogs.h"

#include "engine/services/ServiceLog.h"

namespace studio {

void ModelDialogs::ShowToastMessage(const std::string& text, bool longDuration)
{
    // Recorded before the model is touched, so the log shows the call itself, whatever the model
    // then does with it.
    ServiceLog::Record("toast", { { "text", text }, { "long", longDuration } });
    model.EnqueueToast(text, longDuration);
}

void ModelDialogs::ShowYesNoDialog(const std::string& title, const std::string& message, const std::string& replyObject,
    const std::string& replyMethod, const std::string& positiveCaption, const std::string& positiveReply,
    const std::string& negativeCaption, const std::string& negativeReply, const std::string& theme)
{
    ServiceLog::Record("dialog",
        { { "op", "yesNo" }, { "title", title }, { "message", message }, { "object", replyObject },
            { "method", replyMethod }, { "positiveCaption", positiveCaption }, { "positiveReply", positiveReply },
            { "negativeCaption", negativeCaption }, { "negativeReply", negativeReply }, { "theme", theme } });
    DialogRequest r;
    // kind tells the model's users which fields matter; the choice-only ones, such as items and
    // selectedIndex, keep their defaults here.
    r.kind = DialogRequest::Kind::YesNo;
    r.title = title;
    r.message = message;
    r.replyObject = replyObject;
    r.replyMethod = replyMethod;
    r.positiveCaption = positiveCaption;
    r.positiveReply = positiveReply;
    r.negativeCaption = negativeCaption;
    r.negativeReply = negativeReply;
    r.theme = theme;
    // The request holds its own copies of the texts, so the caller's strings need not outlive this
    // call. It is moved from here and must not be read afterwards.
    model.Open(std::move(r));
}

void ModelDialogs::ShowChoiceDialog(const std::string& title, const std::vector<std::string>& items, int selectedIndex,
    const std::string& replyObject, const std::string& replyMethod, bool replyWithIndex, const std::string& okCaption,
    const std::string& cancelCaption, const std::string& theme)
{
    ServiceLog::Record("dialog",
        { { "op", "choice" }, { "title", title }, { "items", items }, { "selectedIndex", selectedIndex },
            { "object", replyObject }, { "method", replyMethod }, { "replyWithIndex", replyWithIndex },
            { "okCaption", okCaption }, { "cancelCaption", cancelCaption }, { "theme", theme } });
    DialogRequest r;
    // Here the caption and reply pairs of the yes/no kind stay at their defaults. Choice dialogs
    // use okCaption and cancelCaption, and replyWithIndex selects the form of the answer.
    r.kind = DialogRequest::Kind::Choice;
    r.title = title;
    r.items = items;
    r.selectedIndex = selectedIndex;
    r.replyObject = replyObject;
    r.replyMethod = replyMethod;
    r.replyWithIndex = replyWithIndex;
    r.okCaption = okCaption;
    r.cancelCaption = cancelCaption;
    r.theme = theme;
    model.Open(std::move(r));
}

} // namespace studio
