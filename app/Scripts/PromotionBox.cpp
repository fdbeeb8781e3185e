/*
 * Downloads a small text file that describes a promotion, parses it, and fills two copies of a box
 * with its text, picture and button address. Start takes one of two routes: with a picture already
 * cached it shows the cached promotion at once, otherwise FetchContent reads the file and
 * FetchImage then brings the picture. On the download route the boxes are shown only once the
 * picture has arrived. Both routes share the saved values, which ResetCache returns to their
 * starting state.
 */
#include "Scripts/PromotionBox.h"

#include "Scripts/Ads/AdsManager.h"
#include "Scripts/FirebaseManager.h"
#include "engine/core/Log.h"
#include "engine/services/Services.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

#include <array>
#include <vector>

namespace studio {

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s)
{
    // Carriage returns count as white space, so a file with CRLF line ends parses like one with
    // plain line feeds.
    const size_t first = s.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    const size_t last = s.find_last_not_of(kWhiteSpace);
    return s.substr(first, last - first + 1);
}

// The scheme of an absolute address ("http" of "http://..."), or empty.
std::string_view SchemeOf(std::string_view address)
{
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    const std::string_view scheme = address.substr(0, colon);
    // A scheme starts with a letter, then may hold digits, '+', '-' and '.'. In "pics/a:b.png" the
    // slash before the colon rules a scheme out, so the address counts as relative.
    for (size_t i = 0; i < scheme.size(); ++i) {
        const char c = scheme[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!(letter || (i > 0 && other)))
            return {};
    }
    return scheme;
}

} // namespace

