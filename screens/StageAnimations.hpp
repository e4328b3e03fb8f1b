#pragma once
// The blocking animations that move the player figure and change the stage.

#include <vector>

#include "core/Animation.hpp"
#include "core/InputBlocking.hpp"
#include "core/Types.hpp"
#include "core/Vec2d.hpp"

inline constexpr float walkDuration = 0.25f;
inline constexpr float placementDuration = 1.0f;
inline constexpr float flickerDuration = 0.75f;
inline constexpr float blinkHalfPeriod = 0.1f;
inline constexpr float blinkPeriod = 0.2f;
inline constexpr float instantDuration = 0.0f;

// Whether the figure shows during the placement glide: hidden on [0, 0.1),
// shown on [0.1, 0.2), and so on without end. At exact multiples of 0.1 the
// single-precision rounding of the blink decides (visible at 0.4). One value,
// shared by every call.
[[nodiscard]] const Animation<bool>& playerBlink();

// Whether the old stage shows during a stage change (else the new one): the
// new stage on [0, 0.1), the old one on [0.1, 0.2), and so on. One value,
// shared by every call.
[[nodiscard]] const Animation<bool>& stageFlicker();

// The 0.25 s walk from one tile to the next, visible throughout, blocking
// input while it runs.
[[nodiscard]] InputBlockingAnimation<PlayerGraphics> playerWalk(FV from, FV to);

// The 1.0 s blinking glide onto the start or goal square after a level
// change, then the figure standing visible on `to`. Blocks input for t < 1.0.
[[nodiscard]] InputBlockingAnimation<PlayerGraphics> playerBlinkWalk(FV from, FV to);

// 0.75 s of flicker between the stage and the stage with the changes
// written, then the changed stage for good; blocks input while it runs. The
// changed stage is built once, when first sampled.
[[nodiscard]] InputBlockingAnimation<Stage> stageChangeAnimation(Stage stage, std::vector<CellChange> changes);

// The stage with the one cell changed, at every time, for 0.0 s, never
// blocking. The changed stage is built once, when first sampled.
[[nodiscard]] InputBlockingAnimation<Stage> instantStageChange(Stage stage, CellChange change);
