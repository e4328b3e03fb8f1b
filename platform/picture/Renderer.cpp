#include "platform/picture/Renderer.hpp"

#include <GL/freeglut.h>
#include <GL/glx.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

// The strokes of one character, read back through OpenGL's feedback mode,
// which reports what glutStrokeCharacter draws without drawing it. The
// character is drawn at the centre of a 1024-pixel viewport with one unit per
// pixel, so no stroke of the font (about 150 units tall) is clipped.
Glyph captureGlyph(unsigned char c) {
    constexpr GLsizei viewportSize = 1024;
    constexpr float offset = 512.0f;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-offset, offset, -offset, offset, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, viewportSize, viewportSize);

    std::vector<GLfloat> feedback(4096);
    GLint used = -1;
    while (used < 0) {
        glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_2D, feedback.data());
        glRenderMode(GL_FEEDBACK);
        glutStrokeCharacter(GLUT_STROKE_ROMAN, c);
        used = glRenderMode(GL_RENDER);
        if (used < 0) feedback.resize(feedback.size() * 2);
    }

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

    Glyph glyph{{}, glutStrokeWidthf(GLUT_STROKE_ROMAN, c)};
    const auto vertex = [&](std::size_t at) { return Point{feedback[at] - offset, feedback[at + 1] - offset}; };
    std::size_t i = 0;
    const auto end = static_cast<std::size_t>(used);
    while (i < end) {
        const auto token = static_cast<GLint>(feedback[i++]);
        if ((token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) && i + 4 <= end) {
            glyph.strokes.push_back(vertex(i));
            glyph.strokes.push_back(vertex(i + 2));
            i += 4;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                   token == GL_COPY_PIXEL_TOKEN) {
            i += 2;
        } else if (token == GL_POLYGON_TOKEN && i < end) {
            i += 1 + 2 * static_cast<std::size_t>(feedback[i]);
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 1;
        } else {
            break;
        }
    }
    return glyph;
}

}  // namespace

Renderer::Renderer(Redraw redraw) : redraw_(redraw) {}

Renderer::~Renderer() {
    for (const auto& entry : placed_) {
        if (!entry.second.inAtlas) forget(entry.second);
    }
    if (atlasTexture_ != 0) glDeleteTextures(1, &atlasTexture_);
}

const Glyph& Renderer::glyph(unsigned char c) {
    std::optional<Glyph>& slot = glyphs_[c];
    if (!slot) slot = captureGlyph(c);
    return *slot;
}

namespace {

// Nearest sampling keeps pixel art crisp at any scale; clamping keeps a
// bitmap's edge from wrapping around to its opposite side.
void setSampling() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// A new texture of width x height texels, its contents undefined.
unsigned int newTexture(std::int64_t width, std::int64_t height) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    setSampling();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    return name;
}

TexturePlace wholeTexture(const Bitmap& b, bool opaque) {
    const unsigned int name = newTexture(b.width, b.height);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(b.width), static_cast<GLsizei>(b.height), GL_RGBA,
                    GL_UNSIGNED_BYTE, b.rgba.data());
    return {name, 0.0f, 0.0f, 1.0f, 1.0f, opaque};
}

// Writes `part` of b and its frame around `at` in `texture`, which is
// sheetWidth x sheetHeight texels. Edges at whole texels: with nearest
// sampling every pixel centre inside the quad reads a texel of the part, and
// one landing exactly on an edge reads the frame, which holds what lies beyond
// that edge.
TexturePlace uploadFramed(unsigned int texture, std::int64_t sheetWidth, std::int64_t sheetHeight, AtlasRect at,
                          const Bitmap& b, AtlasRect part, bool opaque) {
    const std::vector<std::uint8_t> framed = framedPixels(b, part);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(at.x - 1), static_cast<GLint>(at.y - 1),
                    static_cast<GLsizei>(at.width + 2), static_cast<GLsizei>(at.height + 2), GL_RGBA, GL_UNSIGNED_BYTE,
                    framed.data());
    const auto across = [sheetWidth](std::int64_t texels) {
        return static_cast<float>(texels) / static_cast<float>(sheetWidth);
    };
    const auto down = [sheetHeight](std::int64_t texels) {
        return static_cast<float>(texels) / static_cast<float>(sheetHeight);
    };
    return {texture, across(at.x), down(at.y), across(at.x + at.width), down(at.y + at.height), opaque};
}

TexturePlace uploadToAtlas(unsigned int atlas, std::int64_t side, AtlasRect at, const Bitmap& b, bool opaque) {
    return uploadFramed(atlas, side, side, at, b, {0, 0, b.width, b.height}, opaque);
}

