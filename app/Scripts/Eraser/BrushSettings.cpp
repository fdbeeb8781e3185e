/*
 * Connects the brush controls to the eraser tool. Buttons and the slider lead to the mode and
 * hardness setters, which pass the value to the tool and then call Show to redraw button colours
 * and the label from the tool's own state. The tool holds the settings; this component keeps no
 * copy.
 */
#include "Scripts/Eraser/BrushSettings.h"

#include "Scripts/EraserTool.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"

#include <cmath>
#include <cstdlib>
#include <fmt/format.h>

namespace studio {

void BrushSettings::Awake()
{
    RegisterMethod("EraseMode", [this](const std::string&) { EraseMode(); });
    RegisterMethod("RestoreMode", [this](const std::string&) { RestoreMode(); });
    // Text that is not a number reads as 0, the softest end of the range.
    RegisterMethod("SetHardness", [this](const std::string& text) { SetHardness(std::strtof(text.c_str(), nullptr)); });
    if (Slider* slider = hardnessSlider.Get()) {
        const EraserTool* tool = eraser.Get();
        // Set before the listener is added and without notifying, so opening the panel does not
        // write back to the tool.
        slider->SetValueWithoutNotify(tool ? tool->hardness * 100.0f : 100.0f);
        slider->onValueChanged.AddListener([this](float value) { SetHardness(value); });
    }
    Show();
}

void BrushSettings::EraseMode()
{
    if (EraserTool* tool = eraser.Get())
        tool->SetBrushMode(BrushMode::Erase);
    Show();
}

void BrushSettings::RestoreMode()
{
    if (EraserTool* tool = eraser.Get())
        tool->SetBrushMode(BrushMode::Restore);
    Show();
}

void BrushSettings::SetHardness(float percent)
{
    if (EraserTool* tool = eraser.Get())
        tool->SetHardness(percent / 100.0f);
    // The call may come from the slider itself or by name. Setting it silently keeps the slider in
    // step without calling this method again.
    if (Slider* slider = hardnessSlider.Get())
        slider->SetValueWithoutNotify(percent);
    Show();
}

void BrushSettings::Show()
{
    const EraserTool* tool = eraser.Get();
    const bool restoring = tool && tool->brushMode == BrushMode::Restore;
    if (Image* b = eraseButton.Get())
        b->color = restoring ? idleColor : selectedColor;
    if (Image* b = restoreButton.Get())
        b->color = restoring ? selectedColor : idleColor;
    // Rounds instead of cutting off: a hardness of 0.756 shows as 76%, not 75%. Without a tool the
    // label shows 100%.
    if (TextLabel* label = hardnessText.Get())
        label->text = fmt::format("{}%", static_cast<int>(std::lround((tool ? tool->hardness : 1.0f) * 100.0f)));
}

} // namespace studio
