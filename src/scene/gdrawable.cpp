// gdrawable.cpp - drawable arrays, their growth and trimming, and their GL copy: buffer
// objects for the kinds that grow with the data, display lists for the small fixed ones.
#include "scene/gdrawable.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/error.h"

namespace kv {

namespace {

// GL errors are read and dropped at labelled points; nothing stops on them.
inline void glCheckPoint(const char* /*label*/) { (void)glGetError(); }

// The capacity that holds `needed` elements: one growth step more, or twice the capacity
// once that is more than a step (so big arrays are copied a few times, not once per step),
// or exactly what is needed when that is not enough. -1 when it would pass the int range.
long long grownCapacity(int capacity, long long needed, int step) {
    // Fails with -1 only when the request itself passes the int range; a grown size that would
    // pass it is clamped to INT_MAX. Example with step 300: capacity 0 and 3 needed gives 0 + 300
    // = 300; capacity 1000 gives 1000 + 1000 = 2000; capacity 100 and 5000 needed gives 5000.
    if (needed > INT_MAX) return -1;
    long long wanted = static_cast<long long>(capacity) + std::max(std::max(step, 1), capacity);
    if (wanted < needed) wanted = needed;
    if (wanted > INT_MAX) wanted = INT_MAX;
    return wanted;
}

// Resizes *block to `count` elements of `size` bytes; on failure the block is untouched.
bool resizeBlock(void** block, long long count, size_t size) {
    // A count of zero or less frees the block and leaves null, so shrinking an empty drawable to
    // its used size releases its memory instead of keeping a zero-byte block.
    if (count <= 0) {
        std::free(*block);
        *block = nullptr;
        return true;
    }
    // Refuses a byte count that would wrap size_t before it reaches realloc.
    if (static_cast<unsigned long long>(count) > SIZE_MAX / size) return false;
    const size_t bytes = static_cast<size_t>(count) * size;
    // realloc leaves the old block valid when it fails, so *block is overwritten only on success.
    void* p = std::realloc(*block, bytes);
    if (!p) return false;
    *block = p;
    return true;
}

template <class T>
bool resizeArray(T** array, long long count) {
    // Goes through a void* copy so the typed pointer changes only when the resize succeeded.
    void* block = *array;
    if (!resizeBlock(&block, count, sizeof(T))) return false;
    *array = static_cast<T*>(block);
    return true;
}

void setColor(Color c) {
    // Colour channels are 0 to 255 and GL takes 0 to 1.
    glColor3d(colorRed(c) / 255.0, colorGreen(c) / 255.0, colorBlue(c) / 255.0);
}

// Twelve edges as index pairs over eight corners: 0-1, 2-3, 0-3 and 1-2 on corners 0 to 3, the
// same on 4 to 7, then 0-4, 1-5, 2-6 and 3-7 joining the two sets.
const GLuint kBoxEdges[24] = {0, 1, 2, 3, 0, 3, 1, 2, 4, 5, 6, 7, 4, 7, 5, 6, 0, 4, 1, 5, 2, 6, 3, 7};
const GLuint kQuadCorners[4] = {0, 1, 2, 3};

}  // namespace

// Up to the single-draw limit everything goes in one call; above it the count is split into
// chunks, and (indexCount - 1) / chunk + 1 is the ceiling of indexCount / chunk, so a count one
// over a whole number of chunks gives one extra call.
int triangleDrawCallCount(int indexCount) {
    if (indexCount <= 0) return 0;
    if (indexCount <= kTriangleSingleDrawLimit) return 1;
    return (indexCount - 1) / kTriangleDrawChunk + 1;
}

// Out-of-range calls give an empty range; every chunk starts at a multiple of the chunk size and
// the last one takes only the remainder.
DrawRange triangleDrawCall(int indexCount, int call) {
    const int calls = triangleDrawCallCount(indexCount);
    if (call < 0 || call >= calls) return {0, 0};
    if (calls == 1) return {0, indexCount};
    const int first = call * kTriangleDrawChunk;
    return {first, std::min(kTriangleDrawChunk, indexCount - first)};
}

// ---- GDrawable: memory ------------------------------------------------------------------

GDrawable::~GDrawable() {
    clearGeometry();
    std::free(name_);
}

// The copy is made before the old name is freed, so a failed allocation keeps the old name; a null
// name clears it.
bool GDrawable::setName(const char* name) {
    char* copy = nullptr;
    if (name) {
        const size_t n = std::strlen(name) + 1;
        copy = static_cast<char*>(std::malloc(n));
        if (!copy) return false;
        std::memcpy(copy, name, n);
    }
    std::free(name_);
    name_ = copy;
    return true;
}

// Vertex capacity is counted in floats, three per vertex, and the normal and colour arrays share
// it. Triangles always carry normals and colours; other kinds only once one of those arrays
// exists.
bool GDrawable::growVertices(int more) {
    if (more < 0) return false;
    const bool attributes = kind == kDrawableTriangles || normals_ || colors_;
    // Vertices already held without both attribute arrays force a resize even when the capacity
    // suffices, so the attribute arrays reach the vertex array's size.
    const bool attributesMissing = attributes && vertices_ && (!normals_ || !colors_);
    // Example: 10 vertices held and 2 more asked gives 36 floats.
    const long long needed = 3LL * (static_cast<long long>(vertexCount_) + more);
    if (needed <= vertexCapacity_ && !attributesMissing) return true;
    long long wanted = vertexCapacity_;
    // When only attributes are missing, the capacity stays and the missing arrays are allocated at
    // it.
    if (needed > vertexCapacity_) wanted = grownCapacity(vertexCapacity_, needed, vertexGrowth);
    if (wanted < 0) return false;
    // Remembers which attribute arrays existed so that only newly started ones are zeroed below.
    const float* hadNormals = normals_;
    const float* hadColors = colors_;
    // Each array is resized on its own; the capacity is raised only when all of them
    // succeeded, so a failure leaves some arrays larger than the capacity, never smaller.
    auto resizeAll = [&](long long count) {
        if (!resizeArray(&vertices_, count)) return false;
        if (attributes && !resizeArray(&normals_, count)) return false;
        if (attributes && !resizeArray(&colors_, count)) return false;
        return true;
    };
    long long got = wanted;
    if (!resizeAll(got)) {
        // The second try asks for no spare room.
        got = std::max<long long>(needed, vertexCapacity_);  // memory is tight: just what is needed
        if (!resizeAll(got)) {
            setLastError("Drawable: cannot grow the vertex arrays: out of memory");
            return false;
        }
    }
    // Normals or colours that start now get defined values for the vertices already held.
    const size_t held = 3 * static_cast<size_t>(vertexCount_);
    if (attributes && !hadNormals && normals_ && held) std::memset(normals_, 0, held * sizeof(float));
    if (attributes && !hadColors && colors_ && held) std::memset(colors_, 0, held * sizeof(float));
    // All arrays now hold at least `got` floats.
    vertexCapacity_ = static_cast<int>(got);
    return true;
}

// Index capacity is counted in indices, one int each; the same grow-then-fall-back scheme as the
// vertices.
bool GDrawable::growIndices(int more) {
    if (more < 0) return false;
    const long long needed = static_cast<long long>(indexCount_) + more;
    if (needed <= indexCapacity_) return true;
    const long long wanted = grownCapacity(indexCapacity_, needed, indexGrowth);
    if (wanted < 0) return false;
    long long got = wanted;
    if (!resizeArray(&indices_, got)) {
        got = needed;
        if (!resizeArray(&indices_, got)) {
            setLastError("Drawable: cannot grow the index array: out of memory");
            return false;
        }
    }
    indexCapacity_ = static_cast<int>(got);
    return true;
}

// Counted in floats, two per texture coordinate pair.
bool GDrawable::growTexCoords(int moreFloats) {
    if (moreFloats < 0) return false;
    const long long needed = static_cast<long long>(texCoordCount_) + moreFloats;
    if (needed <= texCoordCapacity_) return true;
    const long long wanted = grownCapacity(texCoordCapacity_, needed, texCoordGrowth);
    if (wanted < 0) return false;
    long long got = wanted;
    if (!resizeArray(&texCoords_, got)) {
        got = needed;
        if (!resizeArray(&texCoords_, got)) {
            setLastError("Drawable: cannot grow the texture coordinates: out of memory");
            return false;
        }
    }
    texCoordCapacity_ = static_cast<int>(got);
    return true;
}

// `n` is a vertex count. Points and part lines take one index per vertex as well; triangles only
// reserve vertices; other kinds reserve nothing and only reject a negative count.
bool GDrawable::reserve(int n) {
    switch (kind) {
        case kDrawablePoints:
        case kDrawablePartLines:
            return growVertices(n) && growIndices(n);
        case kDrawableTriangles:
            return growVertices(n);
        default:
            return n >= 0;
    }
}

// Only the position is written; the normal and colour slots of the new vertex are not set here.
bool GDrawable::addVertex(float x, float y, float z) {
    if (!growVertices(1)) return false;
    float* v = vertices_ + 3 * static_cast<size_t>(vertexCount_);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    ++vertexCount_;
    return true;
}

bool GDrawable::addIndex(int index) {
    if (!growIndices(1)) return false;
    indices_[indexCount_++] = index;
    return true;
}

bool GDrawable::addTexCoord(float s, float t) {
    if (!growTexCoords(2)) return false;
    texCoords_[texCoordCount_++] = s;
    texCoords_[texCoordCount_++] = t;
    return true;
}

bool GDrawable::addSegment(const float a[3], const float b[3]) {
    // Both arrays are grown up front, so the four adds below cannot fail halfway; the INT_MAX test
    // keeps first + 1 in range.
    if (vertexCount_ > INT_MAX - 2 || !growVertices(2) || !growIndices(2)) return false;
    const int first = vertexCount_;
    addVertex(a[0], a[1], a[2]);
    addVertex(b[0], b[1], b[2]);
    addIndex(first);
    addIndex(first + 1);
    return true;
}

// Only the client arrays go; the display list and buffers stay, so a drawable that dropped its
// arrays after an upload still draws.
void GDrawable::clearGeometry() {
    std::free(vertices_);
    std::free(normals_);
    std::free(colors_);
    std::free(texCoords_);
    // The indices go too: kept, they would point at vertices that no longer exist.
    std::free(indices_);
    vertices_ = normals_ = colors_ = texCoords_ = nullptr;
    indices_ = nullptr;
    vertexCount_ = vertexCapacity_ = 0;
    indexCount_ = indexCapacity_ = 0;
    texCoordCount_ = texCoordCapacity_ = 0;
}

// Shrinks only when spare room passes 5 percent. Example: 1000 floats used and a capacity of 1100
// (over 1050) shrinks to 1000; a capacity of 1040 is kept.
void GDrawable::trim() {
    const long long used = 3LL * vertexCount_;
    if (vertexCapacity_ > used + static_cast<long long>(static_cast<double>(used) * 0.05)) {
        // A shrink that fails keeps the larger block, which still holds `used` floats.
        resizeArray(&vertices_, used);
        if (normals_) resizeArray(&normals_, used);
        if (colors_) resizeArray(&colors_, used);
        // Set even when a shrink failed, since the larger block still holds the used floats.
        vertexCapacity_ = static_cast<int>(used);
    }
    const long long usedIndices = indexCount_;
    if (indexCapacity_ > usedIndices + static_cast<long long>(static_cast<double>(usedIndices) * 0.05)) {
        resizeArray(&indices_, usedIndices);
        indexCapacity_ = static_cast<int>(usedIndices);
    }
}

// ---- GDrawable: GL ------------------------------------------------------------------------

// True when the kind's body reads only vertices that the arrays hold. The box keeps its
// eight corners with a recorded count of 4, so the fixed bodies are checked against what
// was allocated; the index bodies against the vertex count.
bool GDrawable::validIndexBody() const {
    if (!vertices_) return true;  // nothing is drawn without vertices
    // Counts in whole vertices; with texture coordinates the smaller of the two arrays bounds what
    // the body may read.
    long long held = vertexCapacity_ / 3;
    if (texCoords_) held = std::min<long long>(held, texCoordCapacity_ / 2);
    switch (kind) {
        case kDrawableBox:
            return held >= 8;
        case kDrawableTexturedQuad:
            return held >= 4;
        case kDrawableTriangles:
        case kDrawablePoints:
        case kDrawablePartLines: {
            const long long limit = std::min<long long>(held, vertexCount_);
            int used = indexCount_;
            // Points and part lines check at most the first 2 * (vertexCount_ / 2) indices; for
            // example 5 vertices bound it to 4.
            if (kind != kDrawableTriangles) used = std::min(indexCount_, 2 * (vertexCount_ / 2));
            for (int i = 0; i < used; ++i)
                if (indices_[i] < 0 || indices_[i] >= limit) return false;
            return true;
        }
        default:
            return true;  // kinds without a body draw nothing
    }
}

// indexBase is the address of the client index array when a display list is recorded, or 0 when an
// element buffer is bound, where at() then yields byte offsets into it. The box and the quad read
// their fixed tables and ignore it.
void GDrawable::issueBody(uintptr_t indexBase, int indexCount) const {
    auto at = [indexBase](long long i) {
        return reinterpret_cast<const void*>(indexBase + static_cast<uintptr_t>(i) * sizeof(GLuint));
    };
    switch (kind) {
        case kDrawableBox:
            glDrawElements(GL_LINES, 24, GL_UNSIGNED_INT, kBoxEdges);
            break;
        case kDrawableTriangles: {
            // Large meshes are drawn in several calls of at most one chunk of indices each.
            const int calls = triangleDrawCallCount(indexCount);
            for (int c = 0; c < calls; ++c) {
                const DrawRange r = triangleDrawCall(indexCount, c);
                glDrawElements(GL_TRIANGLES, r.count, GL_UNSIGNED_INT, at(r.first));
            }
            break;
        }
        case kDrawableTexturedQuad:
            setColor(color);
            glDrawElements(GL_QUADS, 4, GL_UNSIGNED_INT, kQuadCorners);
            break;
        case kDrawablePoints:
        case kDrawablePartLines: {
            glLineWidth(static_cast<GLfloat>(lineWidth));
            setColor(lineColor);
            // Every pair of indices is one segment: a single GL_LINES call draws what one
            // two-index strip per segment would.
            if (indexCount > 0) glDrawElements(GL_LINES, indexCount, GL_UNSIGNED_INT, at(0));
            break;
        }
        default:
            break;
    }
}

// The list name is made once and kept across recompiles, which lets a successor from
// createOrReplace take it over; the old contents are deleted before recording.
bool GDrawable::compileList(bool bodyOk) {
    if (listId_ == -1) {
        const GLuint id = glGenLists(1);
        if (id == 0) {
            setLastError("Drawable: cannot compile \"%s\": glGenLists gave no list", name_ ? name_ : "");
            return false;
        }
        listId_ = static_cast<int>(id);
    }
    const GLuint list = static_cast<GLuint>(listId_);
    glDeleteLists(list, 1);

    const bool textured = texCoords_ != nullptr;
    // The array pointers and states are set outside the list: GL reads the client arrays while the
    // list is recorded and copies their data into it, so they must be set first and can be
    // disabled after.
    if (vertices_) {
        glVertexPointer(3, GL_FLOAT, 0, vertices_);
        glEnableClientState(GL_VERTEX_ARRAY);
    }
    if (normals_) {
        glNormalPointer(GL_FLOAT, 0, normals_);
        glEnableClientState(GL_NORMAL_ARRAY);
    }
    if (colors_) {
        glColorPointer(3, GL_FLOAT, 0, colors_);
        glEnableClientState(GL_COLOR_ARRAY);
    }
    if (textured) {
        glEnable(GL_TEXTURE_2D);
        setColor(color);
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords_);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glCheckPoint("Drawable arrays");

    glNewList(list, GL_COMPILE);
    // A body that fails validIndexBody records an empty list, so draw calls a list that reads
    // nothing past the arrays.
    if (bodyOk && vertices_ && (indices_ || !usesBuffers(kind)))
        issueBody(reinterpret_cast<uintptr_t>(indices_), bodyIndexCount());
    glEndList();
    glCheckPoint("Drawable list");

    if (normals_) glDisableClientState(GL_NORMAL_ARRAY);
    if (colors_) glDisableClientState(GL_COLOR_ARRAY);
    if (textured) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);
    }
    if (vertices_) glDisableClientState(GL_VERTEX_ARRAY);
    return true;
}

