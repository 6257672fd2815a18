#pragma once

// The seam between the course's logic and the system it runs on. The logic sees only
// these interfaces; the headless backend (tests, drive mode) and the SDL backend (the
// window) stand behind them.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/calendar.h"
#include "runtime/handlers.h"

namespace su {

class Scheduler;

// ---------------------------------------------------------------------------------
// Keys. Codes are the phone's: Back and Menu have codes of their own; every other
// key arrives as its character code (the key with code 95 reaches the app as 95).
inline constexpr int kBackKeyCode = 16777238;
inline constexpr int kMenuKeyCode = 16777234;

struct KeyEvent {
    int keyCode = 0;
    bool defaultPrevented = false;
    void preventDefault() { defaultPrevented = true; }
};

// App-wide key events. A Back key down whose default action nobody prevented ends the
// app, as the phone's system does.
class AppControl;
class KeyEvents {
public:
    explicit KeyEvents(AppControl& app) : app_(app) {}

    HandlerList<KeyEvent> keyDown;
    HandlerList<KeyEvent> keyUp;

    // Returns whether the default action was prevented.
    bool deliverKeyDown(int keyCode);
    bool deliverKeyUp(int keyCode);

private:
    AppControl& app_;
};

// ---------------------------------------------------------------------------------
// Touch gestures on the whole stage. Swipes are reported only once gesture mode is on.
struct SwipeEvent {
    int offsetX = 0; // 1 towards the right, -1 towards the left, 0 vertical
    int offsetY = 0;
};

class Gestures {
public:
    HandlerList<SwipeEvent> swipe;
    void setGestureMode(bool on) { gestureMode_ = on; }
    [[nodiscard]] bool gestureMode() const { return gestureMode_; }
    void deliverSwipe(int offsetX, int offsetY)
    {
        if (!gestureMode_) {
            return;
        }
        SwipeEvent e{offsetX, offsetY};
        swipe.dispatch(e);
    }

private:
    bool gestureMode_ = false;
};

// ---------------------------------------------------------------------------------
// Sound. Every play is a playback of its own that runs to its end; nothing stops one.
class Audio {
public:
    virtual ~Audio() = default;
    // Makes sure the packaged sound asset exists; false when it does not.
    virtual bool load(const std::string& assetName) = 0;
    // Starts a new playback and returns its channel number.
    virtual int play(const std::string& assetName) = 0;
};

// A uniform random real in [0, 1).
class Random {
public:
    virtual ~Random() = default;
    virtual double nextUnit() = 0;
    // A copy that gives the numbers this one will give next, leaving this one as it is,
    // or null where that cannot be known: what is made ahead of a screen can then show
    // what its entry will draw.
    [[nodiscard]] virtual std::unique_ptr<Random> lookAhead() const { return nullptr; }
};

// Addresses handed to the system to open outside the app.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual void open(const std::string& url) = 0;
};

// Ending the app.
class AppControl {
public:
    virtual ~AppControl() = default;
    virtual void exit() = 0;
    [[nodiscard]] virtual bool exited() const = 0;
};

// The rich-text runtime: fonts are registered under a family name before texts use it.
class TextRuntime {
public:
    virtual ~TextRuntime() = default;
    [[nodiscard]] virtual bool ready() const = 0;
    virtual bool registerFont(const std::string& family, bool bold, const std::string& asset) = 0;
};

// ---------------------------------------------------------------------------------
// The app's private storage directory.
class StorageDir {
public:
    virtual ~StorageDir() = default;
    [[nodiscard]] virtual bool exists(const std::string& name) const = 0;
    // The whole file as bytes, or nothing when it is absent or cannot be read.
    [[nodiscard]] virtual std::optional<std::string> read(const std::string& name) const = 0;
    virtual bool remove(const std::string& name) = 0;
    // Moves a damaged file out of the way under a name of its own, keeping what it holds;
    // that name, or nothing (with `error` set) when the file could not be moved.
    virtual std::optional<std::string> setAside(const std::string& name, std::string& error) = 0;
    // Create-or-replace; returns before the write has completed. The closed
    // notification arrives later on the event thread, with whether it succeeded.
    virtual void writeAsync(const std::string& name, std::string content,
                            std::function<void(bool ok)> onClosed) = 0;
    [[nodiscard]] virtual std::string pathOf(const std::string& name) const = 0;
};

// ---------------------------------------------------------------------------------
// The persistent local shared-object store: named values in memory, written through
// to disk by an explicit flush.
using StoreValue = std::variant<bool, double, std::string>;

class SharedObject {
public:
    virtual ~SharedObject() = default;
    [[nodiscard]] virtual std::optional<StoreValue> get(const std::string& key) const = 0;
    virtual void set(const std::string& key, StoreValue value) = 0;
    // Returns whether the values reached storage.
    virtual bool flush() = 0;
    [[nodiscard]] virtual const std::map<std::string, StoreValue>& values() const = 0;
    [[nodiscard]] virtual const std::map<std::string, StoreValue>& flushedValues() const = 0;
};

// A shared object that hands every call on to another, for one that only adds to what a
// flush does (keeping a copy elsewhere, recording what was written).
class ForwardingSharedObject : public SharedObject {
public:
    explicit ForwardingSharedObject(SharedObject& inner) : inner_(inner) {}
    [[nodiscard]] std::optional<StoreValue> get(const std::string& key) const override
    {
        return inner_.get(key);
    }
    void set(const std::string& key, StoreValue value) override
    {
        inner_.set(key, std::move(value));
    }
    bool flush() override { return inner_.flush(); }
    [[nodiscard]] const std::map<std::string, StoreValue>& values() const override
    {
        return inner_.values();
    }
    [[nodiscard]] const std::map<std::string, StoreValue>& flushedValues() const override
    {
        return inner_.flushedValues();
    }

private:
    SharedObject& inner_;
};

class SharedObjectStore {
public:
    virtual ~SharedObjectStore() = default;
    // The store of that name; asking again gives the same store.
    virtual SharedObject& getLocal(const std::string& name) = 0;
};

// How the app reads stored values, as the phone's runtime converts them.
bool storeTruthy(const std::optional<StoreValue>& v);
double storeToNumber(const StoreValue& v);
std::int32_t storeToInt(const std::optional<StoreValue>& v);

// ---------------------------------------------------------------------------------
// Everything the logic may use, handed to it at construction.
struct Platform {
    Scheduler& scheduler;
    Audio& audio;
    Random& random;
    KeyEvents& keys;
    Gestures& gestures;
    AppControl& app;
    LinkOpener& links;
    TextRuntime& text;
    StorageDir& storage;
    SharedObjectStore& sharedObjects;
    Calendar& calendar;
};

} // namespace su
