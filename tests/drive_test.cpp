// The scripted mode, in process: every command against a HeadlessSession through
// DriveSession, as an automated tester or an accessibility tool would send it.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <type_traits>
#include <variant>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "app_process.h"
#include "content/catalogue.h"
#include "course/phrase_player.h"
#include "course_fixture.h"
#include "drive.h"
#include "drive_command.h"
#include "drive_state.h"
#include "storage/atomic_file.h"
#include "storage/directory_storage.h"
#include "storage/progress_files.h"

namespace su::test {
namespace {

using json = nlohmann::ordered_json;

// Compared as a list with keysOf, so the order counts as well as the names. The `dropped` member
// is not listed because it appears in an answer just when sounds or links were let go.
const std::vector<std::string> kStateMembers = {
    "ok",     "time",   "fps",         "frame",         "label", "exited",
    "stage",  "fields", "store",       "storeFlushed",  "files", "unsaved",
    "sounds", "links",  "keyHandlers", "stageHandlers", "review"};

// Checked by presence, unlike the members above, so a further field or another order does not fail
// the test.
const std::vector<std::string> kFieldNames = {
    "splashFlag",         "partSelected",      "l1StatStr",    "l2StatStr",    "l3StatStr",
    "l4StatStr",          "l5StatStr",         "l1StatArray",  "l5StatArray",  "tempIntValueH",
    "affectPercH",        "E1Right",           "E1Wrong",      "E1Skip",       "wrongFlag",
    "hearingFlag",        "hearingSkipFlag",   "skipJump",     "rand",         "imgArray",
    "shuffledImgArray",   "imgLoaded",         "tempIntValue", "correctScore", "wrongScore",
    "skipScore",          "affectPerc",        "messagePerc",  "HideMsg1",     "HideMsg4",
    "currentGalleryItem", "totalGalleryItems", "slideCounter"};

// ordered_json keeps members in the order they were written, so this list also shows the order in
// which an answer carries them.
std::vector<std::string> keysOf(const json& object)
{
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        out.push_back(it.key());
    }
    return out;
}

// Checks one NODE and its children against the protocol's shape.
void expectNodeShape(const json& node, const std::string& where)
{
    // The trace holds the dotted path, and each level of the recursion adds its own, so a failure
    // deep in the tree names the node it belongs to.
    SCOPED_TRACE(where);
    ASSERT_TRUE(node.is_object());
    static const std::set<std::string> types = {"clip", "button", "text", "checkbox", "image"};
    const std::string type = node.at("type").get<std::string>();
    EXPECT_TRUE(types.count(type)) << type;
    // The members each node type shares. Text nodes add `text` and checkboxes add `selected`.
    // Since the comparison below is exact, a `text` on a button would fail just like a missing one
    // on a text.
    std::vector<std::string> expected = {"name", "type", "visible", "x", "y", "alpha", "handlers"};
    if (type == "text") {
        expected.push_back("text");
        EXPECT_TRUE(node.at("text").is_string());
    }
    if (type == "checkbox") {
        expected.push_back("selected");
        EXPECT_TRUE(node.at("selected").is_boolean());
    }
    expected.push_back("children");
    auto actual = keysOf(node);
    // Turned into sets because `children` is appended last here, whatever place it has in the
    // answer; the order of a node's members is not checked.
    EXPECT_EQ(std::set<std::string>(actual.begin(), actual.end()),
              std::set<std::string>(expected.begin(), expected.end()));
    EXPECT_TRUE(node.at("name").is_string() || node.at("name").is_null());
    EXPECT_TRUE(node.at("visible").is_boolean());
    EXPECT_TRUE(node.at("x").is_number());
    EXPECT_TRUE(node.at("y").is_number());
    EXPECT_TRUE(node.at("alpha").is_number());
    static const std::set<std::string> events = {"click", "rollOver", "rollOut", "enterFrame"};
    for (auto it = node.at("handlers").begin(); it != node.at("handlers").end(); ++it) {
        EXPECT_TRUE(events.count(it.key())) << it.key();
        ASSERT_TRUE(it.value().is_array());
        // An event with no handlers must be left out altogether rather than listed with an empty
        // array.
        EXPECT_FALSE(it.value().empty()) << "an event without handlers is listed: " << it.key();
        for (const auto& name : it.value()) {
            EXPECT_TRUE(name.is_string());
        }
    }
    const auto& children = node.at("children");
    ASSERT_TRUE(children.is_array());
    for (std::size_t i = 0; i < children.size(); ++i) {
        const auto& c = children[i];
        // A nameless child has a null name, for which get<std::string>() would throw, so the trace
        // shows a question mark instead.
        const std::string childName = c.at("name").is_string() ? c["name"].get<std::string>() : "?";
        expectNodeShape(c, where + "." + childName);
    }
}

// The node at a PATH in a state's stage list, or null.
const json* nodeAt(const json& state, const std::string& path)
{
    // Walks down one name at a time. For "part1.rightResumeStat" the first round finds part1 and
    // moves to its children with `from` at 6; the second finds no further dot and returns the
    // match. The result points into `state`, so it is valid just as long as that object lives.
    const json* list = &state.at("stage");
    const json* found = nullptr;
    std::size_t from = 0;
    while (from <= path.size()) {
        const auto dot = path.find('.', from);
        // With no dot left, the length passed is npos, which makes substr take the rest of the
        // path.
        const std::string name = path.substr(from, dot == std::string::npos ? dot : dot - from);
        found = nullptr;
        for (const auto& n : *list) {
            if (n.at("name").is_string() && n["name"] == name) {
                // The first sibling with the name wins when several share it.
                found = &n;
                break;
            }
        }
        if (found == nullptr || dot == std::string::npos) {
            return found;
        }
        list = &found->at("children");
        from = dot + 1;
    }
    return found;
}

// How the state answer reports a number: a whole one (short of where a double stops holding
// every integer) as an integer, one that is not finite as null.
json reportedNumber(double v)
{
    // JSON has no form for infinity or NaN, so these are expected as null.
    if (!std::isfinite(v)) {
        return nullptr;
    }
    // Doubles hold every integer up to 2^53, about 9.007e15, and the limit sits just below. So
    // -480.0 is reported as -480 and -0.0 as 0, while 9.5e15 and 1e16 stay floating-point numbers
    // although they are whole.
    if (v == std::trunc(v) && std::fabs(v) < 9.0e15) {
        return static_cast<std::int64_t>(v);
    }
    return v;
}

// A string as the answer carries it: what does not decode as UTF-8 replaced.
json reportedString(const std::string& s)
{
    // Dumping with the replace handler turns undecodable bytes into U+FFFD, and parsing the text
    // gives a string that can be compared with the one read from an answer.
    return json::parse(json(s).dump(-1, ' ', false, json::error_handler_t::replace));
}

// A value as the answer reports it: numbers and strings as above, lists item by item.
template <class T> json reported(const T& v)
{
    if constexpr (std::is_same_v<T, double>) {
        return reportedNumber(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        // Strings must not fall through to the last branch: their raw bytes would then be compared
        // with an answer in which bad bytes have been replaced. Lists recurse for the same reason.
        return reportedString(v);
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        json out = json::array();
        for (const auto& each : v) {
            out.push_back(reported(each));
        }
        return out;
    } else {
        // What remains, such as a bool, converts to JSON as it is.
        return v;
    }
}

json reportedStore(const std::map<std::string, StoreValue>& values)
{
    json out = json::object();
    for (const auto& [key, value] : values) {
        // Keys go through the same replacement as values, since a key can hold bytes that are not
        // UTF-8 too.
        out[reportedString(key).get<std::string>()] =
            std::visit([](const auto& v) { return reported(v); }, value);
    }
    return out;
}

// A reported node against the node it reports, and its children likewise.
void expectReportsNode(const json& report, const DisplayObject& node)
{
    SCOPED_TRACE(node.name);
    // A node without a name is reported with null, not with an empty string.
    EXPECT_EQ(report.at("name"), node.name.empty() ? json(nullptr) : reportedString(node.name));
    EXPECT_EQ(report.at("type"), nodeTypeName(node.type));
    EXPECT_EQ(report.at("visible"), node.visible);
    // The expected place comes from stageX and stageY, so a report that gave a child's offset from
    // its parent would fail for any parent that is not at the origin.
    EXPECT_EQ(report.at("x"), reportedNumber(stageX(node)));
    EXPECT_EQ(report.at("y"), reportedNumber(stageY(node)));
    EXPECT_EQ(report.at("alpha"), reportedNumber(node.alpha));
    json handlers = json::object();
    for (const auto& [event, names] :
         {std::pair{"click", node.click.names()}, std::pair{"rollOver", node.rollOver.names()},
          std::pair{"rollOut", node.rollOut.names()},
          std::pair{"enterFrame", node.enterFrame.names()}}) {
        // Mirrors the rule that events without handlers are left out, so a node with none must
        // report an empty object.
        if (!names.empty()) {
            handlers[event] = reported(names);
        }
    }
    EXPECT_EQ(report.at("handlers"), handlers);
    EXPECT_EQ(report.contains("text"), node.type == NodeType::Text);
    if (node.type == NodeType::Text) {
        EXPECT_EQ(report.at("text"), reportedString(displayText(node)));
    }
    EXPECT_EQ(report.contains("selected"), node.type == NodeType::Checkbox);
    if (node.type == NodeType::Checkbox) {
        EXPECT_EQ(report.at("selected"), node.selected);
    }
    const auto& children = node.children();
    // A fatal check, because the loop indexes the report by the positions of the real children.
    ASSERT_EQ(report.at("children").size(), children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        expectReportsNode(report.at("children")[i], *children[i]);
    }
}

// Joins a DriveSession to the course fixture, so a test can send commands as text and then look at
// the same session directly through at(), frame() and course().
class DriveProtocol : public CourseTest {
protected:
    void SetUp() override
    {
        // The fixture's own setup runs first, because the DriveSession is built on the session it
        // provides.
        CourseTest::SetUp();
        drive_ = std::make_unique<DriveSession>(session());
    }

    // One command, whose answer must be exactly one line of JSON.
    json send(const std::string& line)
    {
        // handle() returns the answer without a line end. An answer that is not valid JSON makes
        // parse throw, which fails the test as well.
        const std::string answer = drive_->handle(line);
        EXPECT_EQ(answer.find('\n'), std::string::npos) << line;
        return json::parse(answer);
    }
    // Not a passive look: each state answer hands over the sounds and links recorded so far, so a
    // second call no longer shows them.
    json state() { return send("state"); }

    // The stage centre of an instance, to aim tapat at it.
    std::pair<int, int> centreOf(const std::string& path)
    {
        auto* o = at(path);
        // Records the failure and returns a harmless point, since the lines below would otherwise
        // dereference null.
        EXPECT_NE(o, nullptr) << path;
        if (o == nullptr) {
            return {0, 0};
        }
        return {static_cast<int>(stageX(*o) + o->width / 2),
                static_cast<int>(stageY(*o) + o->height / 2)};
    }
    json tapAt(const std::string& path)
    {
        // Aims by coordinates and so hits whatever lies on top at that point, which need not be
        // the instance named; the tests use this to probe what covers what.
        const auto [x, y] = centreOf(path);
        return send("tapat " + std::to_string(x) + " " + std::to_string(y));
    }

    std::unique_ptr<DriveSession> drive_;
};

TEST_F(DriveProtocol, EveryCommandAnswersOneLineWithItsMembers)
{
    const std::string shot = (dir_.path() / "shot.png").string();
    struct Case {
        std::string line;
        std::vector<std::string> members;
    };
    // The rows share one session and run in order. The second state follows the restart, and quit
    // is last so that the flag checked after the loop is its doing.
    const std::vector<Case> cases = {
        {"state", kStateMembers},
        {"wait 0", {"ok", "time"}},
        {"tap part2.part2Button", {"ok", "tapped"}},
        {"tapat 5 795", {"ok", "tapped"}},
        {"key menu", {"ok", "defaultPrevented"}},
        {"keydown 95", {"ok", "defaultPrevented"}},
        {"keyup 95", {"ok", "defaultPrevented"}},
        {"key 42", {"ok", "defaultPrevented"}},
        {"swipe up", {"ok"}},
        {"screenshot " + shot, {"ok", "file"}},
        {"restart", {"ok"}},
        {"state", kStateMembers},
        {"quit", {"ok"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const json answer = send(c.line);
        ASSERT_TRUE(answer.is_object());
        EXPECT_EQ(answer.value("ok", false), true) << answer.dump();
        // keysOf keeps the order, so each answer must list its members exactly as written in the
        // row.
        EXPECT_EQ(keysOf(answer), c.members);
    }
    EXPECT_TRUE(drive_->quitRequested());
}

TEST_F(DriveProtocol, AnswersCarryWhatEachCommandDid)
{
    EXPECT_EQ(send("tap part2.part2Button")["tapped"], "part2.part2Button");
    EXPECT_EQ(course().run().selectedLesson, 2);
    // The answer gives the clock's total and not the length of this wait, which is why a wait of 0
    // afterwards still says 250.
    EXPECT_EQ(send("wait 250")["time"], 250);
    EXPECT_EQ(send("wait 0")["time"], 250);
    EXPECT_EQ(send("key menu")["defaultPrevented"], false);
    EXPECT_TRUE(at("options_mc")->visible);
    // The options toggle on the key's release: `key menu` opened them, a release alone closes
    // them, and the press sent next leaves them closed.
    EXPECT_EQ(send("keyup menu")["defaultPrevented"], false);
    EXPECT_FALSE(at("options_mc")->visible);
    EXPECT_EQ(send("keydown menu")["defaultPrevented"], false);
    EXPECT_FALSE(at("options_mc")->visible) << "a key down alone must not toggle the options";
    send("tap startButton");
    // In a lesson the press of Back is handled and marked as prevented. It leads to the main menu,
    // and the program must not exit.
    EXPECT_EQ(send("keydown back")["defaultPrevented"], true);
    EXPECT_EQ(frame(), kMainMenuFrame);
    EXPECT_FALSE(session().exited());
}

TEST_F(DriveProtocol, StateListsEveryMemberAndEveryNodeAsDescribed)
{
    // Checks everything that holds on any screen and returns the state it looked at, so the
    // screen's own checks use the same answer and do not take the records a second time.
    auto check = [this](const std::string& where) {
        SCOPED_TRACE(where);
        const json s = state();
        EXPECT_EQ(keysOf(s), kStateMembers);
        EXPECT_EQ(s["ok"], true);
        EXPECT_EQ(s["time"], session().scheduler.nowMs());
        EXPECT_EQ(s["fps"], 60);
        EXPECT_EQ(s["frame"], frame());
        EXPECT_EQ(s["exited"], false);
        for (const auto& name : kFieldNames) {
            EXPECT_TRUE(s["fields"].contains(name)) << name;
        }
        for (const char* member : {"store", "storeFlushed", "files", "unsaved"}) {
            EXPECT_TRUE(s[member].is_object()) << member;
        }
        EXPECT_TRUE(s["sounds"].is_array());
        EXPECT_TRUE(s["links"].is_array());
        EXPECT_EQ(keysOf(s["keyHandlers"]), (std::vector<std::string>{"keyDown", "keyUp"}));
        EXPECT_EQ(keysOf(s["stageHandlers"]), std::vector<std::string>{"swipe"});
        EXPECT_EQ(keysOf(s["review"]), (std::vector<std::string>{"due", "streak", "phrases"}));
        for (const auto& n : s["stage"]) {
            expectNodeShape(n, n["name"].is_string() ? n["name"].get<std::string>() : "?");
        }
        return s;
    };

    json s = check("main menu");
    EXPECT_TRUE(s["label"].is_null());
    EXPECT_EQ(nodeAt(s, "startButton")->at("handlers"),
              json::parse(R"({"click":["startButtonOutClick"],"rollOver":["startButtonOutOver"],
                              "rollOut":["startButtonOut"]})"));
    EXPECT_EQ(nodeAt(s, "part1.rightResumeStat")->at("text"), "0");
    EXPECT_EQ(nodeAt(s, "part1.rightResumeStat")->at("handlers"), json::object());
    EXPECT_EQ(s["keyHandlers"]["keyUp"], json::array({"fl_OptionsMenuHandler"}));
    // Stage coordinates, not offsets from the parent.
    EXPECT_EQ(nodeAt(s, "part3.part3Button")->at("y"), stageY(*at("part3.part3Button")));

    send("tap startButton");
    s = check("listen screen 1");
    EXPECT_EQ(s["label"], "L1");
    EXPECT_EQ(nodeAt(s, "infoMessage1.hideMsgCheckbox")->at("selected"), false);
    EXPECT_EQ(s["keyHandlers"]["keyDown"], json::array({"handleOnKeyDown"}));
    EXPECT_EQ(s["keyHandlers"]["keyUp"], json::array());
    send("tap infoMessage1.hideMsgCheckbox");
    // A fresh state is needed, because `s` is a copy from before the tap. The temporary lives
    // until the end of the statement, which is long enough for the pointer nodeAt returns.
    EXPECT_EQ(nodeAt(state(), "infoMessage1.hideMsgCheckbox")->at("selected"), true);

    send("tap homeButton");
    send("keydown back"); // the lesson's Back handler, left over, takes this press
    send("tap glossaryButton");
    send("swipe left");
    // Stops in the middle of the slide, while the gallery still has its enterFrame handler. After
    // 200 ms more the slide is over and the handler must be gone.
    send("wait 50");
    s = check("glossary, sliding");
    EXPECT_EQ(s["label"], "glossary");
    EXPECT_EQ(nodeAt(s, "gallery_items")->at("handlers"),
              json::parse(R"({"enterFrame":["moveGalleryLeft"]})"));
    EXPECT_EQ(s["stageHandlers"]["swipe"], json::array({"fl_SwipeToGoToNextPreviousFrame"}));
    // The current item changes when the slide starts, not when it ends.
    EXPECT_EQ(s["fields"]["currentGalleryItem"], 2);
    send("wait 200");
    s = state();
    EXPECT_EQ(nodeAt(s, "gallery_items")->at("handlers"), json::object());
    // One item to the left is one stage width, 480. The image holder below reports the same -480
    // although it was its parent that moved, because places are given on the stage.
    EXPECT_EQ(nodeAt(s, "gallery_items")->at("x"), -480);
    EXPECT_EQ(nodeAt(s, "gallery_items.imageHolder_275")->at("x"), -480);
}

// The state answer is written straight as text, by one walk of what the app holds. Read back,
// it must be the JSON library's own compact dump of itself (the same escaping, the same
// number forms), and each member must report what the app holds: the nodes at their stage
// places, the fields, the store, the files on the disk, whatever it is made of (strings that
// need escaping or are not UTF-8, numbers of every kind, sounds and links).
TEST_F(DriveProtocol, StateTextReportsWhatTheAppHoldsAsTheLibraryWritesIt)
{
    auto reports = [this](const std::string& where) {
        SCOPED_TRACE(where);
        // The records are taken once and used both to write the text and to check it. Sending the
        // state command instead would hand them over and leave nothing to compare with.
        const TakenRecords taken = takeRecords(session());
        std::string text;
        appendStateText(text, session(), taken);
        // ordered_json keeps the members' order, without which the dump below could not match the
        // text byte for byte.
        const json s = json::parse(text);
        // Shown around the first byte that differs: the whole answer is tens of kilobytes.
        const std::string dumped = s.dump(-1, ' ', false, json::error_handler_t::replace);
        const auto at = static_cast<std::size_t>(
            std::mismatch(text.begin(), text.end(), dumped.begin(), dumped.end()).first -
            text.begin());
        // Starts 40 bytes before the difference, or at the beginning when it lies nearer: a
        // difference at byte 100 shows from 60, one at 12 from 0. `at` is at most the shorter
        // length, so substr stays in range. With equal texts both sides show the same tail.
        const std::size_t from = at < 40 ? 0 : at - 40;
        EXPECT_EQ(text.substr(from, 120), dumped.substr(from, 120))
            << "the answer is not the library's own dump of itself from byte " << at;
        auto& course = session().course();
        EXPECT_EQ(s.at("time"), session().scheduler.nowMs());
        EXPECT_EQ(s.at("frame"), course.timeline().currentFrame());
        const auto label = course.timeline().currentLabel();
        EXPECT_EQ(s.at("label"), label ? json(*label) : json(nullptr));
        const auto& stage = session().root().children();
        ASSERT_EQ(s.at("stage").size(), stage.size());
        for (std::size_t i = 0; i < stage.size(); ++i) {
            expectReportsNode(s.at("stage")[i], *stage[i]);
        }
        json fields = json::object();
        for (const auto& field : course.fields().fields()) {
            fields[field.name] =
                std::visit([](const auto& v) { return reported(v); }, field.read());
        }
        EXPECT_EQ(s.at("fields"), fields);
        EXPECT_EQ(s.at("store"), reportedStore(session().store().values()));
        EXPECT_EQ(s.at("storeFlushed"), reportedStore(session().store().flushedValues()));
        // The files as they are on the disk, not as the run remembers them.
        json files = json::object();
        // A file that cannot be read, for instance because it does not exist yet, is left out
        // rather than listed as empty.
        for (const auto& name : ownedFileNames()) {
            if (ReadResult r = readSmallFile(session().dataDir() / name);
                r.status == ReadStatus::ok) {
                files[name] = reportedString(r.bytes);
            }
        }
        EXPECT_EQ(s.at("files"), files);
        json unsaved = json::object();
        // Unsaved writes are known to DirectoryStorage alone. With another kind of storage the
        // answer is expected to hold an empty object.
        if (const auto* d = dynamic_cast<const DirectoryStorage*>(&session().storage())) {
            const auto owned = ownedFileNames();
            for (const auto& [name, content] : d->unsaved()) {
                // Pending writes under names that are not the course's own files must not appear
                // in the answer.
                if (std::find(owned.begin(), owned.end(), name) != owned.end()) {
                    // An entry without content is reported as null, which keeps it apart from an
                    // empty file.
                    unsaved[name] = content ? reportedString(*content) : json(nullptr);
                }
            }
        }
        EXPECT_EQ(s.at("unsaved"), unsaved);
        json sounds = json::array();
        for (const auto& p : taken.sounds) {
            sounds.push_back(json{{"sound", p.sound}, {"time", p.timeMs}});
        }
        EXPECT_EQ(s.at("sounds"), sounds);
        EXPECT_EQ(s.at("links"), reported(taken.links));
        EXPECT_EQ(s.at("keyHandlers"), (json{{"keyDown", session().keys.keyDown.names()},
                                             {"keyUp", session().keys.keyUp.names()}}));
        EXPECT_EQ(s.at("stageHandlers"), (json{{"swipe", session().gestures.swipe.names()}}));
        const auto& review = course.context().review();
        json phrases = json::array();
        for (const auto& p : review.phrasesInCourseOrder()) {
            phrases.push_back(json{{"sound", p.sound}, {"box", p.box}, {"due", formatDate(p.due)}});
        }
        // `due` is a count of the phrases that are due, while `phrases` lists them in course order
        // with the date of each.
        EXPECT_EQ(s.at("review"), (json{{"due", review.duePhrases().size()},
                                        {"streak", review.streak()},
                                        {"phrases", phrases}}));
    };
    reports("the main menu under the splash");
    send(waitCommand(kSplashOverMs + 100));
    reports("the main menu");

    auto odd = std::make_shared<DisplayObject>(NodeType::Text, "odd \"quoted\" \\ name");
    // One string holds the named escapes, control characters without one, valid characters of two
    // and four bytes, and five kinds of broken UTF-8. The last ends the string in the middle of a
    // character, where a decoder could read past the end.
    odd->text = std::string("tab\t line\n cr\r bell\x07 del\x7f \x1f ¿Qué tal? ñ 😀 ") +
                "\xc3 lone, \xc0\xaf overlong, \xed\xa0\x80 surrogate, \xf5 too high, end \xe2\x82";
    // Number forms where a hand-written printer can differ from the library: a fraction without a
    // finite decimal form, a whole number over the integer limit, and a negative zero, which is
    // expected as plain 0.
    odd->alpha = 1.0 / 3;
    odd->x = 1e16;
    odd->y = -0.0;
    auto box = std::make_shared<DisplayObject>(NodeType::Checkbox, "");
    // NaN here and infinity on the image below must both come out as null, or the answer would not
    // parse as JSON.
    box->alpha = std::nan("");
    box->x = 0.1;
    box->y = 1e-7;
    box->selected = true;
    // Handler names are written into the answer too, so this one carries a control character that
    // has to be escaped.
    box->click.add("a\x01handler", [](MouseEvent&) {});
    odd->addChild(box);
    auto image = std::make_shared<DisplayObject>(NodeType::Image, "inf");
    image->x = std::numeric_limits<double>::infinity();
    image->y = 123456789012345678.0;
    odd->addChild(image);
    session().root().addChild(odd);
    auto escapes = std::make_shared<DisplayObject>(NodeType::Text, "¿Qué? ñ 😀");
    // Valid UTF-8 throughout, unlike the text above, so that escaping is tested with no byte to
    // replace. It ends with U+10FFFF, the highest code point, whose bytes are just under the range
    // to be refused.
    escapes->text = "tab\t line\n \\ \"q\" \x01\x1f\x7f ¿Qué tal? ñ 😀 \xf4\x8f\xbf\xbf";
    session().root().addChild(escapes);
    // Fixed rich texts report their paragraphs joined by line ends: plain ones, an empty
    // one, and ones that need escaping or are not UTF-8.
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{"Hola", "", "what is your name?"},
          std::vector<std::string>{"¿Cómo te llamas?", "say \"me llamo\""},
          std::vector<std::string>{"broken \xc3", "\x80 across"}}) {
        auto look = std::make_shared<Look>();
        for (const auto& line : lines) {
            // The node's own text stays unset; what it reports comes from the paragraphs of its
            // look. In the last group one paragraph ends in a lead byte and the next begins with a
            // continuation byte, and the two must not be joined into one character.
            look->paragraphs.push_back(Paragraph{line});
        }
        auto rich = std::make_shared<DisplayObject>(NodeType::Text, "rich");
        rich->look = look;
        session().root().addChild(rich);
    }
    session().store().set("odd \"key\"", std::string("value \xff\xfe with\nbreak"));
    session().store().set("third", 1.0 / 3);
    // Whole, but over the limit of 9.0e15, so it is expected as a floating-point number.
    session().store().set("big", 9.5e15);
    session().store().set("yes", true);
    // The array holds a zero byte in the middle. Passing sizeof minus 1 keeps that byte and drops
    // just the terminator, whereas a string made from the pointer would end after "bytes".
    const char brokenBytes[] = "broken \xc3\x28 bytes\x00 and zero";
    session().storage().writeAsync(ownedFileNames().front(),
                                   std::string(brokenBytes, sizeof brokenBytes - 1), {});
    // Lets the scheduler run what has been posted to it before the report compares the answer with
    // the file on the disk.
    session().scheduler.runPosted();
    reports("odd values on the main menu");

    send("tap startButton");
    reports("lesson 1 with its first sound played");
    send("key back");
    send("tap glossaryButton");
    send("swipe left");
    send("wait 100");
    reports("the glossary sliding");
}

TEST_F(DriveProtocol, BadLinesAnswerAnErrorNamingTheCommandAndChangeNothing)
{
    struct Case {
        std::string line;
        std::string named; // what the error must name
    };
    // The first two rows name nothing: searching for an empty string succeeds at once, so for them
    // the check is just that some message is given.
    const std::vector<Case> cases = {
        {"", ""},
        {"   ", ""},
        {"dance", "dance"},
        {"TAP startButton", "TAP"},
        {"state now", "state"},
        {"tap", "tap"},
        {"tap startButton resetButton", "tap"},
        {"tap nope", "nope"},
        {"tap part1.nope", "part1.nope"},
        {"tap options_mc.aboutButton", "options_mc.aboutButton"}, // its parent is hidden
        {"tap part2.selectedPartArea", "part2.selectedPartArea"}, // hidden itself
        {"tap startButton.", "startButton."},
        {"tap .startButton", ".startButton"},
        {"tap part1..part1Button", "part1..part1Button"},
        {"key -1", "key"},
        {"keydown -5", "keydown"},
        {"tapat", "tapat"},
        {"tapat 10", "tapat"},
        {"tapat a b", "tapat"},
        {"tapat 10 20 30", "tapat"},
        {"key", "key"},
        {"key foo", "key"},
        {"key back menu", "key"},
        {"keydown", "keydown"},
        {"keyup 1.5", "keyup"},
        {"swipe", "swipe"},
        {"swipe sideways", "swipe"},
        {"swipe left right", "swipe"},
        {"wait", "wait"},
        {"wait -1", "wait"},
        {"wait 1.5", "wait"},
        {"wait ten", "wait"},
        {"wait 5 5", "wait"},
        {"screenshot", "screenshot"},
        {"restart now", "restart"},
        {"quit now", "quit"},
    };
    send("wait 10");
    state(); // takes the sounds and links so far
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.line + "\"");
        // Compared whole with the state after the bad line, clock, sounds and store included. Both
        // can be equal because the sounds and links were taken before the loop began.
        const json before = state();
        const json answer = send(c.line);
        EXPECT_EQ(keysOf(answer), (std::vector<std::string>{"ok", "error"}));
        EXPECT_EQ(answer.value("ok", true), false);
        ASSERT_TRUE(answer.contains("error") && answer["error"].is_string());
        EXPECT_FALSE(answer["error"].get<std::string>().empty());
        EXPECT_NE(answer["error"].get<std::string>().find(c.named), std::string::npos)
            << answer["error"];
        EXPECT_EQ(state(), before);
    }
    // `quit now` was among the lines; a command with words too many must not take effect in part.
    EXPECT_FALSE(drive_->quitRequested());
}