// The two buffer names are made once and reused on every upload; an empty or invalid body uploads
// zero bytes and leaves the counts at zero, so drawBuffers draws nothing.
bool GDrawable::upload(bool bodyOk) {
    if (!vertexBuffer_) glGenBuffers(1, &vertexBuffer_);
    if (!indexBuffer_) glGenBuffers(1, &indexBuffer_);
    if (!vertexBuffer_ || !indexBuffer_) {
        setLastError("Drawable: cannot upload \"%s\": glGenBuffers gave no buffer", name_ ? name_ : "");
        gpu_ = GpuLayout{};
        return false;
    }
    const int indexCount = bodyIndexCount();
    const bool empty = !bodyOk || !vertices_ || !indices_ || vertexCount_ <= 0 || indexCount <= 0;
    GpuLayout layout;
    // One block per drawable: positions, then normals, colours and texture coordinates when
    // present, each tightly packed as the client arrays are.
    const size_t n = empty ? 0 : static_cast<size_t>(vertexCount_);
    const size_t triple = 3 * n * sizeof(float);
    const size_t texBytes = texCoords_ ? std::min<size_t>(2 * n, static_cast<size_t>(texCoordCount_)) * sizeof(float) : 0;
    size_t bytes = triple;
    if (normals_ && n) layout.normals = static_cast<long long>(bytes), bytes += triple;
    if (colors_ && n) layout.colors = static_cast<long long>(bytes), bytes += triple;
    if (texBytes) layout.texCoords = static_cast<long long>(bytes), bytes += texBytes;

    (void)glGetError();
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // Allocates the whole block first; the parts are then copied in at their offsets.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW);
    if (n) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(triple), vertices_);
        if (layout.normals >= 0) glBufferSubData(GL_ARRAY_BUFFER, layout.normals, static_cast<GLsizeiptr>(triple), normals_);
        if (layout.colors >= 0) glBufferSubData(GL_ARRAY_BUFFER, layout.colors, static_cast<GLsizeiptr>(triple), colors_);
        if (layout.texCoords >= 0)
            glBufferSubData(GL_ARRAY_BUFFER, layout.texCoords, static_cast<GLsizeiptr>(texBytes), texCoords_);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const size_t indexBytes = empty ? 0 : static_cast<size_t>(indexCount) * sizeof(GLuint);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), empty ? nullptr : indices_,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Only GL_OUT_OF_MEMORY fails the upload; other GL errors are dropped.
    if (glGetError() == GL_OUT_OF_MEMORY) {
        setLastError("Drawable: cannot upload \"%s\": out of GL memory", name_ ? name_ : "");
        gpu_ = GpuLayout{};
        return false;
    }
    if (!empty) {
        layout.vertexCount = vertexCount_;
        layout.indexCount = indexCount;
    }
    gpu_ = layout;
    // With the arrays freed, the buffers are the only copy of the geometry.
    if (dropArraysAfterUpload && !empty) clearGeometry();
    return true;
}

