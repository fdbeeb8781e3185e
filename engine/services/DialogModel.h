// What the dialog service shows, apart from how it is drawn: the toast queue and the open
// dialog with the ones waiting behind it, and the answers a person (or a scenario) can give.
//
// Toasts show one after another, each for its duration counted from when it appears. Dialogs
// are modal and shown one at a time, in the order they were asked for. Answering sends the
// reply by name on a later frame (MainThread::Post, then Scene::DeliverMessage on the current
// engine's scene) and records it as a "dialog" call.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace studio {

struct DialogRequest {
    enum class Kind { YesNo, Choice };
    Kind kind = Kind::YesNo;
    std::string title;
    std::string message;
    std::string replyObject;
    std::string replyMethod;
    std::string positiveCaption, positiveReply;
    std::string negativeCaption, negativeReply;
    std::vector<std::string> items;
    int selectedIndex = 0;
    bool replyWithIndex = true;
    std::string okCaption, cancelCaption;
    std::string theme;
};

struct Toast {
    std::string text;
    float duration = 2.0f;
};

class DialogModel {
public:
    static constexpr float kShortToastSeconds = 2.0f;
    static constexpr float kLongToastSeconds = 3.5f;

    void EnqueueToast(std::string text, bool longDuration);
    // The toast on screen at time `now` (seconds), moving on through the queue as toasts expire.
    const Toast* CurrentToast(double now);
    size_t QueuedToasts() const { return toasts.size(); }
    // When the toast on screen goes (or the next one comes): null with no toast queued; the
    // time `now` for a queued toast not shown yet.
    std::optional<double> ToastChangesAt(double now) const
    {
        if (toasts.empty())
            return std::nullopt;
        return toastShownAt ? *toastShownAt + toasts.front().duration : now;
    }

    void Open(DialogRequest request);
    // The dialog on screen, or null.
    const DialogRequest* OpenDialog() const { return dialogs.empty() ? nullptr : &dialogs.front(); }
    // Changes with every dialog that opens, so a view knows when to rebuild.
    uint64_t DialogSerial() const { return serial; }

    // Yes/no buttons. False when no yes/no dialog is open.
    bool AnswerPositive();
    bool AnswerNegative();
    // Choice dialogs: moving the selection replies nothing; OK replies; Cancel closes silently.
    bool Select(int index);
    bool AnswerOk();
    bool Cancel();
    // A scenario's answer to the open dialog, matched against the open dialog's buttons: the
    // positive or negative reply or caption (letter case ignored) for yes/no; for a choice,
    // "cancel" or the cancel caption closes it, an item's index or text selects it and answers
    // OK, and "ok" or the OK caption answers with the current selection. False (and a warning)
    // when nothing is open or the text matches no button.
    bool Reply(const std::string& text);

private:
    void Close(std::optional<std::string> reply);

    std::deque<Toast> toasts;
    std::optional<double> toastShownAt;
    std::deque<DialogRequest> dialogs;
    uint64_t serial = 0;
};

// Sends a reply by name on a later frame of the main thread.
void PostDialogReply(const std::string& object, const std::string& method, const std::string& reply);

} // namespace studio