TEST_F(DriveProtocol, TapAtHitsTheTopmostVisibleInstanceThatTakesTaps)
{
    // The splash lies over the menu and takes the taps aimed beneath it.
    json answer = tapAt("startButton");
    // The start button was aimed at but the splash took the tap, so the frame stays the same.
    EXPECT_EQ(answer["tapped"], "splashScreen1");
    EXPECT_EQ(frame(), kMainMenuFrame);

    send(waitCommand(kSplashOverMs + 100));
    EXPECT_FALSE(at("splashScreen1")->visible);
    // The title is a fixed text: nothing there takes a tap.
    const json before = state();
    // A tap that hits nothing is answered with a null `tapped`, and the state comparison shows
    // that it had no side effect.
    EXPECT_EQ(send("tapat 240 40")["tapped"], nullptr);
    EXPECT_EQ(state(), before);

    send("key menu");
    EXPECT_EQ(tapAt("options_mc.aboutButton")["tapped"], "options_mc.aboutButton");
    EXPECT_EQ(frame(), kCreditsFrame);
    send("key back");

    EXPECT_EQ(tapAt("startButton")["tapped"], "startButton");
    // Fatal, because the steps below depend on the lesson's screen and its overlay.
    ASSERT_EQ(frame(), baseFrame(1));
    // The instruction overlay covers the screen: its back layer takes the first tap.
    EXPECT_EQ(tapAt("homeButton")["tapped"], "infoMessage1.msgBackLayer");
    EXPECT_EQ(frame(), baseFrame(1));
    // The first tap did nothing but close the overlay. The same tap sent again now reaches the
    // home button beneath.
    EXPECT_FALSE(at("infoMessage1")->visible);
    EXPECT_EQ(tapAt("homeButton")["tapped"], "homeButton");
    EXPECT_EQ(frame(), kMainMenuFrame);
    // The stage is 480 by 800, so this point lies left of it and the next one below it. Both are
    // answered like a tap on nothing.
    EXPECT_EQ(send("tapat -5 400")["tapped"], nullptr);
    EXPECT_EQ(send("tapat 240 900")["tapped"], nullptr);
}

