/*
 * Turns key presses and releases into a running sum of held directions, and that sum into steps of
 * one tile along one axis. Key events and ends of walks both offer the sum as a candidate, which
 * cardinalStep reduces using the axis pressed last. The sum and the axis are read as they stood
 * before the firing, so a key event has to add its own change to the sum.
 */
#include "game/Keys.hpp"

#include "screens/Drawing.hpp"

std::optional<IV> keyDirection(const Key& key) { return keyDirectionNum<std::int64_t>(key); }

// Keys without a direction map to an empty optional, which never equals the wanted one, so they
// drop out here.
static Event<Unit> pressesOfDirection(IV direction, Event<WindowEvent> input) {
    return occurrencesEqualTo(std::optional<IV>(direction), mapEvent(keyDirection, keyPresses(input)));
}

Event<Unit> upPresses(Event<WindowEvent> input) { return pressesOfDirection(upV<>, input); }
Event<Unit> downPresses(Event<WindowEvent> input) { return pressesOfDirection(downV<>, input); }
Event<Unit> leftPresses(Event<WindowEvent> input) { return pressesOfDirection(leftV<>, input); }
Event<Unit> rightPresses(Event<WindowEvent> input) { return pressesOfDirection(rightV<>, input); }

std::optional<IV> pressedDirection(const WindowEvent& event) { return pressDirectionNum<std::int64_t>(event); }
std::optional<IV> releasedDirection(const WindowEvent& event) { return releaseDirectionNum<std::int64_t>(event); }

std::int64_t intSignum(std::int64_t n) { return n > 0 ? 1 : (n < 0 ? -1 : 0); }

IV vSignum(IV v) { return {intSignum(v.vx), intSignum(v.vy)}; }

IV vPlus(IV a, IV b) { return a + b; }

// With both axes held, {2, -1} becomes {0, -1} when vertical is true and {1, 0} when it is false.
// {0, 0} leaves through the first test unchanged.
IV cardinalStep(bool vertical, IV held) {
    if (held.vx == 0) return {0, intSignum(held.vy)};
    if (held.vy == 0) return {intSignum(held.vx), 0};
    return vertical ? IV{0, intSignum(held.vy)} : IV{intSignum(held.vx), 0};
}

std::optional<IV> nonZeroVector(IV v) {
    if (v == IV{0, 0}) return std::nullopt;
    return v;
}

DirectionDecoding directionDecoding(Event<Unit> walkEnded, Event<WindowEvent> input) {
    using HeldChange = std::function<IV(IV)>;
    const Event<IV> pressed = keepPresent(mapEvent(pressedDirection, input));
    const Event<IV> released = keepPresent(mapEvent(releasedDirection, input));
    // Presses are counted, so two keys for one direction add up: with w and the up arrow held,
    // releasing one still leaves up in the sum.
    const Event<HeldChange> heldChanges =
        mergeEvents(mapEvent([](IV d) { return HeldChange([d](IV h) { return vPlus(d, h); }); }, pressed),
                    mapEvent([](IV d) { return HeldChange([d](IV h) { return h - d; }); }, released));
    const Behaviour<IV> heldDirection = accumulateValues(IV{0, 0}, heldChanges);

    // Each key event's own change applied to the held sum from before the
    // firing: the sum just after that key event.
    const Behaviour<std::function<IV(HeldChange)>> applyToHeld = combineBehaviours(
        [](IV h) { return std::function<IV(HeldChange)>([h](HeldChange f) { return applyTo(h, f); }); }, heldDirection);
    const Event<IV> keyCandidates = applyBehaviour(applyToHeld, heldChanges);
    // This sample lets a key that stays held offer the next step without a new key event.
    const Event<IV> walkCandidates = sampleBehaviour(heldDirection, walkEnded);
    const Event<IV> stepCandidates = mergeEvents(keyCandidates, walkCandidates);

    const auto toAxis = [](bool vertical) { return [vertical](Unit) { return vertical; }; };
    const Event<bool> axisPresses = mergeEvents(
        mergeEvents(mapEvent(toAxis(true), upPresses(input)), mapEvent(toAxis(true), downPresses(input))),
        mergeEvents(mapEvent(toAxis(false), leftPresses(input)), mapEvent(toAxis(false), rightPresses(input))));
    // A press changes the flag only after its own candidate is reduced. With only right held,
    // pressing up puts both axes in the sum but still reduces to a step right; the next candidate,
    // such as the end of a walk, goes up.
    const Behaviour<bool> lastAxisVertical = holdLatest(true, axisPresses);

    const Behaviour<std::function<IV(IV)>> reduce = combineBehaviours(
        [](bool vertical) { return std::function<IV(IV)>([vertical](IV h) { return cardinalStep(vertical, h); }); },
        lastAxisVertical);
    const Event<IV> steps = keepPresent(mapEvent(nonZeroVector, applyBehaviour(reduce, stepCandidates)));
    return {heldDirection, lastAxisVertical, stepCandidates, steps};
}

Event<IV> directionMoves(Event<Unit> walkEnded, Event<WindowEvent> input) {
    return directionDecoding(walkEnded, input).steps;
}