// needsCompile is cleared even on failure, so compileAll does not retry it until it is forced or
// marked again. An invalid body is still compiled, as an empty list or empty buffers, and then
// reported.
bool GDrawable::compile() {
    const bool bodyOk = validIndexBody();
    const bool ok = usesBuffers(kind) ? upload(bodyOk) : compileList(bodyOk);
    needsCompile = 0;
    if (!ok) return false;
    if (!bodyOk) {
        setLastError("Drawable: cannot compile \"%s\": its indices point outside its vertices",
                     name_ ? name_ : "");
        return false;
    }
    return true;
}

// With a buffer bound to GL_ARRAY_BUFFER the pointer calls take byte offsets into it; both buffers
// are unbound at the end so later client-array pointers are not read as offsets.
void GDrawable::drawBuffers() const {
    if (gpu_.indexCount <= 0) return;
    auto offset = [](long long bytes) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(bytes)); };
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glVertexPointer(3, GL_FLOAT, 0, offset(0));
    glEnableClientState(GL_VERTEX_ARRAY);
    if (gpu_.normals >= 0) {
        glNormalPointer(GL_FLOAT, 0, offset(gpu_.normals));
        glEnableClientState(GL_NORMAL_ARRAY);
    }
    if (gpu_.colors >= 0) {
        glColorPointer(3, GL_FLOAT, 0, offset(gpu_.colors));
        glEnableClientState(GL_COLOR_ARRAY);
    }
    if (gpu_.texCoords >= 0) {
        glTexCoordPointer(2, GL_FLOAT, 0, offset(gpu_.texCoords));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    issueBody(0, gpu_.indexCount);
    if (gpu_.normals >= 0) glDisableClientState(GL_NORMAL_ARRAY);
    if (gpu_.colors >= 0) glDisableClientState(GL_COLOR_ARRAY);
    if (gpu_.texCoords >= 0) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GDrawable::draw() const {
    const bool buffers = usesBuffers(kind);
    // Skipped when hidden or when nothing was ever compiled for its kind.
    if (!shown || (buffers ? !vertexBuffer_ : listId_ < 0)) return;
    glLineWidth(static_cast<GLfloat>(lineWidth));
    if (lit) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
    } else {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
    }
    if (useColor) setColor(color);
    // The shift along z is undone by the opposite translation below rather than by a matrix push
    // and pop.
    if (zOffset != 0.0f) glTranslatef(0.0f, 0.0f, zOffset);
    const bool textured = texCoords_ != nullptr;
    if (textured) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_TEXTURE_2D);
        setColor(color);
    } else {
        glPolygonMode(GL_FRONT_AND_BACK, fill ? GL_FILL : GL_LINE);
    }
    if (buffers)
        drawBuffers();
    else
        glCallList(static_cast<GLuint>(listId_));
    if (textured) {
        // The polygon mode stays GL_LINE for the drawables that follow; each untextured
        // drawable sets its own mode before it is drawn.
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glDisable(GL_TEXTURE_2D);
    }
    if (zOffset != 0.0f) glTranslatef(0.0f, 0.0f, -zOffset);
    glCheckPoint("Drawable draw");
}