// Runs upload, which puts b's pixels into textures (making them as needed),
// and returns what it returns. A lack of memory for them, for a copy on the
// processor or for a texture in OpenGL (whose texels would then be
// undefined), throws BitmapMemoryError naming b. The errors that OpenGL
// recorded before are not the upload's and are dropped.
template <class Upload>
auto uploading(const Bitmap& b, Upload upload) {
    while (glGetError() != GL_NO_ERROR) {}
    try {
        auto uploaded = upload();
        bool outOfMemory = false;
        for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
            outOfMemory = outOfMemory || error == GL_OUT_OF_MEMORY;
        if (!outOfMemory) return uploaded;
    } catch (const std::bad_alloc&) {}
    throw BitmapMemoryError(b.source, b.width, b.height);
}

}  // namespace

std::span<const TexturePiece> Renderer::place(const std::shared_ptr<const Bitmap>& bitmap) {
    const auto found = placed_.find(bitmap.get());
    if (found != placed_.end()) {
        if (!found->second.bitmap.expired()) return found->second.pieces;
        // The bitmap that had this address is gone; this is a new one.
        forget(found->second);
        placed_.erase(found);
    }
    const bool opaque = isOpaque(*bitmap);
    const std::optional<TexturePlace> shared = uploading(*bitmap, [&] { return placeInAtlas(*bitmap, opaque); });
    std::vector<TexturePiece> pieces = shared
                                           ? std::vector<TexturePiece>{{{0, 0, bitmap->width, bitmap->height}, *shared}}
                                           : uploading(*bitmap, [&] { return ownTextures(*bitmap, opaque); });
    // Elements of an unordered_map stay where they are while others come and
    // go, so the pieces stay put for the rest of the flattening.
    return placed_.insert_or_assign(bitmap.get(), Placed{bitmap, std::move(pieces), shared.has_value()})
        .first->second.pieces;
}

std::vector<TexturePiece> Renderer::ownTextures(const Bitmap& bitmap, bool opaque) {
    if (largestTexture_ == 0) {
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        // OpenGL guarantees at least 64 (1024 from version 3.0 on).
        largestTexture_ = std::max<std::int64_t>(largest, 64);
    }
    const std::vector<AtlasRect> parts = textureParts(bitmap.width, bitmap.height, largestTexture_);
    if (parts.size() == 1) return {{parts[0], wholeTexture(bitmap, opaque)}};
    std::vector<TexturePiece> pieces;
    for (const AtlasRect& part : parts) {
        const unsigned int texture = newTexture(part.width + 2, part.height + 2);
        pieces.push_back({part, uploadFramed(texture, part.width + 2, part.height + 2, {1, 1, part.width, part.height},
                                             bitmap, part, opaque)});
    }
    return pieces;
}

std::optional<TexturePlace> Renderer::placeInAtlas(const Bitmap& bitmap, bool opaque) {
    if (bitmap.width > atlasLargest || bitmap.height > atlasLargest) return std::nullopt;
    const std::optional<AtlasRect> at = atlas_.pack(bitmap.width, bitmap.height);
    if (!at) {
        atlasOverflowed_ = true;
        return std::nullopt;
    }
    // Unwritten texels are never sampled, so they are left undefined.
    if (atlasTexture_ == 0) atlasTexture_ = newTexture(atlas_.side(), atlas_.side());
    return uploadToAtlas(atlasTexture_, atlas_.side(), *at, bitmap, opaque);
}

void Renderer::forget(const Placed& placed) {
    texturesChanged_ = true;
    if (placed.inAtlas) {
        atlasHasHoles_ = true;
        return;
    }
    for (const TexturePiece& piece : placed.pieces) glDeleteTextures(1, &piece.place.texture);
}

void Renderer::freeDead() {
    for (auto it = placed_.begin(); it != placed_.end();) {
        if (it->second.bitmap.expired()) {
            forget(it->second);
            it = placed_.erase(it);
        } else {
            ++it;
        }
    }
}

