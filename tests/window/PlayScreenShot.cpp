// Shows the play screen of a new game in a window placed and sized like the
// game's, drawn with the sprites of the directory "images" below the working
// directory (the fallback drawings for every file that is missing). Escape
// ends it.

#include "core/Levels.hpp"
#include "game/PlayLoop.hpp"
#include "screens/PlayScreen.hpp"
#include "screens/Sprites.hpp"

int main() {
    const Sprites sprites = loadSprites("images");
    const GameState newGame{0, initialStage(), {}, startTile, initialPlayerGraphics, {}, {}};
    const Picture frame = renderGameState(sprites, newGame);
    playNetwork(WindowDescription{"Harrowmere play screen", 640, 480, 800, 50}, white, 60,
                [frame](Event<Unit>, Behaviour<float>, Event<WindowEvent>) { return constantBehaviour(frame); });
    return 0;
}