TEST_F(DriveProtocol, BackOnTheMenuAfterStartExitsAndLeavesFourCommands)
{
    // On the menu Back is not prevented, and that is what lets the program exit. In a lesson the
    // same key is prevented and leads to the menu.
    EXPECT_EQ(send("key back")["defaultPrevented"], false);
    json s = state();
    EXPECT_EQ(s["exited"], true);
    // The commands that need a running program. Even `wait 0` is refused, though it would move
    // nothing. What remains is state, screenshot, restart and quit, and each of them is used in
    // this test.
    for (const std::string line : {"tap startButton", "tapat 100 650", "key menu", "keydown back",
                                   "keyup 95", "swipe left", "wait 5", "wait 0"}) {
        SCOPED_TRACE(line);
        const json before = state();
        const json answer = send(line);
        EXPECT_EQ(answer.value("ok", true), false);
        const std::string command = line.substr(0, line.find(' '));
        EXPECT_NE(answer.value("error", "").find(command), std::string::npos) << answer;
        EXPECT_EQ(state(), before);
    }
    const std::string shot = (dir_.path() / "exited.png").string();
    EXPECT_EQ(send("screenshot " + shot)["ok"], true);
    EXPECT_TRUE(std::filesystem::exists(shot));
    // Restart starts a new run in the same session, after which the commands refused above are
    // accepted again.
    EXPECT_EQ(send("restart")["ok"], true);
    s = state();
    EXPECT_EQ(s["exited"], false);
    EXPECT_EQ(s["frame"], kMainMenuFrame);
    EXPECT_EQ(send("tap startButton")["ok"], true);
    EXPECT_EQ(frame(), baseFrame(1));
    EXPECT_EQ(send("quit")["ok"], true);
}