// Only between drawings: the places of this drawing's bitmaps move.
void Renderer::repackAtlas() {
    std::vector<std::pair<std::shared_ptr<const Bitmap>, Placed*>> live;
    for (auto& entry : placed_) {
        if (!entry.second.inAtlas) continue;
        if (std::shared_ptr<const Bitmap> b = entry.second.bitmap.lock())
            live.emplace_back(std::move(b), &entry.second);
    }
    // Tallest first, so each shelf is opened by the tallest bitmap it holds.
    std::sort(live.begin(), live.end(), [](const auto& p, const auto& q) { return p.first->height > q.first->height; });
    atlas_.clear();
    for (auto& [bitmap, placed] : live) {
        const std::optional<AtlasRect> at = atlas_.pack(bitmap->width, bitmap->height);
        TexturePlace& place = placed->pieces.front().place;
        if (at) {
            place = uploading(*bitmap,
                              [&] { return uploadToAtlas(atlasTexture_, atlas_.side(), *at, *bitmap, place.opaque); });
        } else {
            place = uploading(*bitmap, [&] { return wholeTexture(*bitmap, place.opaque); });
            placed->inAtlas = false;
        }
    }
    atlasHasHoles_ = false;
    texturesChanged_ = true;
}

namespace {

// The numbers of all the list's batches.
std::vector<std::size_t> allBatches(const DrawList& list) {
    std::vector<std::size_t> all(list.batches.size());
    for (std::size_t b = 0; b < all.size(); ++b) all[b] = b;
    return all;
}

// The numbers of the batches that hold a primitive whose box meets `area`, in
// drawing order; they are drawn whole, because Mesa's software rasterizer
// does not draw a primitive alike in every call: it cuts a long call into
// pieces and draws the bitmap quads of some pieces by another route than
// those of a short call, and where a pixel's centre lies exactly on the edge
// between two texels (bitmaps on whole units in a window of odd size put
// whole rows of pixels there) the two routes pick different texels. Drawn by
// the same calls as when everything is drawn, with the scissor keeping the
// rest of the window as it is, every primitive gets the same pixels.
std::vector<std::size_t> batchesMeeting(const std::vector<Primitive>& primitives, PixelRect area) {
    std::vector<std::size_t> batches;
    for (const Primitive& p : primitives) {
        if (intersect(p.box, area) && (batches.empty() || batches.back() != p.batch)) batches.push_back(p.batch);
    }
    return batches;
}

// Sets up the width x height viewport with the picture origin at its centre
// and the state that every drawing starts from.
void beginDrawing(std::int64_t width, std::int64_t height, Colour background) {
    const float halfWidth = static_cast<float>(width) / 2.0f;
    const float halfHeight = static_cast<float>(height) / 2.0f;
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glClearColor(background.r, background.g, background.b, background.a);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(1.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnableClientState(GL_VERTEX_ARRAY);
}

void endDrawing() {
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
}

// Each batch by one call. Between beginDrawing and endDrawing.
void drawBatches(const DrawList& list, const std::vector<std::size_t>& batches) {
    enum class Arrays { Unbound, Coloured, Textured };
    Arrays bound = Arrays::Unbound;
    bool blending = true;
    for (const std::size_t b : batches) {
        const Batch& batch = list.batches[b];
        // Texture colours replace the fragment's, so an opaque bitmap's
        // alpha is exactly 1 and blending would leave its pixels unchanged.
        const bool blend = batch.kind != BatchKind::Bitmap || !batch.opaque;
        if (blend != blending) {
            if (blend) {
                glEnable(GL_BLEND);
            } else {
                glDisable(GL_BLEND);
            }
            blending = blend;
        }
        if (batch.kind == BatchKind::Bitmap) {
            if (bound != Arrays::Textured) {
                glDisableClientState(GL_COLOR_ARRAY);
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                glEnable(GL_TEXTURE_2D);
                glVertexPointer(2, GL_FLOAT, sizeof(TexturedVertex), &list.textured[0].x);
                glTexCoordPointer(2, GL_FLOAT, sizeof(TexturedVertex), &list.textured[0].u);
                bound = Arrays::Textured;
            }
            glBindTexture(GL_TEXTURE_2D, batch.texture);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(batch.first), static_cast<GLsizei>(batch.count));
        } else {
            if (bound != Arrays::Coloured) {
                glDisable(GL_TEXTURE_2D);
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
                glEnableClientState(GL_COLOR_ARRAY);
                glVertexPointer(2, GL_FLOAT, sizeof(ColouredVertex), &list.coloured[0].x);
                glColorPointer(4, GL_FLOAT, sizeof(ColouredVertex), &list.coloured[0].colour.r);
                bound = Arrays::Coloured;
            }
            glDrawArrays(batch.kind == BatchKind::Triangles ? GL_TRIANGLES : GL_LINES, static_cast<GLint>(batch.first),
                         static_cast<GLsizei>(batch.count));
        }
    }
}

// Copies the rectangle of the current drawable's back buffer to its window,
// leaving the back buffer as it is; null where GLX_MESA_copy_sub_buffer is
// missing.
using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

CopySubBuffer findCopySubBuffer() {
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr) return nullptr;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (extensions == nullptr || std::strstr(extensions, "GLX_MESA_copy_sub_buffer") == nullptr) return nullptr;
    return reinterpret_cast<CopySubBuffer>(glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}

void swapBuffers() { glXSwapBuffers(glXGetCurrentDisplay(), glXGetCurrentDrawable()); }

// Whether the back buffer holds pixel (x, y). Mesa reads nothing from outside
// the buffer (it clips the read to it first), so the sentinel stays where a
// pixel read as a float would lie between 0 and 1.
bool backBufferHolds(std::int64_t x, std::int64_t y) {
    GLfloat red = -1.0f;
    glReadPixels(static_cast<GLint>(x), static_cast<GLint>(y), 1, 1, GL_RED, GL_FLOAT, &red);
    return red >= 0.0f;
}

// Whether the back buffer is width x height pixels: its corner pixel is
// inside, and the pixels beside and above the corner are not.
bool backBufferIs(std::int64_t width, std::int64_t height) {
    glReadBuffer(GL_BACK);
    return backBufferHolds(width - 1, height - 1) && !backBufferHolds(width, height - 1) &&
           !backBufferHolds(width - 1, height);
}

}  // namespace

