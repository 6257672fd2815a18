#pragma once

// The browser's side of the app: the window's loop run from the page's own callbacks,
// progress written back to the browser's database after every save, and links opened in
// a new tab. The page's script (shell.js) holds the other half of each.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "backends/sdl/window.h"
#include "platform/platform.h"

namespace su {

// Runs the window a step at a time from the browser: at every animation frame while it has
// something to draw or prepare, on a timer while it waits for its own next tick, and not at
// all while only the learner can wake it (the page asks for a frame at every input event).
// `ended` runs once the app has ended.
void runStepsInBrowser(std::unique_ptr<WindowSteps> steps, std::function<void()> ended);

// Starts writing the progress folder back to the browser's database. A write that fails
// is reported through progressWriteFailures().
void writeBackProgress();
// How many write-backs have failed so far in this page.
[[nodiscard]] int progressWriteFailures();

// Tells the page that the first frame is drawn (or, in drive mode, that commands can come).
void announceReady();

// The storage directory, writing the folder back to the browser's database after every
// change that reached it.
class WrittenBackStorage : public StorageDir {
public:
    explicit WrittenBackStorage(std::unique_ptr<StorageDir> inner) : inner_(std::move(inner)) {}

    [[nodiscard]] bool exists(const std::string& name) const override
    {
        return inner_->exists(name);
    }
    [[nodiscard]] std::optional<std::string> read(const std::string& name) const override
    {
        return inner_->read(name);
    }
    bool remove(const std::string& name) override;
    std::optional<std::string> setAside(const std::string& name, std::string& error) override;
    void writeAsync(const std::string& name, std::string content,
                    std::function<void(bool ok)> onClosed) override;
    [[nodiscard]] std::string pathOf(const std::string& name) const override
    {
        return inner_->pathOf(name);
    }

private:
    std::unique_ptr<StorageDir> inner_;
};

// The shared-object store, writing the folder back after every flush that reached it.
class WrittenBackStore : public SharedObjectStore {
public:
    explicit WrittenBackStore(std::unique_ptr<SharedObjectStore> inner);
    ~WrittenBackStore() override;
    WrittenBackStore(const WrittenBackStore&) = delete;
    WrittenBackStore& operator=(const WrittenBackStore&) = delete;
    SharedObject& getLocal(const std::string& name) override;

private:
    class Object;
    std::unique_ptr<SharedObjectStore> inner_;
    std::map<std::string, std::unique_ptr<Object>> objects_;
};

// Web and store addresses opened in a new tab of the browser; anything else is refused.
class BrowserLinkOpener : public LinkOpener {
public:
    using Rewrite = std::function<std::string(const std::string&)>;
    // How a market:// address becomes one the browser can open.
    explicit BrowserLinkOpener(Rewrite marketRewrite) : rewrite_(std::move(marketRewrite)) {}
    void open(const std::string& url) override;
    // How many addresses the browser would not open (a blocked pop-up).
    [[nodiscard]] int failures() const { return failures_; }

private:
    Rewrite rewrite_;
    int failures_ = 0;
};

} // namespace su