TEST_F(DriveProtocol, SoundsAndLinksAreReportedOnceSinceThePreviousState)
{
    send("tap startButton");
    send("wait " + std::to_string(kPhraseDelayMs));
    json s = state();
    // The time is where the clock stood when the sound was played: the lesson was entered at 0 and
    // its phrase follows after the delay.
    EXPECT_EQ(s["sounds"], (json::array({{{"sound", "hola"}, {"time", kPhraseDelayMs}}})));
    EXPECT_EQ(state()["sounds"], json::array());
    send("wait 100");
    send("tap repeatButton");
    send("tap repeatButton"); // locked for kRepeatLockMs: no second play
    // Two taps give one play, stamped with the clock after the further wait of 100.
    EXPECT_EQ(state()["sounds"],
              (json::array({{{"sound", "hola"}, {"time", kPhraseDelayMs + 100}}})));

    send("tap homeButton");
    send("tap moreLessonsButton");
    // Links have no such lock: two taps must be reported as two openings, in order and with the
    // repeat kept.
    send("tap moreLessonsButton");
    s = state();
    EXPECT_EQ(s["links"], json::array({"market://search?q=pub:KorvelApps",
                                       "market://search?q=pub:KorvelApps"}));
    EXPECT_EQ(s["sounds"], json::array());
    EXPECT_EQ(state()["links"], json::array());
}

