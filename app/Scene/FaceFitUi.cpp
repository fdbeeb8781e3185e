/*
 * Builds the face fitting controls on the editor canvas and wires them to a single FaceFit
 * component. The objects it depends on are looked up first, and nothing is created when the tool
 * bar, the user image or the photo placer is absent. The card's accept button and the tool bar
 * button both lead to FitFace, while the placer's onImagePlaced event leads to OfferFit. The
 * costume's opening is not stored: FaceFit gets a callback that works it out from the picture the
 * frame shows at that moment.
 */
#include "Scene/FaceFitUi.h"

#include "Scene/AppFonts.h"
#include "Scene/AppPictures.h"
#include "Scene/CatalogueLibrary.h"
#include "Scene/SceneWidgets.h"
#include "Scripts/FaceFit/FaceFit.h"
#include "Scripts/SetUserImage.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"

namespace studio {

void BuildFaceFitUi(Scene& scene, SceneObject& editorCanvas)
{
    SceneObject* tools = editorCanvas.Find("ToolBar/Tools");
    SceneObject* composition = editorCanvas.Find("CompositionArea/Composition");
    // Stays null when the composition is missing, so the check below covers both and composition
    // can be dereferenced after it.
    SceneObject* userImageObject = composition ? composition->Find("UserImageContainer") : nullptr;
    auto* placer = scene.FindObjectOfType<SetUserImage>(IncludeInactive::Yes);
    if (!tools || !userImageObject || !placer) {
        Log::Error("The face fit needs the editor's tool bar, user image and photo placer.");
        return;
    }

    // The hint: a card at the composition's top edge, clear of the top bar and the tool bar.
    Image& card = Panel(scene, &editorCanvas, "FaceFitHint",
        Placement::At({0.5f, 1}, {0, -(200 + 24)}, {900, 220}, {0.5f, 1}), palette::kBar, PaintRoundedRect(90, 22, 10));
    SceneObject& hint = card.Object();
    Label(scene, &hint, "FaceFitHintText", Placement::Band(1, 90, -14), "Fit your face into the costume?",
        {42, palette::kText, kUiFont, TextAnchor::MiddleCenter});
    ButtonLook accent;
    accent.size = {380, 96};
    accent.background = palette::kAccent;
    accent.cornerRadius = 48;
    accent.iconSize = 48;
    accent.captionSize = 38;
    accent.captionColor = palette::kText;
    accent.captionBeside = true;
    ButtonLook plain = accent;
    plain.background = palette::kChip;
    // The two buttons' positions lie 400 units apart and each is 380 wide, which leaves 20 between
    // them.
    SceneObject& fit = IconButton(scene, &hint, "FaceFitHintFitButton",
        Placement::At({0.5f, 0}, {-200, 24 + 48}, accent.size), icons::kFace, "Fit face", accent);
    SceneObject& later = IconButton(scene, &hint, "FaceFitHintDismissButton",
        Placement::At({0.5f, 0}, {200, 24 + 48}, plain.size), icons::kClose, "Not now", plain);

    // A sibling of the card, not its child, so hiding the card does not deactivate the component.
    SceneObject& holder = scene.CreateObject("FaceFit", &editorCanvas);
    auto& faceFit = holder.AddComponent<FaceFit>();
    faceFit.userImage = userImageObject->GetComponent<RawImage>();
    faceFit.composition = &composition->Rect();
    faceFit.hint = &hint;
    // The costume frame fills the composition; the opening is the chosen outfit's, from the
    // catalogue (none for a frame picked from the gallery: the fit then aims at the middle).
    SceneObject* frame = composition->Find("Foreground");
    // The callback outlives this function, so it keeps a Ref and asks for the object again on each
    // call.
    const Ref<SceneObject> frameRef(frame);
    faceFit.faceOpening = [frameRef]() -> std::optional<FaceOpening> {
        SceneObject* f = frameRef.Get();
        const Image* shown = f ? f->GetComponent<Image>() : nullptr;
        auto* library = f ? f->GetScene().FindObjectOfType<CatalogueLibrary>(IncludeInactive::Yes) : nullptr;
        const CatalogueEntry* entry = library && shown ? library->EntryOf(shown->picture.get()) : nullptr;
        if (!entry || entry->kind != CatalogueKind::Outfit)
            return std::nullopt;
        // An entry can only come from a library reached through f, so f is not null here.
        return OutfitFaceOpening(*entry, f->Rect());
    };
    fit.GetComponent<Button>()->onClick.AddPersistentCall(&faceFit, "FitFace");
    later.GetComponent<Button>()->onClick.AddPersistentCall(&faceFit, "DismissHint");
    const Ref<FaceFit> target(&faceFit);
    placer->onImagePlaced.Subscribe([target] {
        if (FaceFit* f = target.Get())
            f->OfferFit();
    });

    const ButtonLook tool = ToolBarButtonLook();
    SceneObject& button =
        IconButton(scene, tools, "FitFaceButton", Placement::At({0, 1}, {0, 0}, tool.size), icons::kFace, "Fit face", tool);
    // The same method as the card's button, so a fit can be started without the hint.
    button.GetComponent<Button>()->onClick.AddPersistentCall(&faceFit, "FitFace");
}

} // namespace studio