std::optional<PromotionFile> PromotionFile::Parse(std::string_view body)
{
    // The body is UTF-8; a byte-order mark is part of the encoding, not of the first line.
    if (body.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        body.remove_prefix(kByteOrderMark.size());

    // Only line feeds separate lines, and empty lines count; the first five are all we need.
    std::array<std::string_view, 5> lines;
    size_t count = 0, from = 0;
    // Stepping past the line feed puts `from` at most at the body's end, where substr still gives
    // an empty line. So "a\nb\nc\nd\n" makes five lines, the last one empty, while the same text
    // without its final line feed makes four and is rejected.
    while (count < lines.size()) {
        const size_t end = body.find('\n', from);
        lines[count++] = body.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
        if (end == std::string_view::npos)
            break;
        from = end + 1;
    }
    if (count < lines.size())
        return std::nullopt;

    PromotionFile file;
    file.buttonText = std::string(Trim(lines[0]));
    file.imageUrl = std::string(Trim(lines[1]));
    file.buttonUrl = std::string(Trim(lines[2]));
    // Both flags need this exact lower-case text once trimmed; anything else, an empty line
    // included, means no.
    file.shouldAnimate = Trim(lines[3]) == "yes";
    file.showAd = Trim(lines[4]) == "show ad";
    return file;
}

// Turns an address written in the promotion file into one that can be fetched, relative to the
// file's own address. An empty address or one with a scheme comes back unchanged.
std::string ResolvePromotionAddress(std::string_view fileUrl, std::string_view address)
{
    if (address.empty() || !SchemeOf(address).empty())
        return std::string(address);
    // "//host/path": the file's scheme, another host.
    const std::string_view scheme = SchemeOf(fileUrl);
    if (address.substr(0, 2) == "//")
        return scheme.empty() ? std::string(address) : std::string(scheme) + ":" + std::string(address);

    // Where the file's path starts: after "scheme://host", or at once for a page-relative address.
    size_t pathStart = 0;
    if (!scheme.empty() && fileUrl.substr(scheme.size(), 3) == "://") {
        // The search starts beyond "://", so its two slashes are not taken for the start of the
        // path. With no later slash the whole address is the origin and the path is empty.
        pathStart = fileUrl.find('/', scheme.size() + 3);
        if (pathStart == std::string_view::npos)
            pathStart = fileUrl.size();
    }
    const std::string_view origin = fileUrl.substr(0, pathStart);
    std::string_view path = fileUrl.substr(pathStart);
    // A query or fragment may hold slashes of its own: for "a/promo.txt?v=2/3" the folder must be
    // "a/", not "a/promo.txt?v=2/".
    path = path.substr(0, path.find_first_of("?#"));

    if (address.front() == '/')
        return std::string(origin) + std::string(address);
    const size_t slash = path.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
    // A file address that ends at the host has no slash to join with, so one is put in. Without an
    // origin, "a/b/promo.txt" and "pic.png" give "a/b/pic.png", and "promo.txt" gives just
    // "pic.png".
    if (folder.empty() && !origin.empty())
        return std::string(origin) + "/" + std::string(address);
    return std::string(origin) + std::string(folder) + std::string(address);
}

void PromotionBox::ResetCache()
{
    shouldShowPromotionBox = true;
    savedImage.reset();
    savedButtonText.clear();
    savedButtonURL.clear();
    savedShouldAnimate = false;
}

void PromotionBox::Awake()
{
    RegisterMethod("HidePromotionBox", [this](const std::string&) { HidePromotionBox(); });
    RegisterMethod("SetWithLocalSaved", [this](const std::string&) { SetWithLocalSaved(); });
    RegisterMethod("OpenURL", [this](const std::string& url) { OpenURL(url); });
}

void PromotionBox::Start()
{
    // False once a promotion file has said not to show; it then stays false until ResetCache, so
    // the file is not fetched again.
    if (!shouldShowPromotionBox)
        return;
    AdsManager* ads = AdsManager::Instance.Get();
    if (!ads) {
        // Without the coordinator nobody can say whether adverts may be shown: offer nothing.
        Log::Warning("PromotionBox found no AdsManager to ask whether adverts may be shown; no promotion.");
        return;
    }
    if (!ads->CanShowAds())
        return;
    // The picture is saved last, after the text, the address and the shake flag, so having it
    // means the whole cache is filled. If the picture failed to load, the next Start downloads the
    // file again.
    if (savedImage)
        SetWithLocalSaved();
    else
        StartRoutine(FetchContent());
}

void PromotionBox::OnDestroy()
{
    // The shakes loop without end, so they are stopped here and do not go on moving elements after
    // the box is gone.
    for (auto& v : vibrations)
        v.Kill();
}

void PromotionBox::HidePromotionBox() { ShowBoxes(false); }

void PromotionBox::SetWithLocalSaved()
{
    ShowPicture(savedImage);
    ShowText(savedButtonText);
    if (savedShouldAnimate)
        StartVibrations();
    const Ref<PromotionBox> self(this);
    for (const Ref<Button>& ref : {actionButton1, actionButton2, actionButton3, actionButton4}) {
        Button* button = ref.Get();
        if (!button)
            continue;
        // Old listeners go first, so setting up the box twice does not make one press open the
        // address twice.
        button->onClick.RemoveAllListeners();
        // The address as the cache holds it when the button is pressed.
        button->onClick.AddListener([self] {
            if (PromotionBox* promotion = self.Get())
                promotion->OpenURL(savedButtonURL);
        });
    }
    ShowBoxes(true);
}

Routine PromotionBox::FetchContent()
{
    // Copied before the wait: the picture's address must be resolved against the address that was
    // really requested, even if the field changes meanwhile.
    const std::string fileUrl = textFileUrl;
    const WebTextResponse response = co_await Services::Web().GetText(fileUrl);
    if (!response.success) {
        Log::Error("Failed to fetch text file: {}", response.error);
        co_return;
    }
    const std::optional<PromotionFile> file = PromotionFile::Parse(response.body);
    if (!file) {
        Log::Error("Invalid text file format. Make sure it contains text, an image URL, and a button URL.");
        co_return;
    }
    // Stored before the early return, so a refusal is remembered too, while the saved text and
    // address stay untouched.
    shouldShowPromotionBox = file->showAd;
    if (!shouldShowPromotionBox)
        co_return;

    savedButtonText = file->buttonText;
    savedButtonURL = file->buttonUrl;
    savedShouldAnimate = file->shouldAnimate;
    ShowText(file->buttonText);

    // Not awaited, so the buttons are wired without waiting for the picture.
    StartRoutine(FetchImage(ResolvePromotionAddress(fileUrl, file->imageUrl)));

    const Ref<PromotionBox> self(this);
    for (const Ref<Button>& ref : {actionButton1, actionButton2, actionButton3, actionButton4}) {
        Button* button = ref.Get();
        if (!button)
            continue;
        button->onClick.RemoveAllListeners();
        // The address is captured by value because `file` belongs to this routine and is gone by
        // the time of a press.
        button->onClick.AddListener([self, url = file->buttonUrl] {
            if (PromotionBox* promotion = self.Get())
                promotion->OpenURL(url);
        });
    }
    if (savedShouldAnimate)
        StartVibrations();
}

// Takes the address by value: the routine outlives the caller's temporary string while it waits
// for the answer.
Routine PromotionBox::FetchImage(std::string imageUrl)
{
    const WebImageResponse response = co_await Services::Web().GetImage(imageUrl);
    if (!response.success || !response.image) {
        Log::Error("Failed to fetch image: {}",
            response.success ? std::string("the answer holds no picture") : response.error);
        co_return;
    }
    savedImage = Picture::Whole(response.image);
    ShowPicture(savedImage);
    ShowBoxes(true);
}

void PromotionBox::OpenURL(const std::string& url)
{
    if (FirebaseManager* analytics = FirebaseManager::Instance.Get())
        analytics->LogPromotionBoxClickedEvent(url);
    else
        Log::Warning("PromotionBox found no FirebaseManager; the promotion click is not logged.");
    // The opener takes http and https addresses only and refuses anything else with a warning,
    // so a promotion file cannot make the app open another kind of link.
    Services::Files().OpenUrl(url);
}

void PromotionBox::StartVibration(UiRect* target)
{
    if (!target)
        return;
    // Slots 0 and 1 hold the running shake and resting position of the two known elements. Any
    // other target keeps -1 and shakes without being remembered.
    int slot = -1;
    if (target == targetRectTransform.Get())
        slot = 0;
    else if (target == targetRectTransform2.Get())
        slot = 1;
    if (slot >= 0) {
        // A shake stopped halfway leaves its offset behind: put the element back first.
        if (vibrations[slot].IsActive()) {
            vibrations[slot].Kill();
            target->anchoredPosition = restPositions[slot];
        }
        // Must follow the restore above. If an element resting at x = 100 is stopped at 104,
        // reading it before the restore would make 104 the new rest, and restarts would let it
        // drift.
        restPositions[slot] = target->anchoredPosition;
    }

    // One round is a shake that fades out, then a pause, repeated without end: a cycleDuration of
    // 1 and a delayBetweenLoops of 2 start a shake every 3 seconds.
    Sequence sequence = Sequence::Create()
                            .Append(Tween::ShakeAnchoredPosition(*target, cycleDuration, {vibrationIntensity, 0},
                                vibrationFrequency, 90, Snapping::Off, FadeOut::Yes, ShakeRandomness::Full))
                            .AppendInterval(delayBetweenLoops)
                            .SetLoops(-1);
    if (slot >= 0)
        vibrations[slot] = sequence;
}

void PromotionBox::StartVibrations()
{
    StartVibration(targetRectTransform.Get());
    StartVibration(targetRectTransform2.Get());
}

void PromotionBox::ShowText(const std::string& text)
{
    // Either label may be unset; the other still gets the text. The picture and the boxes are
    // handled the same way.
    for (const Ref<TextLabel>& ref : {textDisplay, textDisplay2})
        if (TextLabel* label = ref.Get())
            label->text = text;
}

void PromotionBox::ShowPicture(const std::shared_ptr<Picture>& picture)
{
    for (const Ref<Image>& ref : {imageDisplay, imageDisplay2})
        if (Image* image = ref.Get())
            image->picture = picture;
}

void PromotionBox::ShowBoxes(bool show)
{
    for (const Ref<SceneObject>& ref : {box, box2})
        if (SceneObject* object = ref.Get())
            object->SetActive(show);
}

} // namespace studio