TEST_F(DriveProtocol, RestartKeepsExactlyWhatWasFlushedAndTheClockGoesOn)
{
    send("tap part3.part3Button");
    // Flushed already, with no wait after the tap, so the choice of lesson would survive a restart
    // at this point.
    EXPECT_EQ(state()["storeFlushed"]["lessonSelected"], 3);
    send("tap startButton");
    ASSERT_EQ(frame(), baseFrame(3));
    for (const char* line : {"tap nextButton", "tap nextButton", "tap nextButton",
                             "tap nextToButton", "tap skipButton"}) {
        ASSERT_EQ(send(line)["ok"], true) << line;
    }
    send("tap homeButton"); // zeroes the counters in memory only
    send("wait 1234");
    const json before = state();
    // The two copies must differ here, or the test could not tell which of them the restart reads
    // back: the skip is 0 in memory and still 1 in what was flushed.
    EXPECT_EQ(before["store"]["E1Skip"], 0);
    EXPECT_EQ(before["storeFlushed"]["E1Skip"], 1);
    EXPECT_EQ(before["storeFlushed"]["lessonSelected"], 3);

    EXPECT_EQ(send("restart")["ok"], true);
    const json after = state();
    EXPECT_EQ(after["storeFlushed"], before["storeFlushed"]);
    EXPECT_EQ(after["time"], before["time"]);
    EXPECT_EQ(after["frame"], kMainMenuFrame);
    // The new run took the lesson from the flushed store, and the menu marks part 3 as selected to
    // match.
    EXPECT_EQ(after["fields"]["partSelected"], 3);
    EXPECT_EQ(after["fields"]["splashFlag"], 2) << "a new launch shows the splash again";
    EXPECT_TRUE(nodeAt(after, "splashScreen1")->at("visible").get<bool>());
    EXPECT_TRUE(nodeAt(after, "part3.selectedPartArea")->at("visible").get<bool>());
    EXPECT_EQ(after["keyHandlers"]["keyDown"], json::array())
        << "the lesson's Back handler belonged to the ended run";
    // Waits count on from the old total, so times stay comparable across a restart.
    EXPECT_EQ(send("wait 10")["time"], before["time"].get<std::int64_t>() + 10);
}

