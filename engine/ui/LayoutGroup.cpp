/*
 * Computes positions and sizes for a group's children and writes them into their rectangles.
 * Arrange collects the participating children, measures the block they form, aligns it in the
 * padded area and hands each child to Place. PreferredSize answers the reverse question, how much
 * room the children need, and ContentSizeFitter uses that to resize the element itself. Offsets
 * are kept with y downwards until Place flips them.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/core/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace studio {

std::vector<UiRect*> LayoutGroup::LayoutChildren() const
{
    std::vector<UiRect*> out;
    // Children being destroyed can still be in the list, so they are skipped and take up no room.
    for (const auto& child : Object().Children())
        if (child->ActiveSelf() && !child->IsDestroying())
            out.push_back(&child->Rect());
    return out;
}

void LayoutGroup::Place(UiRect& child, Vector2 offset, Vector2 size) const
{
    // Anchored at the group's top-left: the local position is that corner plus anchoredPosition.
    child.anchorMin = {0, 1};
    child.anchorMax = {0, 1};
    child.sizeDelta = size;
    // Moves from the child's top-left corner to its pivot and flips y. Offset (10, 20), size (100,
    // 40) and a centred pivot give (60, -40).
    child.anchoredPosition = {offset.x + child.pivot.x * size.x, -offset.y - (1 - child.pivot.y) * size.y};
}

void HorizontalOrVerticalLayoutGroup::Arrange()
{
    const auto children = LayoutChildren();
    if (children.empty())
        return;
    // Indexes into the vectors, 0 for x and 1 for y, so the same code lays out rows and columns.
    const int main = axis == Axis::Horizontal ? 0 : 1, cross = 1 - main;
    const Vector2 area = Rect().Size() - Vector2(padding.left + padding.right, padding.top + padding.bottom);
    const bool controlMain = main == 0 ? controlChildWidth : controlChildHeight;
    const bool controlCross = cross == 0 ? controlChildWidth : controlChildHeight;
    const float n = static_cast<float>(children.size());
    // An equal share after the gaps: 320 of room, 3 children and spacing 10 give (320 - 20) / 3 =
    // 100. It turns negative when the gaps alone exceed the room, hence the clamp to 0 below.
    const float shared = (area[main] - spacing * (n - 1)) / n;

    std::vector<Vector2> sizes;
    float total = spacing * (n - 1);
    for (UiRect* c : children) {
        Vector2 s = c->Size();
        if (controlMain)
            s[main] = std::max(0.0f, shared);
        if (controlCross)
            s[cross] = area[cross];
        sizes.push_back(s);
        total += s[main];
    }
    // Alignment as fractions along x (left 0) and down y (upper 0).
    const Vector2 anchor = TextAnchorPoint(childAlignment);
    const Vector2 along(anchor.x, 1 - anchor.y);
    // The spare room is divided by the alignment. If the children need more than there is, it is
    // negative, and a centred block sticks out equally at both ends.
    float cursor = along[main] * (area[main] - total);
    for (size_t i = 0; i < children.size(); ++i) {
        Vector2 offset;
        offset[main] = cursor;
        offset[cross] = along[cross] * (area[cross] - sizes[i][cross]);
        offset += Vector2(padding.left, padding.top);
        Place(*children[i], offset, sizes[i]);
        cursor += sizes[i][main] + spacing;
    }
}

// Sums the children's current sizes along the main axis and takes the largest across it. Widths
// 50, 60 and 70 in a row with spacing 10 and padding 5 on each side need 180 + 20 + 10 = 210.
Vector2 HorizontalOrVerticalLayoutGroup::PreferredSize() const
{
    const auto children = LayoutChildren();
    const int main = axis == Axis::Horizontal ? 0 : 1, cross = 1 - main;
    Vector2 size(0, 0);
    for (UiRect* c : children) {
        const Vector2 s = c->Size();
        size[main] += s[main];
        size[cross] = std::max(size[cross], s[cross]);
    }
    // Without this check an empty group would wrap the unsigned size() - 1 to a huge number.
    if (!children.empty())
        size[main] += spacing * static_cast<float>(children.size() - 1);
    return size + Vector2(padding.left + padding.right, padding.top + padding.bottom);
}

std::pair<int, int> GridLayoutGroup::GridShape(int n) const
{
    if (n <= 0)
        return {0, 0};
    const int count = std::max(1, constraintCount);
    int columns;
    switch (constraint) {
    case GridConstraint::FixedColumnCount:
        columns = count;
        break;
    case GridConstraint::FixedRowCount:
        // Division rounded up: 7 children in 3 rows need (7 + 2) / 3 = 3 columns.
        columns = (n + count - 1) / count;
        break;
    default: {
        const float width = Rect().Size().x - padding.left - padding.right;
        const float step = cellSize.x + spacing.x;
        // The last column has no gap after it, so one spacing is added to the width: 320 wide with
        // cells of 100 and spacing 10 gives 330 / 110 = 3. The 0.001 keeps rounding error from
        // losing a column that just fits.
        columns = step > 0 ? static_cast<int>(std::floor((width + spacing.x + 0.001f) / step)) : 1;
        columns = std::max(1, columns);
        break;
    }
    }
    // Unused columns are dropped, so alignment works on the cells really filled.
    columns = std::min(columns, n);
    return {columns, (n + columns - 1) / columns};
}

void GridLayoutGroup::Arrange()
{
    const auto children = LayoutChildren();
    const int n = static_cast<int>(children.size());
    const auto [columns, rows] = GridShape(n);
    if (n == 0)
        return;
    const Vector2 area = Rect().Size() - Vector2(padding.left + padding.right, padding.top + padding.bottom);
    const Vector2 block(columns * cellSize.x + (columns - 1) * spacing.x, rows * cellSize.y + (rows - 1) * spacing.y);
    const Vector2 anchor = TextAnchorPoint(childAlignment);
    const Vector2 start = Vector2(padding.left, padding.top) + Vector2(anchor.x, 1 - anchor.y) * (area - block);
    for (int i = 0; i < n; ++i) {
        // With 3 columns, child 4 lands in column 1 of row 1, both counted from 0.
        const Vector2 cell(static_cast<float>(i % columns), static_cast<float>(i / columns));
        Place(*children[static_cast<size_t>(i)], start + cell * (cellSize + spacing), cellSize);
    }
}

Vector2 GridLayoutGroup::PreferredSize() const
{
    const int n = static_cast<int>(LayoutChildren().size());
    int columns, rows;
    if (constraint == GridConstraint::Flexible) {
        // Width is free: as square a block as the count allows; height follows the current width.
        columns = n > 0 ? static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n)))) : 0;
        rows = GridShape(n).second;
    } else {
        std::tie(columns, rows) = GridShape(n);
    }
    // No cells means no extent; the formula alone would give minus one gap.
    const auto extent = [](int cells, float cell, float gap) { return cells > 0 ? cells * cell + (cells - 1) * gap : 0.0f; };
    return {padding.left + padding.right + extent(columns, cellSize.x, spacing.x),
            padding.top + padding.bottom + extent(rows, cellSize.y, spacing.y)};
}

void ContentSizeFitter::Apply()
{
    if (horizontalFit == FitMode::Unconstrained && verticalFit == FitMode::Unconstrained)
        return;
    Vector2 preferred;
    // An enabled layout group takes precedence over a label. When the width is unconstrained, the
    // label is measured at the element's current width.
    if (auto* group = GetComponent<LayoutGroup>(); group && group->Enabled())
        preferred = group->PreferredSize();
    else if (auto* label = GetComponent<TextLabel>())
        preferred = label->PreferredSize(horizontalFit == FitMode::Unconstrained ? Rect().Size().x : 0);
    else
        return;
    // Both preferred sizes were measured before either axis is written, so setting the width here
    // does not alter the height applied next.
    if (horizontalFit == FitMode::PreferredSize)
        Rect().SetSizeWithCurrentAnchors(Axis::Horizontal, preferred.x);
    if (verticalFit == FitMode::PreferredSize)
        Rect().SetSizeWithCurrentAnchors(Axis::Vertical, preferred.y);
}

} // namespace studio
