/*
 * Lets the page drive the window's loop and has saved files written back. runStepsInBrowser parks
 * the loop in gLoop and asks for a first step; su_web_step then runs one step per call and
 * schedules the next by the loop's idle time, until a step returns false and the loop is deleted.
 * The storage wrappers pass a change to the inner object first and then ask the page for a
 * write-back, whose failure comes back through su_web_write_back_failed.
 */
#include "backends/web/web_host.h"

#include <emscripten.h>

#include <cstdio>

#include "backends/sdl/link_opener.h"

namespace su {

namespace {

int gWriteFailures = 0;

// What the page's script offers the app; each is a function of the page's Module.
EM_JS(void, su_js_schedule, (int ms), { Module.suHost.schedule(ms); });
EM_JS(void, su_js_ended, (), { Module.suHost.ended(); });
EM_JS(void, su_js_ready, (), { Module.suHost.ready(); });
EM_JS(void, su_js_write_back, (), { Module.suHost.writeBack(); });
EM_JS(int, su_js_open, (const char* url), { return Module.suHost.openLink(UTF8ToString(url)); });

struct BrowserLoop {
    std::unique_ptr<WindowSteps> steps;
    std::function<void()> ended;
};
BrowserLoop* gLoop = nullptr;

} // namespace

void runStepsInBrowser(std::unique_ptr<WindowSteps> steps, std::function<void()> ended)
{
    // The call returns at once, so the loop lives on the heap until su_web_step finds it ended.
    gLoop = new BrowserLoop{std::move(steps), std::move(ended)};
    su_js_schedule(0);
}

void writeBackProgress()
{
    su_js_write_back();
}

int progressWriteFailures()
{
    return gWriteFailures;
}

void announceReady()
{
    su_js_ready();
}

bool WrittenBackStorage::remove(const std::string& name)
{
    const bool removed = inner_->remove(name);
    writeBackProgress();
    return removed;
}

std::optional<std::string> WrittenBackStorage::setAside(const std::string& name, std::string& error)
{
    auto moved = inner_->setAside(name, error);
    writeBackProgress();
    return moved;
}

void WrittenBackStorage::writeAsync(const std::string& name, std::string content,
                                    std::function<void(bool ok)> onClosed)
{
    // onClosed goes to the inner storage, so its ok says nothing of the write-back, whose failures
    // progressWriteFailures() counts.
    inner_->writeAsync(name, std::move(content), std::move(onClosed));
    // The file is in the page's memory now; the database gets it as soon as it can.
    writeBackProgress();
}

class WrittenBackStore::Object : public ForwardingSharedObject {
public:
    using ForwardingSharedObject::ForwardingSharedObject;
    bool flush() override
    {
        const bool ok = ForwardingSharedObject::flush();
        writeBackProgress();
        return ok;
    }
};

WrittenBackStore::WrittenBackStore(std::unique_ptr<SharedObjectStore> inner)
    : inner_(std::move(inner))
{
}

// Defaulted here because the map's unique_ptrs can only delete Object where it is a complete type.
WrittenBackStore::~WrittenBackStore() = default;

SharedObject& WrittenBackStore::getLocal(const std::string& name)
{
    auto& slot = objects_[name];
    if (!slot) {
        slot = std::make_unique<Object>(inner_->getLocal(name));
    }
    return *slot;
}

void BrowserLinkOpener::open(const std::string& url)
{
    std::string target = url;
    // Without rewrite_ a market: address stays as it is and is refused below, where a rewritten
    // one is checked again too.
    if (XdgLinkOpener::allowed(url) && url.rfind("market:", 0) == 0 && rewrite_) {
        target = rewrite_(url);
    }
    if (!XdgLinkOpener::allowed(target) || target.rfind("market:", 0) == 0) {
        std::fprintf(stderr,
                     "spanish-unit1: not opening \"%s\": only web and store addresses are "
                     "opened\n",
                     url.c_str());
        return;
    }
    if (su_js_open(target.c_str()) == 0) {
        ++failures_;
    }
}

} // namespace su

extern "C" {

// One step of the window, asked for by the page's animation frame or timer; gives how
// many frames have been drawn so far.
EMSCRIPTEN_KEEPALIVE double su_web_step()
{
    if (su::gLoop == nullptr) {
        return 0;
    }
    if (!su::gLoop->steps->step()) {
        // The callback is moved out and gLoop cleared before anyone is told, so a late su_web_step
        // call returns 0 and ended may start a new loop.
        auto ended = std::move(su::gLoop->ended);
        delete su::gLoop;
        su::gLoop = nullptr;
        su::su_js_ended();
        if (ended) {
            ended();
        }
        return 0;
    }
    su::su_js_schedule(su::gLoop->steps->idleMs());
    return static_cast<double>(su::gLoop->steps->framesDrawn());
}

// A write-back of the progress folder failed.
EMSCRIPTEN_KEEPALIVE void su_web_write_back_failed()
{
    ++su::gWriteFailures;
}
}