TEST_F(DriveProtocol, RestartFindsTheScoreFileWrittenJustBefore)
{
    send("tap startButton");
    skipWholeLesson();
    ASSERT_EQ(frame(), resultsFrame(1));
    // Sent with no wait in between, so a score write still under way must be finished, or at least
    // be readable, before the new run looks for its file.
    send("restart");
    const json s = state();
    // The third number is the skips: twelve steps skipped, none right or wrong. The menu of the
    // new run shows the same 12 under part 1.
    EXPECT_EQ(s["files"], json::parse(R"({"dataqvt-001-l1.txt":"0|0|12"})"));
    EXPECT_EQ(nodeAt(s, "part1.skipResumeStat")->at("text"), "12");
}

TEST_F(DriveProtocol, ScreenshotWritesAPngOfTheStage)
{
    const auto file = dir_.path() / "menu.png";
    const json answer = send("screenshot " + file.string());
    ASSERT_EQ(answer["ok"], true) << answer;
    EXPECT_EQ(answer["file"], file.string());
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // A PNG starts with 8 signature bytes, a 4-byte length, the chunk name at 12, the width at 16
    // and the height at 20, so 24 bytes are the least the checks below can read.
    ASSERT_GE(bytes.size(), 24U);
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), bytes.begin()));
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
    // PNG stores its numbers with the highest byte first, whatever the machine's own order.
    auto be32 = [&bytes](std::size_t at) {
        return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
    };
    EXPECT_EQ(be32(16), 480);
    EXPECT_EQ(be32(20), 800);
    // Written with the mode any new file of the process gets, as the umask says.
    const mode_t mask = ::umask(022);
    const auto second = dir_.path() / "second.png";
    ASSERT_EQ(send("screenshot " + second.string())["ok"], true);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(second.c_str(), &st), 0);
    // 0666 with the umask 022 taken out gives 0644. A picture written to a private temporary with
    // mode 0600 and renamed as it is would fail here.
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    const json before = state();
    // Missing folders on the way are not created: the command fails, names itself in the error and
    // leaves the state as it was.
    const json bad = send("screenshot " + (dir_.path() / "no" / "such" / "dir.png").string());
    EXPECT_EQ(bad.value("ok", true), false);
    EXPECT_NE(bad.value("error", "").find("screenshot"), std::string::npos);
    EXPECT_EQ(state(), before);
}

} // namespace
} // namespace su::test

