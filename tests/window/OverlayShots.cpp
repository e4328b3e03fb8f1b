// Shows one of the overlays in the game's real window, drawn over a black
// stand-in for the play screen so that the white veil shows as light grey:
//   OverlayShots title        the title screen, live (a key press dismisses it)
//   OverlayShots level-card   the level card at rest over the full flash
//   OverlayShots credits      the ending with the credits mid-scroll
//   OverlayShots the-end      the ending's last frame
// The window is titled "Harrowmere overlays", 640 x 480 at (800, 50). Runs
// until Escape, like the game.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "game/PlayLoop.hpp"
#include "platform/frp/Frp.hpp"
#include "platform/picture/Picture.hpp"
#include "screens/Ending.hpp"
#include "screens/LevelCard.hpp"
#include "screens/TitleScreen.hpp"

namespace {

Picture overBackdrop(Picture overlay) {
    static const Picture backdrop = coloured(black, polygon(centredRectangleCorners(640.0f, 480.0f)));
    return pictures({backdrop, std::move(overlay)});
}

Behaviour<Picture> still(Picture overlay) { return constantBehaviour(overBackdrop(std::move(overlay))); }

}  // namespace

int main(int argc, char** argv) {
    const std::string scene = argc == 2 ? argv[1] : "";
    NetworkFunction network;
    if (scene == "title") {
        network = [](Event<Unit> step, Behaviour<float> elapsed, Event<WindowEvent> input) {
            const InputBlocking<Picture> title = titleScreen(neverEvent<Unit>(), step, elapsed, input);
            return combineBehaviours([](const Picture& p) { return overBackdrop(p); }, title.ibValue);
        };
    } else if (scene == "level-card") {
        network = [](Event<Unit>, Behaviour<float>, Event<WindowEvent>) {
            return still(levelUpAnimation(1).ibaAnimation.animationFunction(1.0f));
        };
    } else if (scene == "credits") {
        network = [](Event<Unit>, Behaviour<float>, Event<WindowEvent>) { return still(endingFrame(15.0f)); };
    } else if (scene == "the-end") {
        network = [](Event<Unit>, Behaviour<float>, Event<WindowEvent>) { return still(endingFrame(25.0f)); };
    } else {
        std::fprintf(stderr, "usage: OverlayShots title|level-card|credits|the-end\n");
        return EXIT_FAILURE;
    }
    playNetwork(WindowDescription{"Harrowmere overlays", 640, 480, 800, 50}, white, 60, network);
    return EXIT_SUCCESS;
}
