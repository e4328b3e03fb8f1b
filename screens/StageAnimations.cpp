#include "screens/StageAnimations.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/Rules.hpp"

namespace {

// A stage built on first use and kept: the frames of a stage animation only
// choose between existing stages, so no frame builds one. Shared by the
// copies of one animation; the game samples on one thread only.
class LazyStage {
public:
    explicit LazyStage(std::function<Stage()> build) : build_(std::move(build)) {}

    const Stage& get() {
        if (!value_) {
            value_.emplace(build_());
            build_ = nullptr;
        }
        return *value_;
    }

private:
    std::function<Stage()> build_;
    std::optional<Stage> value_;
};

}  // namespace

const Animation<bool>& playerBlink() {
    static const Animation<bool> blink = blinkOffFirst(blinkHalfPeriod);
    return blink;
}

const Animation<bool>& stageFlicker() {
    static const Animation<bool> flicker = blinkOffFirst(blinkHalfPeriod);
    return flicker;
}

InputBlockingAnimation<PlayerGraphics> playerWalk(FV from, FV to) {
    return blocking(animationFmap(
        [](FV position) {
            return PlayerGraphics{true, position};
        },
        tween(walkDuration, from, to)));
}

InputBlockingAnimation<PlayerGraphics> playerBlinkWalk(FV from, FV to) {
    // Visibility first: the blink's endless duration yields to the tween's.
    const Animation<std::function<PlayerGraphics(FV)>> visibility = animationFmap(
        [](bool visible) {
            return std::function<PlayerGraphics(FV)>([visible](FV position) {
                return PlayerGraphics{visible, position};
            });
        },
        playerBlink());
    Animation<PlayerGraphics> glide = animationAp(visibility, tween(placementDuration, from, to));
    InputBlockingAnimation<PlayerGraphics> arrival = nonBlocking(holdFor(instantDuration, PlayerGraphics{true, to}));
    return appendBlockingAnimations(blocking(std::move(glide)), std::move(arrival));
}

InputBlockingAnimation<Stage> stageChangeAnimation(Stage stage, std::vector<CellChange> changes) {
    auto changed =
        std::make_shared<LazyStage>([stage, changes = std::move(changes)] { return applyTileChanges(changes, stage); });
    const Animation<bool> showOld = stageFlicker();
    Animation<Stage> flicker{[old = std::move(stage), changed, showOld](float t) -> Stage {
                                 // A NaN time, like any time from the duration on, shows
                                 // the changed stage.
                                 if (t < flickerDuration && showOld.animationFunction(t)) return old;
                                 return changed->get();
                             },
                             flickerDuration};
    return blocking(std::move(flicker));
}

InputBlockingAnimation<Stage> instantStageChange(Stage stage, CellChange change) {
    auto changed =
        std::make_shared<LazyStage>([stage = std::move(stage), change] { return replaceCell(change, stage); });
    return nonBlocking(Animation<Stage>{[changed](float) -> Stage { return changed->get(); }, instantDuration});
}