// Deletes the list and both buffers and marks the drawable for compiling, so the next compileAll
// rebuilds its GL copy.
void GDrawable::releaseList() {
    if (listId_ >= 0) glDeleteLists(static_cast<GLuint>(listId_), 1);
    if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
    if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
    listId_ = -1;
    vertexBuffer_ = indexBuffer_ = 0;
    gpu_ = GpuLayout{};
    needsCompile = 1;
}

// ---- GDrawables -----------------------------------------------------------------------------

GDrawable* GDrawables::createOrReplace(const char* name) {
    // The successor is built before the set is searched, so a failed allocation or name copy
    // leaves the set as it was.
    if (!name) return nullptr;
    GDrawable* fresh = new (std::nothrow) GDrawable;
    if (!fresh) return nullptr;
    if (!fresh->setName(name)) {
        delete fresh;
        return nullptr;
    }
    for (int i = 0; i < count(); ++i) {
        GDrawable* old = at(i);
        if (old->name_ && std::strcmp(old->name_, name) == 0) {
            // The successor compiles into the same list and buffers, so none is left
            // behind; until then it draws what they hold, as the old drawable did.
            fresh->listId_ = old->listId_;
            fresh->vertexBuffer_ = old->vertexBuffer_;
            fresh->indexBuffer_ = old->indexBuffer_;
            fresh->gpu_ = old->gpu_;
            replace(i, fresh);
            return fresh;
        }
    }
    // A new name is appended at the end, so it draws after the drawables already held.
    return add(fresh) ? fresh : nullptr;
}

