/*
 * Builds picture nodes through the factory functions and walks finished trees three ways: freeing,
 * comparing and printing. All three learn a node's sub-pictures from children(), and all three
 * keep their outstanding nodes in a vector. Nodes made here carry NodeDeleter, except the one
 * shared blank node. A walk handles one node at a time through an overload set chosen by the
 * variant's alternative (ownFieldsEqual or label), so a new alternative has to be added to both
 * sets, and to children() if it holds pictures.
 */
#include "platform/picture/Picture.hpp"

#include <charconv>
#include <cstdio>
#include <ostream>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace {

// The direct sub-pictures of a node, in drawing order.
std::span<const Picture> children(const PictureNode& node) {
    // The span points at the picture inside the node itself, so it is valid only while the node
    // lives. An alternative with sub-pictures that is not tested here falls through to the empty
    // span, and comparing and printing would then pass over what lies below it.
    if (const auto* c = std::get_if<Coloured>(&node)) return {&c->picture, 1};
    if (const auto* t = std::get_if<Translated>(&node)) return {&t->picture, 1};
    if (const auto* r = std::get_if<Rotated>(&node)) return {&r->picture, 1};
    if (const auto* s = std::get_if<Scaled>(&node)) return {&s->picture, 1};
    if (const auto* ps = std::get_if<Pictures>(&node)) return ps->pictures;
    return {};
}

// While the outermost node deleter of this thread runs, the children that a
// deleted node held last are parked here instead of being freed inside that
// node's destructor, and the outermost deleter frees them one by one. So
// freeing a nest of any depth uses constant stack. A plain pointer (not a
// thread_local vector) so it stays usable while statics are destroyed.
thread_local std::vector<std::shared_ptr<const PictureNode>>* parkedNodes = nullptr;

}  // namespace

namespace detail {

// Picture names this struct as its friend, so it has to be detail::PictureAccess and cannot move
// into an unnamed namespace.
struct PictureAccess {
    static const std::shared_ptr<const PictureNode>& shared(const Picture& p) { return p.node_; }
    static Picture make(std::shared_ptr<const PictureNode> node) { return Picture(std::move(node)); }
};

}  // namespace detail