namespace su::test {
namespace {

namespace fs = std::filesystem;

TEST_F(DriveProtocol, HostileDriveLinesAreRefusedAndTheSessionGoesOn)
{
    // The clock's total is capped: waits each within range cannot add up past it.
    json answer;
    int refusedAt = 0;
    // Stops at the first refusal. The bound keeps the test finite if none comes, and refusedAt
    // then stays 0 for the check below.
    for (int i = 1; i <= 2000 && refusedAt == 0; ++i) {
        answer = send("wait " + std::to_string(kMaxWaitMs));
        if (answer["ok"] == false) {
            refusedAt = i;
        }
    }
    ASSERT_NE(refusedAt, 0) << "every wait was carried out";
    EXPECT_NE(answer["error"].get<std::string>().find("clock"), std::string::npos) << answer;
    const json before = state();
    // The refused wait is not carried out in part either: the clock stays at or below the cap.
    EXPECT_LE(before["time"].get<std::int64_t>(), kMaxClockMs);
    EXPECT_EQ(send("wait 0")["ok"], true) << "the session goes on";

    // Screenshot targets that are not regular files or cannot be written all fail, and
    // none of them blocks.
    TempDir scratch;
    const auto fifo = scratch.path() / "pipe.png";
    // Opening a pipe for writing blocks until someone reads from it, and here no one does, so a
    // plain open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Each target fails in its own way: a device whose writes report no space left, a file the
    // kernel provides for reading, a pipe and a folder.
    for (const std::string& target : std::vector<std::string>{
             "/dev/full", "/proc/version", fifo.string(), scratch.path().string()}) {
        SCOPED_TRACE(target);
        const json shot = send("screenshot " + target);
        EXPECT_EQ(shot["ok"], false) << shot;
    }
    // The one entry left is the pipe, which also shows that it was not replaced by a picture.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator{}), 1)
        << "no temporary file is left behind";
}

// Where a line ends decides what is read: a line end or CR LF; a last line that the end
// of the input cuts off is answered as an error and not run. A line just within the limit
// is read, one past it refused, at the end of the input too.
TEST_F(DriveProtocol, LinesEndWhereTheInputSaysUpToTheLimit)
{
    // "wait 5" is 6 bytes, filled up with spaces to exactly the limit. The spaces do not change
    // the command, so one more of them tests the length alone.
    const std::string atLimit = "wait 5" + std::string(kMaxDriveLineBytes - 6, ' ');
    struct Case {
        std::string input;
        // The number of entries matters as much as their values: an empty line still gets an
        // answer, and a line of three times the limit gets one answer, not three.
        std::vector<bool> oks; // one for each answer
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"wait 5", {false}},
        {"wait 5\r\nwait 5\r\n", {true, true}},
        {"\nwait 5\n", {false, true}},
        {"wait 5\nwait 5", {true, false}},
        {atLimit + "\nwait 5\n", {true, true}},
        {atLimit + " \nwait 5\n", {false, true}},
        {atLimit + " ", {false}},
        {std::string(3 * kMaxDriveLineBytes, 'x') + "\nwait 5\n", {false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.size() > 40 ? c.input.substr(0, 20) + "… (" +
                                               std::to_string(c.input.size()) + " bytes)"
                                         : c.input);
        std::stringstream in(c.input);
        std::stringstream out;
        // The end of the input without a quit is a normal end, so the status is 0 in each row,
        // refused lines or not.
        EXPECT_EQ(runDrive(session(), in, out), 0);
        std::vector<bool> oks;
        for (std::string line; std::getline(out, line);) {
            oks.push_back(json::parse(line)["ok"].get<bool>());
        }
        EXPECT_EQ(oks, c.oks);
    }
    // A cut-off line is not run: the clock stands where it was.
    const auto before = session().scheduler.nowMs();
    std::stringstream in("wait 500");
    std::stringstream out;
    EXPECT_EQ(runDrive(session(), in, out), 0);
    EXPECT_EQ(session().scheduler.nowMs(), before);
}

// A run that never asks for its state holds no more than a bounded number of sounds and
// links for the next state, which says how many it let go.
TEST_F(DriveProtocol, SoundsAndLinksHeldForTheNextStateAreCappedAndTheDroppedCounted)
{
    json s = state();
    EXPECT_FALSE(s.contains("dropped")) << "nothing was let go";
    // The links go over by twice as many as the sounds, 14 against 7, so a mix-up of the two
    // counts would show.
    const std::size_t extra = 7;
    for (std::size_t i = 0; i < RecordingAudio::kHeldPlays + extra; ++i) {
        session().audio.play(i % 2 == 0 ? "hola" : "adios");
    }
    for (std::size_t i = 0; i < RecordingLinks::kHeldLinks + 2 * extra; ++i) {
        session().links.open("https://example.org/" + std::to_string(i));
    }
    s = state();
    EXPECT_EQ(s["sounds"].size(), RecordingAudio::kHeldPlays);
    EXPECT_EQ(s["links"].size(), RecordingLinks::kHeldLinks);
    EXPECT_EQ(s["dropped"], json::parse(R"({"sounds":7,"links":14})"));
    // The latest are kept.
    EXPECT_EQ(s["links"].back(),
              "https://example.org/" + std::to_string(RecordingLinks::kHeldLinks + 2 * extra - 1));
    EXPECT_FALSE(state().contains("dropped")) << "the count starts afresh";
}

TEST_F(DriveProtocol, ALineOverTheLimitIsRefusedWithoutEchoAndTheNextIsRead)
{
    std::stringstream in;
    in << "state\n" << std::string(kMaxDriveLineBytes + 10, 'x') << "\nwait 5\nquit\n";
    std::stringstream out;
    EXPECT_EQ(runDrive(session(), in, out), 0);
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);) {
        lines.push_back(line);
    }
    // Four input lines give four answers: the overlong line costs one error and takes nothing from
    // its neighbours.
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(json::parse(lines[1])["ok"], false);
    EXPECT_LT(lines[1].size(), 200U) << "the line is not echoed back";
    // Five is the wait's own length, so neither the refused line nor the state before it moved the
    // clock.
    EXPECT_EQ(json::parse(lines[2])["time"], 5);
}

