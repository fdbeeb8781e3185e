/*
 * Keeps two first-in, first-out queues, one of toasts and one of dialogs, and turns answers into
 * messages for scene objects. Only the front dialog can be answered; every answer ends in Close,
 * which removes it, logs the outcome and posts the reply, if there is one, to the main thread.
 * Reply maps free text onto the same answer methods that buttons would use. Toasts run on the time
 * the caller passes to CurrentToast.
 */
#include "engine/services/DialogModel.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/services/ServiceLog.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace studio {

namespace {

bool SameText(const std::string& a, const std::string& b)
{
    // Taken as unsigned char because tolower is undefined for negative char values, which UTF-8
    // bytes can be.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

std::optional<int> ParseIndex(const std::string& text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "2" gives 2, while "2x", an empty text or an overflowing
    // number gives nothing. "-1" does parse, and Select then turns it down.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

void PostDialogReply(const std::string& object, const std::string& method, const std::string& reply)
{
    // The strings are captured by value because the task outlives this call, and the engine is
    // looked up when it runs, since it may have gone by then.
    MainThread::Post([object, method, reply] {
        Engine* engine = Engine::Current();
        if (!engine) {
            Log::Warning("A dialog reply to {}.{} was dropped: no engine is running.", object, method);
            return;
        }
        engine->GetScene().DeliverMessage(object, method, reply);
    });
}

void DialogModel::EnqueueToast(std::string text, bool longDuration)
{
    toasts.push_back({ std::move(text), longDuration ? kLongToastSeconds : kShortToastSeconds });
}

const Toast* DialogModel::CurrentToast(double now)
{
    // A toast's time starts at the first call that sees it in front. A 2-second toast first seen
    // at 10 shows until 12; if the next call comes at 15, the following toast starts at 15 and
    // still gets its full time.
    while (!toasts.empty()) {
        if (!toastShownAt)
            toastShownAt = now;
        if (now - *toastShownAt < toasts.front().duration)
            return &toasts.front();
        toasts.pop_front();
        toastShownAt = now;
    }
    toastShownAt.reset();
    return nullptr;
}

void DialogModel::Open(DialogRequest request)
{
    dialogs.push_back(std::move(request));
    // A dialog queued behind another leaves the serial alone, as the front one has not changed.
    if (dialogs.size() == 1)
        ++serial;
}

// Needs a non-empty queue. The reply is taken by value because callers pass strings that live
// inside the dialog removed here.
void DialogModel::Close(std::optional<std::string> reply)
{
    const DialogRequest request = std::move(dialogs.front());
    dialogs.pop_front();
    ++serial;
    ServiceFields fields { { "op", reply ? "reply" : "cancel" }, { "title", request.title } };
    if (reply) {
        fields["object"] = request.replyObject;
        fields["method"] = request.replyMethod;
        fields["reply"] = *reply;
        PostDialogReply(request.replyObject, request.replyMethod, *reply);
    }
    ServiceLog::Record("dialog", std::move(fields));
}

bool DialogModel::AnswerPositive()
{
    const DialogRequest* d = OpenDialog();
    if (!d || d->kind != DialogRequest::Kind::YesNo)
        return false;
    Close(d->positiveReply);
    return true;
}

bool DialogModel::AnswerNegative()
{
    const DialogRequest* d = OpenDialog();
    if (!d || d->kind != DialogRequest::Kind::YesNo)
        return false;
    Close(d->negativeReply);
    return true;
}

bool DialogModel::Select(int index)
{
    if (dialogs.empty() || dialogs.front().kind != DialogRequest::Kind::Choice)
        return false;
    DialogRequest& d = dialogs.front();
    if (index < 0 || index >= static_cast<int>(d.items.size()))
        return false;
    d.selectedIndex = index;
    return true;
}

bool DialogModel::AnswerOk()
{
    const DialogRequest* d = OpenDialog();
    if (!d || d->kind != DialogRequest::Kind::Choice)
        return false;
    const int i = d->selectedIndex;
    if (d->replyWithIndex)
        Close(std::to_string(i));
    else if (i >= 0 && i < static_cast<int>(d->items.size()))
        Close(d->items[static_cast<size_t>(i)]);
    else
        Close(std::nullopt); // nothing selected: nothing to say
    return true;
}

bool DialogModel::Cancel()
{
    if (dialogs.empty())
        return false;
    Close(std::nullopt);
    return true;
}

bool DialogModel::Reply(const std::string& text)
{
    const DialogRequest* d = OpenDialog();
    if (!d) {
        Log::Warning("A reply \"{}\" found no open dialog.", text);
        return false;
    }
    if (d->kind == DialogRequest::Kind::YesNo) {
        if (text == d->positiveReply || SameText(text, d->positiveCaption))
            return AnswerPositive();
        if (text == d->negativeReply || SameText(text, d->negativeCaption))
            return AnswerNegative();
    } else {
        if (SameText(text, "cancel") || SameText(text, d->cancelCaption))
            return Cancel();
        if (SameText(text, "ok") || SameText(text, d->okCaption))
            return AnswerOk();
        // A number counts as a zero-based index before item texts are compared: with items "A" and
        // "B", "1" picks "B".
        std::optional<int> index = ParseIndex(text);
        if (!index) {
            const auto it = std::find(d->items.begin(), d->items.end(), text);
            if (it != d->items.end())
                index = static_cast<int>(it - d->items.begin());
        }
        if (index && Select(*index))
            return AnswerOk();
    }
    Log::Warning("A reply \"{}\" matches no button of the dialog \"{}\".", text, d->title);
    return false;
}

} // namespace studio
