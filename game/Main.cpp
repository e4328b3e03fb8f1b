// The program's entry: load the sprites, then run the game's network in its
// window until the process ends.

#include <cstdint>
#include <exception>
#include <iostream>
#include <string>

#include "core/Levels.hpp"
#include "game/GameNetwork.hpp"
#include "game/PlayLoop.hpp"
#include "platform/picture/GameLoop.hpp"
#include "platform/picture/Picture.hpp"
#include "platform/picture/ProgramName.hpp"
#include "screens/Sprites.hpp"

static const std::string spriteDirectory = "images";

static WindowDescription gameWindow() { return {gameTitle, 640, 480, 800, 50}; }

static constexpr std::int64_t stepsPerSecond = 60;

int main() {
    try {
        // Nothing runs before the sprites are loaded; a file the BMP reader
        // rejects ends the program here, before the window opens.
        const Sprites sprites = loadSprites(spriteDirectory);
        playNetwork(gameWindow(), white, stepsPerSecond,
                    [sprites](Event<Unit> step, Behaviour<float> elapsed, Event<WindowEvent> input) {
                        return gameNetwork(sprites, step, elapsed, input);
                    });
        return 0;
    } catch (const std::exception& e) {
        std::cerr << programName() << ": " << e.what() << std::endl;
        return 1;
    }
}