namespace {

void parkLastOwnedChildren(const PictureNode& node, std::vector<std::shared_ptr<const PictureNode>>& parked) {
    for (const Picture& child : children(node)) {
        const auto& shared = detail::PictureAccess::shared(child);
        // A count of 1 means the node about to be deleted is the child's last owner. The copy
        // raises it to 2, so deleting the node brings it back to 1 and the child survives in the
        // list. Children with other owners are left out, since their count merely drops.
        if (shared.use_count() == 1) parked.push_back(shared);
    }
}

// Example: dropping the last handle to Translated > Scaled > Circle parks Scaled and deletes
// Translated; the loop then releases Scaled, whose own deleter call finds parkedNodes set, parks
// Circle in the same list and returns; the next round releases Circle.
struct NodeDeleter {
    void operator()(const PictureNode* node) const {
        if (parkedNodes != nullptr) {
            parkLastOwnedChildren(*node, *parkedNodes);
            delete node;
            return;
        }
        std::vector<std::shared_ptr<const PictureNode>> parked;
        // Set before the node is deleted, so that deleter calls made from its destructor take the
        // nested branch above.
        parkedNodes = &parked;
        parkLastOwnedChildren(*node, parked);
        delete node;
        while (!parked.empty()) {
            // Moved out and popped before it is released: the release runs a nested deleter that
            // may push onto this same vector, which must not happen in the middle of pop_back.
            std::shared_ptr<const PictureNode> last = std::move(parked.back());
            parked.pop_back();
            last.reset();
        }
        // Cleared before `parked` goes out of scope; otherwise the next deletion on this thread
        // would push into a destroyed vector.
        parkedNodes = nullptr;
    }
};

// The deleter is why this does not use make_shared, which cannot take one.
Picture makePicture(PictureNode node) {
    return detail::PictureAccess::make(
        std::shared_ptr<const PictureNode>(new PictureNode(std::move(node)), NodeDeleter{}));
}

// make_shared without NodeDeleter is enough here, because a Blank has no children to park.
const std::shared_ptr<const PictureNode>& blankNode() {
    static const std::shared_ptr<const PictureNode> node = std::make_shared<const PictureNode>(Blank{});
    return node;
}

// Whether two nodes of the same alternative agree in everything but their
// sub-pictures (a list's length included).
bool ownFieldsEqual(const Blank&, const Blank&) { return true; }
bool ownFieldsEqual(const Polygon& a, const Polygon& b) { return a.corners == b.corners; }
bool ownFieldsEqual(const Line& a, const Line& b) { return a.points == b.points; }
bool ownFieldsEqual(const Circle& a, const Circle& b) { return a.radius == b.radius; }
bool ownFieldsEqual(const ThickCircle& a, const ThickCircle& b) {
    return a.radius == b.radius && a.thickness == b.thickness;
}
bool ownFieldsEqual(const Text& a, const Text& b) { return a.text == b.text; }
// The pointer test spares comparing pixels when both nodes share one bitmap. The dereference
// relies on bitmap() having refused null.
bool ownFieldsEqual(const BitmapNode& a, const BitmapNode& b) { return a.bitmap == b.bitmap || *a.bitmap == *b.bitmap; }
bool ownFieldsEqual(const Coloured& a, const Coloured& b) { return a.colour == b.colour; }
bool ownFieldsEqual(const Translated& a, const Translated& b) { return a.dx == b.dx && a.dy == b.dy; }
bool ownFieldsEqual(const Rotated& a, const Rotated& b) { return a.degrees == b.degrees; }
bool ownFieldsEqual(const Scaled& a, const Scaled& b) { return a.sx == b.sx && a.sy == b.sy; }
bool ownFieldsEqual(const Pictures& a, const Pictures& b) { return a.pictures.size() == b.pictures.size(); }

bool ownFieldsEqual(const PictureNode& a, const PictureNode& b) {
    // Equal indices make the std::get below valid. Each alternative needs its own overload:
    // without one it would convert implicitly to PictureNode and this function would call itself
    // without end.
    if (a.index() != b.index()) return false;
    return std::visit([&b](const auto& x) { return ownFieldsEqual(x, std::get<std::decay_t<decltype(x)>>(b)); }, a);
}

std::string showFloat(float x) {
    char buffer[32];
    // The shortest form of a float is about 15 characters at most, so the buffer cannot run out.
    // to_chars writes no terminating zero, hence the end pointer: 0.1f gives "0.1".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
    return std::string(buffer, result.ptr);
}

std::string showPair(float a, float b) { return "(" + showFloat(a) + ", " + showFloat(b) + ")"; }

std::string showPath(const Path& path) {
    std::string out = "[";
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i > 0) out += ", ";
        out += showPair(path[i].x, path[i].y);
    }
    return out + "]";
}

std::string showString(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters; as unsigned they are copied through, which keeps UTF-8 text readable.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            char escaped[8];
            // A newline becomes \x0a, so a text node still takes one line of the debug text.
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(u));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string label(const Blank&) { return "Blank"; }
std::string label(const Polygon& p) { return "Polygon " + showPath(p.corners); }
std::string label(const Line& l) { return "Line " + showPath(l.points); }
std::string label(const Circle& c) { return "Circle " + showFloat(c.radius); }
std::string label(const ThickCircle& c) {
    return "ThickCircle " + showFloat(c.radius) + " thickness " + showFloat(c.thickness);
}
std::string label(const Text& t) { return "Text " + showString(t.text); }
std::string label(const BitmapNode& b) {
    return "Bitmap " + std::to_string(b.bitmap->width) + "x" + std::to_string(b.bitmap->height);
}
std::string label(const Coloured& c) {
    return "Coloured (" + showFloat(c.colour.r) + ", " + showFloat(c.colour.g) + ", " + showFloat(c.colour.b) + ", " +
           showFloat(c.colour.a) + ")";
}
std::string label(const Translated& t) { return "Translated " + showPair(t.dx, t.dy); }
std::string label(const Rotated& r) { return "Rotated " + showFloat(r.degrees); }
std::string label(const Scaled& s) { return "Scaled " + showPair(s.sx, s.sy); }
std::string label(const Pictures& ps) { return "Pictures [" + std::to_string(ps.pictures.size()) + "]"; }

}  // namespace

