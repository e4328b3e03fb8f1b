#include "game/PlayLoop.hpp"

#include <cstdlib>
#include <utility>
#include <variant>

namespace {

bool isEscapePress(const WindowEvent& e) {
    const auto* key = std::get_if<KeyEvent>(&e);
    return key != nullptr && key->state == KeyState::Down && key->key == Key{SpecialKey::Escape};
}

}  // namespace

// The members are made in the order frame reference, step source, input
// source, network; the build below follows the order that fixes which
// behaviours exist when the network function runs.
PlayLoop::PlayLoop(NetworkFunction network) : frame_(blank()) {
    network_.build([&] {
        const Event<float> tick = step_.event();
        const Event<WindowEvent> input = input_.event();
        const Event<Unit> step = mapEvent([](const float&) { return Unit{}; }, tick);
        const Behaviour<float> elapsed = accumulateValues(
            0.0f,
            mapEvent([](const float& d) { return std::function<float(float)>([d](float t) { return d + t; }); }, tick));
        const Behaviour<Picture> framePicture = network(step, elapsed, input);
        // Tied to both sources, so that its changes occur in every firing and
        // every firing ends with a write of the frame reference. The two holds
        // have no start value; only the frame picture is ever read.
        const Behaviour<Picture> output =
            combineBehaviours([](const Picture& frame, const float&, const WindowEvent&) { return frame; },
                              framePicture, holdLatest(tick), holdLatest(input));
        outputAction(changesOf(output), std::function<void(const Picture&)>([this](const Picture& p) { frame_ = p; }));
        frame_ = currentValue(output);
    });
    network_.start();
}

Picture PlayLoop::readPictureRef() const { return frame_; }

void PlayLoop::escapeOrForward(const WindowEvent& e) {
    if (isEscapePress(e)) std::exit(EXIT_SUCCESS);
    input_.fire(e);
}

void PlayLoop::fireStep(float stepLength) { step_.fire(stepLength); }

void playNetwork(const WindowDescription& window, Colour background, std::int64_t stepsPerSecond,
                 NetworkFunction network) {
    PlayLoop loop(std::move(network));
    runGameLoop(
        window, background, stepsPerSecond, [&loop] { return loop.readPictureRef(); },
        [&loop](const WindowEvent& e) { loop.escapeOrForward(e); }, [&loop](float d) { loop.fireStep(d); });
}
