#include "backends/sdl/offscreen.h"

#include "backends/sdl/image_codecs.h"
#include <SDL2/SDL.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "backends/sdl/font_engine.h"
#include "backends/sdl/renderer.h"
#include "backends/sdl/sdl_library.h"

namespace su {

namespace {

bool fail(std::string* error, const std::string& what)
{
    if (error != nullptr) {
        *error = what + ": " + SDL_GetError();
    }
    return false;
}

// Draws the stage into a fresh software surface and hands it to `use`.
bool withStageSurface(DisplayObject& root, const SdlText& fonts,
                      const std::filesystem::path& contentDir, double scale, std::string* error,
                      const std::function<bool(SDL_Surface*)>& use)
{
    // A drive run loads SDL2 at its first picture; without it the picture fails, the run goes on.
    if (std::string why; !sdl::loadLibrary(&why)) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    }
    if (!(scale > 0) || scale > 16) {
        if (error != nullptr) {
            *error = "scale out of range";
        }
        return false;
    }
    // The font engine counts its users, so this holds it for the drawing whoever else does.
    if (ttf::init() != 0) {
        return fail(error, "font engine");
    }
    const int w = static_cast<int>(std::ceil(kStageWidth * scale));
    const int h = static_cast<int>(std::ceil(kStageHeight * scale));
    bool ok = false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (surface == nullptr) {
        fail(error, "surface");
    } else if (sdl == nullptr) {
        fail(error, "software renderer");
    } else {
        {
            StageRenderer stage(sdl, fonts, contentDir);
            stage.setTransform(scale, 0, 0);
            SDL_SetRenderDrawColor(sdl, kStageBackground.r, kStageBackground.g, kStageBackground.b,
                                   255);
            SDL_RenderClear(sdl);
            stage.draw(root);
            SDL_RenderFlush(sdl);
        }
        ok = use(surface);
    }
    if (sdl != nullptr) {
        SDL_DestroyRenderer(sdl);
    }
    if (surface != nullptr) {
        SDL_FreeSurface(surface);
    }
    ttf::quit();
    return ok;
}

} // namespace

bool renderStageToSurface(DisplayObject& root, const SdlText& fonts,
                          const std::filesystem::path& contentDir, StagePixels& out, double scale,
                          std::string* error)
{
    return withStageSurface(root, fonts, contentDir, scale, error, [&](SDL_Surface* s) {
        out.width = s->w;
        out.height = s->h;
        out.argb.resize(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h));
        SDL_LockSurface(s);
        for (int y = 0; y < s->h; ++y) {
            std::memcpy(&out.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(s->w)],
                        static_cast<const std::uint8_t*>(s->pixels) +
                            static_cast<std::ptrdiff_t>(y) * s->pitch,
                        static_cast<std::size_t>(s->w) * 4);
        }
        SDL_UnlockSurface(s);
        return true;
    });
}

namespace {

bool failWith(std::string* error, const std::string& what)
{
    if (error != nullptr) {
        *error = what;
    }
    return false;
}

// Whether the file decodes as a whole picture: a write that ran out of room may leave a
// file cut short without any step saying so.
bool decodesBack(const std::filesystem::path& file)
{
    SDL_Surface* back = loadImageFile(file.c_str());
    if (back == nullptr) {
        return false;
    }
    SDL_FreeSurface(back);
    return true;
}

// Only a regular file (or a new name) is replaced: a pipe or a device there is left alone.
bool replaceableTarget(const std::filesystem::path& out, std::string* error)
{
    struct stat st {};
    if (::stat(out.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            return failWith(error, out.string() + " is not a regular file");
        }
    } else if (errno != ENOENT) {
        return failWith(error, "cannot write " + out.string() + ": " + std::strerror(errno));
    }
    return true;
}

// A new hidden file beside `out`, with the mode a new file of the process gets; its name,
// or nothing (with the reason in `error`).
std::optional<std::string> makeFileBeside(const std::filesystem::path& out, std::string* error)
{
    const auto parent = out.parent_path().empty() ? std::filesystem::path(".") : out.parent_path();
    std::string temp = (parent / ("." + out.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        failWith(error, "cannot write " + out.string() + ": " + std::strerror(errno));
        return std::nullopt;
    }
    // mkstemp makes the file for its owner only; a picture gets the mode any new file of
    // the process would (0644 under the usual umask), as long as that lets its owner read
    // and write it (a runtime whose umask takes everything keeps mkstemp's).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (const mode_t mode = 0666 & ~mask; (mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR)) {
        ::fchmod(fd, mode);
    }
    ::close(fd);
    return temp;
}

// Puts the written picture in the target's place once it is on the disk and decodes
// whole; empty when it is there, else why not.
std::string moveIntoPlace(const std::string& temp, const std::filesystem::path& out)
{
    std::string why;
    const int check = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (check < 0 || ::fsync(check) != 0) {
        why = std::strerror(errno);
    }
    if (check >= 0) {
        ::close(check);
    }
    if (why.empty() && !decodesBack(temp)) {
        why = "the picture was cut short";
    }
    if (why.empty() && ::rename(temp.c_str(), out.c_str()) != 0) {
        why = std::strerror(errno);
    }
    return why;
}

} // namespace

bool renderStageToPng(DisplayObject& root, const SdlText& fonts,
                      const std::filesystem::path& contentDir, const std::filesystem::path& out,
                      double scale, std::string* error)
{
    // The picture replaces the target only once it is whole and on the disk.
    if (!replaceableTarget(out, error)) {
        return false;
    }
    const std::optional<std::string> temp = makeFileBeside(out, error);
    if (!temp) {
        return false;
    }
    bool ok = withStageSurface(root, fonts, contentDir, scale, error, [&](SDL_Surface* s) {
        if (savePng(s, temp->c_str()) != 0) {
            return fail(error, "cannot write " + out.string());
        }
        return true;
    });
    if (ok) {
        const std::string why = moveIntoPlace(*temp, out);
        ok = why.empty();
        if (!ok) {
            failWith(error, "cannot write " + out.string() + ": " + why);
        }
    }
    if (!ok) {
        ::unlink(temp->c_str());
    }
    return ok;
}

} // namespace su
