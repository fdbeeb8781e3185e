#include "Scene/PromotionUi.h"

#include "Scene/TextFit.h"

#include "Scene/AppFonts.h"
#include "Scene/AppPictures.h"
#include "Scene/SceneWidgets.h"
#include "Scene/TextFit.h"
#include "Scripts/PromotionBox.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace studio {

namespace {

constexpr const char* kOpenInNewIcon = "\uf3cc";
constexpr float kMargin = 24;

struct PromotionCard {
    SceneObject* box = nullptr;
    TextLabel* text = nullptr;
    Image* picture = nullptr;
    Button* card = nullptr;
    Button* open = nullptr;
};

struct CardLook {
    float referenceWidth;
    float height;
    float pictureSize;
    float textSize;
    float openSize;
};

// A rounded card that is a button itself: the picture at the left, a "Sponsored" tag over the
// promoted text, and a round "open" button at the right. Hidden until a promotion arrives.
PromotionCard BuildCard(Scene& scene, SceneObject* parent, const std::string& suffix, const Placement& at,
    const CardLook& look)
{
    PromotionCard card;
    // The card stretches with the canvas: its shape is painted at half the width it has at the
    // reference resolution, with corners small enough that other widths do not bend them visibly.
    Image& background = Panel(scene, parent, "PromotionBox" + suffix, at, Color(1, 1, 1, 0.12f),
        PaintRoundedRect(static_cast<int>(look.referenceWidth * 0.5f), static_cast<int>(look.height * 0.5f), 18));
    card.box = &background.Object();
    card.card = &card.box->AddComponent<Button>();

    const float inset = (look.height - look.pictureSize) * 0.5f;
    Image& picture = Panel(scene, card.box, "PromotionImage" + suffix,
        Placement::At({0, 0.5f}, {inset, 0}, {look.pictureSize, look.pictureSize}, {0, 0.5f}), Color::White());
    picture.preserveAspect = true;
    card.picture = &picture;

    ButtonLook round;
    round.size = {look.openSize, look.openSize};
    round.cornerRadius = look.openSize * 0.5f;
    round.background = palette::kAccent;
    round.iconSize = look.openSize * 0.5f;
    SceneObject& open = IconButton(scene, card.box, "PromotionOpenButton" + suffix,
        Placement::At({1, 0.5f}, {-inset, 0}, round.size, {1, 0.5f}), kOpenInNewIcon, "", round);
    card.open = open.GetComponent<Button>();

    const float textLeft = inset * 2 + look.pictureSize;
    const float textRight = inset * 2 + look.openSize;
    const float tagHeight = look.textSize * 1.05f;
    Placement tag = Placement::Stretch({textLeft, 0}, {-textRight, 0});
    tag.anchorMin = {0, 1};
    tag.pivot = {0.5f, 1};
    tag.position.y = -inset;
    tag.size.y = tagHeight;
    Label(scene, card.box, "PromotionSponsored" + suffix, tag, "Sponsored",
        {look.textSize * 0.75f, palette::kMutedText, kUiFont, TextAnchor::MiddleLeft});
    card.text = &Label(scene, card.box, "PromotionText" + suffix,
        Placement::Stretch({textLeft, inset * 0.5f}, {-textRight, -(inset + tagHeight)}), "",
        {look.textSize, palette::kText, kUiBoldFont, TextAnchor::MiddleLeft});
    card.text->lineSpacing = 1.05f;
    card.text->Object().AddComponent<TextFit>().wrapped = true;

    card.box->SetActive(false);
    return card;
}

} // namespace

void BuildPromotionUi(Scene& scene, SceneObject& mainMenuCanvas)
{
    // On the menu's top edge, left of the about button (132 units and a gap).
    const float aboutButton = 132 + 16;
    Placement top = Placement::Band(1, 120, -kMargin + 4);
    top.anchorMin = {0, 1};
    top.pivot = {0, 1};
    top.position = {kMargin, -(kMargin - 4)};
    top.size = {-(2 * kMargin + aboutButton), 120};
    const PromotionCard menuCard =
        BuildCard(scene, &mainMenuCanvas, "1", top, {1080 - (2 * kMargin + aboutButton), 120, 96, 28, 80});

    // At the foot of the about screen, under the credits.
    SceneObject* about = mainMenuCanvas.Find("AboutPanel");
    if (!about)
        Log::Warning("The promotion found no AboutPanel in the main menu; its second card goes on the menu itself.");
    Placement foot = Placement::Band(0, 150, 36);
    foot.position = {0, 36};
    foot.size = {-2 * 72, 150};
    const PromotionCard aboutCard =
        BuildCard(scene, about ? about : &mainMenuCanvas, "2", foot, {1080 - 2 * 72, 150, 118, 32, 96});
    // The about screen covers the menu, its card included.
    if (about)
        menuCard.box->SetSiblingIndex(about->SiblingIndex());

    // On an object of its own that stays active, so its fetches outlive the menu's hiding.
    auto& promotion = scene.CreateObject("PromotionBox").AddComponent<PromotionBox>();
    promotion.textDisplay = menuCard.text;
    promotion.textDisplay2 = aboutCard.text;
    promotion.imageDisplay = menuCard.picture;
    promotion.imageDisplay2 = aboutCard.picture;
    promotion.actionButton1 = menuCard.card;
    promotion.actionButton2 = menuCard.open;
    promotion.actionButton3 = aboutCard.card;
    promotion.actionButton4 = aboutCard.open;
    promotion.box = menuCard.box;
    promotion.box2 = aboutCard.box;
    // The pictures shake, when the file asks for it.
    promotion.targetRectTransform = &menuCard.picture->Rect();
    promotion.targetRectTransform2 = &aboutCard.picture->Rect();
    promotion.textFileUrl = PromotionTextFileUrl;
}

} // namespace studio
