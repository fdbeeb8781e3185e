// Layout groups place their active children in the group's rectangle, in child order, in every
// layout pass. Placed children are anchored at the group's top-left corner.
//
//   HorizontalLayoutGroup / VerticalLayoutGroup: children in a row or a column with `spacing`
//     between them; each keeps its own size unless the group controls that axis (along the row
//     the controlled children share the room equally; across it they fill the padded rectangle).
//   GridLayoutGroup: cells of cellSize, filled row by row from the top-left; the column count
//     comes from the width (Flexible) or from constraintCount.
// childAlignment places the whole block inside the padded rectangle.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/ui/TextLabel.h"

#include <vector>

namespace studio {

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Component {
public:
    Padding padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Positions (and where controlled, sizes) the children.
    virtual void Arrange() = 0;
    // The size the group needs for its children, in its own units.
    virtual Vector2 PreferredSize() const = 0;

protected:
    // The children that take part: active ones.
    std::vector<UiRect*> LayoutChildren() const;
    // Puts a child's rectangle at (x, y) from the group's top-left corner (y downwards), sized.
    void Place(UiRect& child, Vector2 offset, Vector2 size) const;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool controlChildWidth = false;
    bool controlChildHeight = false;

    void Arrange() override;
    Vector2 PreferredSize() const override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(Axis mainAxis) : axis(mainAxis) {}

private:
    Axis axis;
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(Axis::Horizontal) {}
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(Axis::Vertical) {}
};

enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };

class GridLayoutGroup final : public LayoutGroup {
public:
    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;

    void Arrange() override;
    Vector2 PreferredSize() const override;
    // Columns and rows used for n children at the group's current width.
    std::pair<int, int> GridShape(int childCount) const;
};

// Sizes its element to what its content needs: the layout group on the same object, or else a
// text label there.
enum class FitMode { Unconstrained, PreferredSize };

class ContentSizeFitter final : public Component {
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void Apply();
};

} // namespace studio