// The first drawable with a matching name is returned.
GDrawable* GDrawables::find(const char* name) const {
    if (!name) return nullptr;
    for (GDrawable* d : *this)
        if (d->name() && std::strcmp(d->name(), name) == 0) return d;
    return nullptr;
}

bool GDrawables::compileAll(bool force) {
    bool ok = true;
    for (GDrawable* d : *this)
        if (d->needsCompile == 1 || force || rebuildAll) ok = d->compile() && ok;
    // rebuildAll lasts for one pass only.
    rebuildAll = 0;
    return ok;
}

void GDrawables::drawAll() const { drawAll(nullptr, nullptr); }

// Draws in array order, binding each drawable's texture first. A `stand` is drawn in place of
// `replaced` with the replaced drawable's display settings copied onto it, so it shows exactly as
// the replaced one would.
void GDrawables::drawAll(const GDrawable* replaced, GDrawable* stand) const {
    for (GDrawable* d : *this) {
        if (d->textureIndex >= 0 && textures) textures->bindTexture(d->textureIndex);
        if (stand && d == replaced) {
            stand->shown = d->shown;
            stand->fill = d->fill;
            stand->lit = d->lit;
            stand->useColor = d->useColor;
            stand->color = d->color;
            stand->zOffset = d->zOffset;
            stand->draw();
        } else {
            d->draw();
        }
    }
}

// Releases every drawable's GL objects and leaves each marked for compiling.
void GDrawables::releaseLists() {
    for (GDrawable* d : *this) d->releaseList();
}

}  // namespace kv