Picture::Picture() : node_(blankNode()) {}

Picture blank() { return detail::PictureAccess::make(blankNode()); }
Picture polygon(Path corners) { return makePicture(Polygon{std::move(corners)}); }
Picture line(Path points) { return makePicture(Line{std::move(points)}); }
Picture circle(float radius) { return makePicture(Circle{radius}); }
Picture thickCircle(float radius, float thickness) { return makePicture(ThickCircle{radius, thickness}); }
Picture text(std::string s) { return makePicture(Text{std::move(s)}); }

Picture bitmap(std::shared_ptr<const Bitmap> b) {
    // Checked here once, so that comparing and labelling can dereference the bitmap without a
    // test.
    if (b == nullptr) throw std::invalid_argument("bitmap: null bitmap");
    return makePicture(BitmapNode{std::move(b)});
}

Picture coloured(Colour c, Picture p) { return makePicture(Coloured{c, std::move(p)}); }
Picture translated(float dx, float dy, Picture p) { return makePicture(Translated{dx, dy, std::move(p)}); }
Picture rotated(float degrees, Picture p) { return makePicture(Rotated{degrees, std::move(p)}); }
Picture scaled(float sx, float sy, Picture p) { return makePicture(Scaled{sx, sy, std::move(p)}); }
Picture pictures(std::vector<Picture> ps) { return makePicture(Pictures{std::move(ps)}); }

// Depth-first over pairs of nodes at matching positions. The raw pointers stay valid because a and
// b keep their trees alive throughout.
bool operator==(const Picture& a, const Picture& b) {
    if (&a.node() == &b.node()) return true;
    std::vector<std::pair<const PictureNode*, const PictureNode*>> pending{{&a.node(), &b.node()}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x == y) continue;
        if (!ownFieldsEqual(*x, *y)) return false;
        const auto xs = children(*x);
        const auto ys = children(*y);
        // Both spans have the same length: ownFieldsEqual has already required the same
        // alternative and, for lists, the same size.
        for (std::size_t i = 0; i < xs.size(); ++i) pending.emplace_back(&xs[i].node(), &ys[i].node());
    }
    return true;
}

std::string toDebugText(const Picture& p) {
    std::string out;
    std::vector<std::pair<const PictureNode*, std::size_t>> pending{{&p.node(), 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        // Labels are never empty, so only the root finds `out` empty, and newlines end up between
        // lines, with none at the end.
        if (!out.empty()) out += '\n';
        out.append(2 * depth, ' ');
        out += std::visit([](const auto& n) { return label(n); }, *node);
        const auto kids = children(*node);
        // Pushed last to first, so the first child is popped next and its whole subtree is printed
        // before its sibling. For a list of A and B, B is pushed, then A, and A comes out first.
        // Counting from size down to 1 keeps the unsigned index from wrapping when there are no
        // children.
        for (std::size_t i = kids.size(); i > 0; --i) pending.emplace_back(&kids[i - 1].node(), depth + 1);
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const Picture& p) { return out << toDebugText(p); }

namespace {

// A separate function because the message must be complete before the runtime_error base is
// constructed.
std::string doesNotFit(const std::string& source, std::int64_t width, std::int64_t height) {
    const std::string size = std::to_string(width) + " × " + std::to_string(height) + " pixels do not fit in memory";
    return source.empty() ? size : source + ": " + size;
}

}  // namespace

BitmapMemoryError::BitmapMemoryError(const std::string& source, std::int64_t width, std::int64_t height)
    : std::runtime_error(doesNotFit(source, width, height)) {}

// For w = 4 and h = 2 this gives (-2, -1), (-2, 1), (2, 1), (2, -1): clockwise from the bottom
// left with y pointing up.
Path centredRectangleCorners(float w, float h) {
    const float halfW = w / 2.0f;
    const float halfH = h / 2.0f;
    return {{-halfW, -halfH}, {-halfW, halfH}, {halfW, halfH}, {halfW, -halfH}};
}
