// A wall over premium catalogue items: it blocks presses on them and carries an unlock button.
// The button plays a rewarded video; watched to the end, it hides the wall for as long as the
// scene lives (nothing is stored, so a reload brings every wall back).
#pragma once

#include "engine/core/Component.h"

#include <cstdint>

namespace studio {

enum class PremiumType : int32_t {
    Suits = 0, // costume foregrounds
    Backgrounds = 1,
    Stickers = 2,
};

class PremiumSelectWall : public Component {
public:
    PremiumSelectWall();

    // Set in the scene: which kind of catalogue the wall guards. Every kind unlocks alike.
    PremiumType premiumType = PremiumType::Suits;

    // The unlock button's action: asks for a rewarded video and returns at once.
    void OnClickUnlock();
    // The video's outcome: true when it was watched to the end and the reward earned.
    void OnRewardedVideoClosed(bool earned);
};

} // namespace studio