Redrawn Renderer::draw(const Picture& p, Colour background, std::int64_t width, std::int64_t height) {
    // Flattened first: reading a glyph for the first time borrows the
    // viewport and the matrices, which are set for drawing below.
    DrawList list = flattenPicture(
        p, [this](unsigned char c) -> const Glyph& { return glyph(c); },
        [this](const std::shared_ptr<const Bitmap>& b) { return place(b); });

    if (!copySubBuffer_) copySubBuffer_ = reinterpret_cast<void (*)()>(findCopySubBuffer());
    const auto copy = reinterpret_cast<CopySubBuffer>(*copySubBuffer_);
    const PixelRect whole{0, 0, width, height};
    // The window has been given another size: the swap makes the back buffer
    // take the window's size at this drawing, and shows the kept frame once
    // more meanwhile.
    if (copy != nullptr && backBuffer_ && *backBuffer_ != whole) {
        swapBuffers();
        backBuffer_.reset();
    }
    std::vector<Primitive> primitives;
    std::vector<PixelRect> areas{whole};
    if (redraw_ == Redraw::Changed && copy != nullptr) {
        primitives = primitiveBoxes(list, width, height);
        const bool known = kept_ && backBuffer_ && keptBackground_ == background && !texturesChanged_;
        if (known) areas = changedAreas(*kept_, keptPrimitives_, list, primitives, width, height);
    }

    beginDrawing(width, height, background);
    glEnable(GL_SCISSOR_TEST);
    Redrawn redrawn{0, false};
    for (const PixelRect& area : areas) {
        glScissor(static_cast<GLint>(area.left), static_cast<GLint>(area.bottom),
                  static_cast<GLsizei>(area.right - area.left), static_cast<GLsizei>(area.top - area.bottom));
        glClear(GL_COLOR_BUFFER_BIT);
        drawBatches(list, area == whole ? allBatches(list) : batchesMeeting(primitives, area));
        redrawn = {redrawn.pixels + area.area(), area == whole};
    }
    glDisable(GL_SCISSOR_TEST);
    endDrawing();

    if (copy != nullptr && !backBuffer_ && backBufferIs(width, height)) backBuffer_ = whole;
    if (copy == nullptr || !backBuffer_) {
        // Shows the back buffer whole, whatever its size; a back buffer of
        // another size than the drawing's is the window's newer size, which
        // the next drawing gets.
        swapBuffers();
        kept_.reset();
    } else {
        if (windowLost_) areas = {whole};
        for (const PixelRect& area : areas) {
            copy(glXGetCurrentDisplay(), glXGetCurrentDrawable(), static_cast<int>(area.left),
                 static_cast<int>(area.bottom), static_cast<int>(area.right - area.left),
                 static_cast<int>(area.top - area.bottom));
        }
        if (redraw_ == Redraw::Changed) {
            kept_ = std::move(list);
            keptPrimitives_ = std::move(primitives);
            keptBackground_ = background;
        }
    }
    texturesChanged_ = false;
    windowLost_ = false;
    freeDead();
    if (atlasOverflowed_ && atlasHasHoles_) repackAtlas();
    atlasOverflowed_ = false;
    return redrawn;
}

void limitSoftwareRasterizerThreads() { setenv("LP_NUM_THREADS", "2", /*overwrite=*/0); }
