#include "script_player.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/log.h"

namespace su {

namespace {

constexpr const char* kScriptVariable = "SPANISH_UNIT1_SCRIPT";

std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) {
        out.push_back(w);
    }
    return out;
}

bool validWait(const std::string& ms)
{
    return !ms.empty() && ms.size() < 10 && ms.find_first_not_of("0123456789") == std::string::npos;
}

bool validKey(const std::string& k)
{
    return k == "back" || k == "menu" || validWait(k);
}

int keyCode(const std::string& k)
{
    if (k == "back") {
        return kBackKeyCode;
    }
    if (k == "menu") {
        return kMenuKeyCode;
    }
    return std::atoi(k.c_str());
}

bool known(const std::vector<std::string>& w)
{
    const std::string& c = w[0];
    if (c == "quit") {
        return w.size() == 1;
    }
    if (c == "wait") {
        return w.size() == 2 && validWait(w[1]);
    }
    if (c == "swipe") {
        return w.size() == 2 &&
               (w[1] == "left" || w[1] == "right" || w[1] == "up" || w[1] == "down");
    }
    if (c == "key" || c == "keydown" || c == "keyup") {
        return w.size() == 2 && validKey(w[1]);
    }
    return w.size() == 2 && c == "tap";
}

} // namespace

ScriptPlayer::ScriptPlayer(Scheduler& scheduler, KeyEvents& keys, Gestures& gestures,
                           AppControl& app, CourseTimeline& course)
    : scheduler_(scheduler), keys_(keys), gestures_(gestures), app_(app), course_(course)
{
}

bool ScriptPlayer::load(const std::filesystem::path& file, std::string& error)
{
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        auto w = words(line);
        if (w.empty() || w[0][0] == '#') {
            continue;
        }
        if (!known(w)) {
            error =
                file.string() + ":" + std::to_string(number) + ": not a script command: " + line;
            return false;
        }
        commands_.push_back(std::move(w));
    }
    return true;
}

void ScriptPlayer::start()
{
    runOn();
}

void ScriptPlayer::runOn()
{
    while (next_ < commands_.size() && !app_.exited()) {
        const auto& w = commands_[next_++];
        if (w[0] == "wait") {
            wait_ = std::make_unique<Timer>(scheduler_, std::atoi(w[1].c_str()), 1);
            // Posted, so that the next wait replaces this timer after its tick is over.
            wait_->tick.add("scriptWaitOver",
                            [this](TimerEvent&) { scheduler_.post([this] { runOn(); }); });
            wait_->start();
            return;
        }
        carryOut(w);
    }
}

void ScriptPlayer::carryOut(const std::vector<std::string>& w)
{
    const std::string& c = w[0];
    if (c == "quit") {
        errorLog("script ended on frame " + std::to_string(course_.timeline().currentFrame()));
        app_.exit();
    } else if (c == "tap") {
        DisplayObject* node = course_.root().find(w[1]);
        if (node == nullptr || !node->visibleOnStage()) {
            errorLog("script: " + w[1] + " is not showing");
            return;
        }
        node->tap();
    } else if (c == "swipe") {
        gestures_.deliverSwipe(w[1] == "left"    ? -1
                               : w[1] == "right" ? 1
                                                 : 0,
                               w[1] == "up"     ? -1
                               : w[1] == "down" ? 1
                                                : 0);
    } else {
        const int code = keyCode(w[1]);
        if (c != "keyup") {
            keys_.deliverKeyDown(code);
        }
        if (c != "keydown") {
            keys_.deliverKeyUp(code);
        }
    }
}

std::unique_ptr<ScriptPlayer> scriptFromEnvironment(Scheduler& scheduler, KeyEvents& keys,
                                                    Gestures& gestures, AppControl& app,
                                                    CourseTimeline& course, bool& failed)
{
    failed = false;
    const char* file = std::getenv(kScriptVariable);
    if (file == nullptr || *file == '\0') {
        return nullptr;
    }
    auto player = std::make_unique<ScriptPlayer>(scheduler, keys, gestures, app, course);
    std::string error;
    if (!player->load(file, error)) {
        errorLog("cannot run the script: " + error);
        failed = true;
        return nullptr;
    }
    return player;
}

} // namespace su
