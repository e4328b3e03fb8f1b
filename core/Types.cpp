/*
 * Writes the game's values as text, the larger forms being assembled from the smaller ones. Each
 * function passes a precedence down: 0 inside records, lists and pairs, 11 for the payload of a
 * variant. The receiver uses it to decide on its own parentheses, so a caller never adds them for
 * a part.
 */
#include "core/Types.hpp"

namespace {

std::string wrapIf(bool wrap, std::string s) { return wrap ? "(" + s + ")" : s; }

// A variant with one integer payload: the payload stands at precedence 11.
std::string showConstructor(const char* name, std::int64_t payload, int precedence) {
    // The two precedences are separate: the outer one wraps the whole form, the 11 wraps a
    // negative payload. Key -1 gives "Key (-1)" at 0 and "(Key (-1))" at 11.
    return wrapIf(precedence >= 11, std::string(name) + " " + showNumber(payload, 11));
}

const char* tileName(TileKind kind) {
    switch (kind) {
        case TileKind::Start: return "Start";
        case TileKind::Goal: return "Goal";
        case TileKind::Empty: return "Empty";
        case TileKind::Floor: return "Floor";
        case TileKind::Wall: return "Wall";
        case TileKind::XWall: return "XWall";
        case TileKind::LockedDoor: return "LockedDoor";
        case TileKind::UnlockedDoor: return "UnlockedDoor";
        case TileKind::Key: return "Key";
    }
    // Reached only by a value that is none of the enumerators; a new TileKind needs its own case
    // above, or it would print as nothing.
    return "";
}

}  // namespace

std::string toText(std::int64_t n, int precedence) { return showNumber(n, precedence); }

std::string toText(const std::string& s, int /*precedence*/) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up give 128 to 255 in the escape instead of negative
        // numbers. The loop goes byte by byte, so a character encoded in several bytes becomes
        // several escapes.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            // A line feed becomes "\10"; 0x7f is outside the printable range and becomes "\127".
            out += "\\" + std::to_string(c);
            // "\&" ends the numeric escape when a digit follows, so "\1" "2"
            // does not read back as "\12".
            if (i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9') out += "\\&";
        }
    }
    return out + "\"";
}

std::string toText(Tile tile, int precedence) {
    if (tile.kind() == TileKind::Key) return showConstructor("Key", tile.keyNumber(), precedence);
    // A bare name has no payload to separate, so it needs no parentheses at any precedence.
    return tileName(tile.kind());
}

std::string toText(InventoryChange change, int precedence) {
    const char* name = change.kind() == InventoryChangeKind::ReceiveKey ? "ReceiveKey" : "ConsumeKey";
    return showConstructor(name, change.keyNumber(), precedence);
}

std::string toText(CellChange change, int /*precedence*/) {
    return "(" + toText(change.pos, 0) + "," + toText(change.tile, 0) + ")";
}

std::string toText(const Stage& stage, int precedence) {
    const GridBounds bounds = stage.bounds();
    // The bounds are written even without cells: a default Stage gives its two corners, (0, 0) and
    // (-1, -1), followed by "[]".
    const std::string body = "array (" + toText(bounds.first, 0) + "," + toText(bounds.second, 0) + ") " +
                             showListWith(stage.cells(), [](const std::pair<IV, Tile>& cell) {
                                 // The pair is turned into a CellChange just to reuse its
                                 // "(pos,tile)" form.
                                 return toText(CellChange{cell.first, cell.second}, 0);
                             });
    return wrapIf(precedence >= 11, body);
}

std::string toText(PlayerGraphics graphics, int precedence) {
    // Despite its braces, the record form is wrapped at 11 like a variant with a payload.
    return wrapIf(precedence >= 11, "PlayerGraphics {gPlayerVisible = " + showNumber(graphics.gPlayerVisible, 0) +
                                        ", gPlayerScreenPos = " + toText(graphics.gPlayerScreenPos, 0) + "}");
}

std::string toText(const GameState& state, int precedence) {
    // The list fields go through the vector template, which calls toText again for each element.
    // The undo records therefore come out as a list of lists, and the debug messages are quoted
    // and escaped. Field names and their order are literal text here, so a field added to
    // GameState appears only once it is added to this expression too.
    return wrapIf(precedence >= 11, "GameState {gLevelNumber = " + toText(state.gLevelNumber, 0) + ", gStage = " +
                                        toText(state.gStage, 0) + ", gInventory = " + toText(state.gInventory, 0) +
                                        ", gPlayerTilePos = " + toText(state.gPlayerTilePos, 0) +
                                        ", gPlayerGraphics = " + toText(state.gPlayerGraphics, 0) +
                                        ", gAccumulatedChanges = " + toText(state.gAccumulatedChanges, 0) +
                                        ", gDebugMessages = " + toText(state.gDebugMessages, 0) + "}");
}