TEST_F(DriveProtocol, RestartsHoldNoMoreThanOneRun)
{
    send("tap startButton");
    send("wait 900");
    send("restart");
    // Measured after one restart and not at the start, so the comparison is between like states. A
    // run that left its fonts behind would add to this number with each of the 50 that follow.
    const std::size_t fonts = session().text.fonts.size();
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(send("restart")["ok"], true);
    }
    EXPECT_EQ(session().text.fonts.size(), fonts);
    // Sounds played in the lesson before the restarts must have gone with the run that played
    // them.
    EXPECT_TRUE(session().audio.allPlays().empty()) << "the old run's plays are kept";
}

} // namespace
} // namespace su::test

namespace su::test {
namespace {

TEST(DriveScreenshot, AWriteCutShortAnswersFalseAndLeavesNoFile)
{
    TempDir data;
    TempDir shots;
    const auto target = shots.path() / "menu.png";
    ProcessOptions options;
    // Files the program writes cannot grow past this size, so the picture's write fails part of
    // the way through, as on a disk that fills up.
    options.fileSizeLimit = 4096; // far less than the stage's picture
    const ProcessResult run =
        runDrive(data.path().string(), {"screenshot " + target.string()}, options);
    ASSERT_EQ(run.lines.size(), 2U) << run.err;
    // The failed write is reported as an answer and the program lives on to give the next one, so
    // reaching the limit must not end the process.
    EXPECT_EQ(json::parse(run.lines[0])["ok"], false) << run.lines[0];
    EXPECT_TRUE(fs::is_empty(shots.path())) << "neither the picture nor its temporary is left";
}

} // namespace
} // namespace su::test
