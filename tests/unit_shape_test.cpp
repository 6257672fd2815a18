// A unit of any number of lessons plays from its content alone: content folders of six
// and three lessons, made from the course in content/, play through the drive protocol,
// and folders that do not fit are refused at start and by --check-content, which names
// every fault.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_process.h"
#include "course_times.h"
#include "test_files.h"

namespace su::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Makes throwaway content folders out of the real course, changes their JSON, and runs the app on
// them as a separate process. UnitFolder builds and edits a folder, unitOptions points the process
// at it, and drive() sends a script of commands and returns the answers as parsed JSON. The tests
// pick answers by their position from either end, so adding a command to a script shifts them. The
// tests of broken folders look at the exit code and the error lines instead.
json readJson(const fs::path& file)
{
    std::ifstream in(file);
    return json::parse(in);
}

// The old file is removed first, so the text goes into a new file and not through a link to an
// original in content/. The stream is a temporary and is closed at the end of the statement, so
// the app finds the whole file when it starts.
void writeJson(const fs::path& file, const json& value)
{
    fs::remove(file);
    std::ofstream(file) << value.dump(1);
}

// A content folder made from the course in content/: every file a link to its original
// but the JSON files, which are copies that a test may change.
class UnitFolder {
public:
    UnitFolder()
    {
        const fs::path source = SU_SOURCE_CONTENT_DIR;
        // The iterator yields a directory before what is in it, so each target directory exists by
        // the time its files are copied or linked.
        for (const auto& entry : fs::recursive_directory_iterator(source)) {
            const auto target = dir_.path() / fs::relative(entry.path(), source);
            if (entry.is_directory()) {
                fs::create_directories(target);
            } else if (entry.path().extension() == ".json") {
                fs::copy_file(entry.path(), target);
            } else {
                // The link stores the path as it is given, so SU_SOURCE_CONTENT_DIR has to be
                // absolute for the link to resolve from the scratch directory. Writing through
                // such a link would change the real course: remove it before putting another file
                // in its place.
                fs::create_symlink(entry.path(), target);
            }
        }
    }

    // With no argument it gives the folder itself. Joining an empty path would add a trailing
    // separator, and the tests compare messages with paths built from this one.
    [[nodiscard]] fs::path path(const std::string& relative = "") const
    {
        return relative.empty() ? dir_.path() : dir_.path() / relative;
    }
    // Reads the file, lets the caller change the whole document and writes it back. It is const
    // because only the file on disk changes, not the object.
    void edit(const std::string& relative, const std::function<void(json&)>& change) const
    {
        json value = readJson(path(relative));
        change(value);
        writeJson(path(relative), value);
    }
    // The unit cut to its first `count` lessons, or grown to them with copies of the last
    // lesson under new texts (its sounds and pictures stay those of the original).
    void withLessons(std::size_t count) const
    {
        edit("course.json", [count](json& course) {
            auto& lessons = course["lessons"];
            // A copy, not a reference, since erasing from the list or adding to it would leave a
            // reference dangling.
            const json last = lessons.back();
            while (lessons.size() > count) {
                lessons.erase(lessons.end() - 1);
            }
            // n is the number of the lesson being added, counted from 1. Growing five lessons to
            // six runs once with n = 6, which gives the title "Review 6" and phrases ending in "
            // (6)".
            for (std::size_t n = lessons.size() + 1; lessons.size() < count; ++n) {
                json copy = last;
                copy["title"] = "Review " + std::to_string(n);
                for (auto& phrase : copy["phrases"]) {
                    phrase["text"] =
                        phrase["text"].get<std::string>() + " (" + std::to_string(n) + ")";
                }
                lessons.push_back(copy);
            }
        });
        // The glossary names only sounds that the unit's phrases still have.
        edit("glossary.json", [this](json& glossary) {
            // Read back from disk, so the edit of the lessons above has to be finished first.
            // Cutting lessons takes their sounds away, and a glossary entry that still named one
            // would be a fault of its own.
            const json course = readJson(path("course.json"));
            std::vector<std::string> sounds;
            for (const auto& lesson : course["lessons"]) {
                for (const auto& phrase : lesson["phrases"]) {
                    sounds.push_back(phrase["sound"].get<std::string>());
                }
            }
            for (auto& page : glossary["pages"]) {
                for (auto& entry : page["entries"]) {
                    const std::string sound = entry.value("sound", "");
                    if (std::find(sounds.begin(), sounds.end(), sound) == sounds.end()) {
                        // An entry that had no sound may come here too; erasing a key that is
                        // absent changes nothing.
                        entry.erase("sound");
                    }
                }
            }
        });
    }

private:
    // The folder is deleted along with this object, so a UnitFolder must outlive each run of the
    // app on it.
    TempDir dir_;
};

// The environment variable makes the app read this folder as its content, and SDL's dummy drivers
// let it run on a machine with no display or sound device.
ProcessOptions unitOptions(const UnitFolder& unit, std::vector<std::string> args)
{
    ProcessOptions options;
    options.args = std::move(args);
    options.setEnv = {{"SPANISH_UNIT1_CONTENT", unit.path().string()},
                      {"SDL_VIDEODRIVER", "dummy"},
                      {"SDL_AUDIODRIVER", "dummy"}};
    return options;
}

// The answers of a drive session on the unit, each parsed.
std::vector<json> drive(const UnitFolder& unit, const fs::path& data, const std::string& script)
{
    const ProcessResult run =
        runApp(unitOptions(unit, {"--drive", "--seed", "3", "--data-dir", data.string()}), script);
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value. The answers
    // are therefore still collected after a failure, and callers check how many there are before
    // they index them.
    EXPECT_EQ(run.exitCode(), 0) << run.err;
    std::vector<json> answers;
    for (const auto& line : run.lines) {
        answers.push_back(json::parse(line));
        EXPECT_TRUE(answers.back()["ok"].get<bool>()) << line;
    }
    return answers;
}

// Keeps the names that begin with "part", in stage order. The check for a string comes first
// because a name of another kind would make get() throw.
std::vector<std::string> tileNames(const json& state)
{
    std::vector<std::string> names;
    for (const auto& node : state["stage"]) {
        if (node["name"].is_string() && node["name"].get<std::string>().rfind("part", 0) == 0) {
            names.push_back(node["name"]);
        }
    }
    return names;
}

// Lesson n from its tile, through its listen screens, and every question skipped.
std::string skipThroughLesson(int n)
{
    // The tile and its button are addressed by a dotted path: lesson 6 gives "part6.part6Button".
    const std::string tile = "part" + std::to_string(n);
    std::string script = "tap " + tile + "." + tile + "Button\ntap startButton\n";
    // Three steps lead through the four phrases of a lesson, and nextToButton then goes on to the
    // questions. The twelve skips that follow are the 12 that the tests look for in the results,
    // and the closing state command reports that screen.
    for (int k = 1; k <= 3; ++k) {
        script += "tap nextButton\n";
    }
    script += "tap nextToButton\n";
    for (int i = 0; i < 12; ++i) {
        script += "tap skipButton\n";
    }
    return script + "state\n";
}

TEST(UnitShape, SixLessonsShowSixTilesAndTheSixthPlaysToItsResults)
{
    UnitFolder unit;
    unit.withLessons(6);
    TempDir data;
    const auto answers = drive(unit, data.path(),
                               waitCommand(kSplashOverMs) + "\nstate\n" + skipThroughLesson(6) +
                                   "tap nextLessonButton\nstate\nquit\n");
    // Guards the indexing below: with fewer than four answers, size() - 4 would wrap round to a
    // huge number.
    ASSERT_GE(answers.size(), 4U);
    const json& menu = answers[1];
    EXPECT_EQ(tileNames(menu),
              (std::vector<std::string>{"part1", "part2", "part3", "part4", "part5", "part6"}));
    EXPECT_TRUE(menu["fields"].contains("l6StatStr"));
    // The script ends with state, tap, state and quit, one answer each, so the results are fourth
    // from the end and the promotion screen second from the end.
    const json& results = answers[answers.size() - 4];
    EXPECT_EQ(results["label"], "L6");
    // Each lesson takes up 80 frames, so the sixth comes after five such blocks: 5 + 400 + 70 =
    // 475.
    EXPECT_EQ(results["frame"], 5 + 80 * 5 + 70);
    EXPECT_EQ(results["fields"]["skipScore"], 12);
    EXPECT_TRUE(fs::exists(data.path() / "dataqvt-001-l6.txt"));
    EXPECT_EQ(results["files"]["dataqvt-001-l6.txt"], "0|0|12");
    // The last lesson's Next leads to the promotion screen, after the lessons.
    const json& promotion = answers[answers.size() - 2];
    EXPECT_EQ(promotion["label"], "promoMsg");
    // The screens after the lessons move with the number of lessons. Five lessons give 403, the
    // kPromoFrame of unit_frames.h, and six give 483.
    EXPECT_EQ(promotion["frame"], 80 * 6 + 1 + 2);
}

TEST(UnitShape, ThreeLessonsShowThreeTilesAndTheThirdIsTheLast)
{
    UnitFolder unit;
    unit.withLessons(3);
    TempDir data;
    const auto answers = drive(unit, data.path(),
                               waitCommand(kSplashOverMs) + "\nstate\n" + skipThroughLesson(3) +
                                   "tap nextLessonButton\nstate\nquit\n");
    ASSERT_GE(answers.size(), 4U);
    EXPECT_EQ(tileNames(answers[1]), (std::vector<std::string>{"part1", "part2", "part3"}));
    // The fields follow the content too: with three lessons there is none for a fourth. Likewise
    // the third lesson's Next goes straight to the promotion screen, now on frame 240 + 3 = 243.
    EXPECT_FALSE(answers[1]["fields"].contains("l4StatStr"));
    const json& results = answers[answers.size() - 4];
    EXPECT_EQ(results["label"], "L3");
    EXPECT_EQ(results["files"]["dataqvt-001-l3.txt"], "0|0|12");
    EXPECT_EQ(answers[answers.size() - 2]["label"], "promoMsg");
    EXPECT_EQ(answers[answers.size() - 2]["frame"], 80 * 3 + 1 + 2);
}

TEST(UnitShape, TheCourseInContentChecksSound)
{
    // An unchanged folder must pass with nothing on the error stream. This shows that the faults
    // in the tests below come from what those tests change and not from the copying and linking.
    UnitFolder unit;
    const ProcessResult run = runApp(unitOptions(unit, {"--check-content", unit.path().string()}));
    EXPECT_EQ(run.exitCode(), 0) << run.err;
    EXPECT_EQ(run.err, "");
}

// Each broken folder is refused at start with exit 2 and one line naming the first fault;
// --check-content names every fault, each with its file and key.
TEST(UnitShape, AUnitThatDoesNotFitIsRefusedNamingEveryFault)
{
    struct Case {
        const char* what;
        std::function<void(const UnitFolder&)> spoil;
        std::vector<std::string> faults; // as --check-content names them, in order
    };
    // Writes raw text, which allows content that is not JSON at all. The old file is removed
    // first, for the same reason as in writeJson.
    const auto write = [](const UnitFolder& u, const char* file, const char* text) {
        fs::remove(u.path(file));
        std::ofstream(u.path(file)) << text;
    };
    // Builds a change to one key of phrase k in lesson n, both counted from 0; a null value
    // removes the key. The outer lambda captures by value because it runs after this call has
    // returned, while the inner one runs at once and can use references.
    const auto phrase = [](int n, int k, const char* key, json value) {
        return [=](const UnitFolder& u) {
            u.edit("course.json", [&](json& c) {
                auto& p = c["lessons"][n]["phrases"][k];
                // Both branches are cast to void because the conditional operator needs them to
                // agree in type.
                value.is_null() ? (void)p.erase(key) : (void)(p[key] = value);
            });
        };
    };
    const Case cases[] = {
        {"a lesson of three phrases",
         [](const UnitFolder& u) {
             // Removes the fourth phrase of the second lesson. Indexes count from 0, here and in
             // the messages.
             u.edit("course.json", [](json& c) { c["lessons"][1]["phrases"].erase(3); });
         },
         {"course.json: lessons[1].phrases: a lesson has four phrases"}},
        {"nine lessons",
         [](const UnitFolder& u) { u.withLessons(9); },
         {"course.json: lessons: 9 lessons; a unit has 1 to 8"}},
        {"no lessons",
         [](const UnitFolder& u) {
             u.edit("course.json", [](json& c) { c["lessons"] = json::array(); });
         },
         {"course.json: lessons: 0 lessons; a unit has 1 to 8"}},
        {"a phrase without its sound and one without its text",
         [&](const UnitFolder& u) {
             phrase(2, 0, "sound", nullptr)(u);
             // A value of the wrong kind, a number where text belongs, is reported as missing,
             // just like the absent key above.
             phrase(4, 3, "text", 7)(u);
         },
         {"course.json: lessons[2].phrases[0].sound: missing",
          "course.json: lessons[4].phrases[3].text: missing"}},
        {"a picture that is not listed",
         phrase(3, 1, "picture", "unicorn"),
         {"assets.json: pictures: no picture \"unicorn\" in the asset list"}},
        {"a sound that is not listed and a distractor not listed",
         [&](const UnitFolder& u) {
             // One change brings three faults: the new name is missing from the asset list in its
             // plain and its slow form, and the glossary still names the sound that the phrase had
             // before.
             phrase(0, 2, "sound", "silbido")(u);
             // "sun" is in the asset list, so only the other two are named.
             phrase(1, 1, "distractors", json::array({"sun", "griffin", "dragon"}))(u);
         },
         {"glossary.json: the entry \"Buenas tardes\" names the sound \"buenas_tardes\", "
          "which no phrase of the course has",
          "assets.json: sounds: no sound \"silbido\" in the asset list",
          "assets.json: sounds: no sound \"silbido_slow\" in the asset list",
          "assets.json: pictures: no picture \"griffin\" in the asset list",
          "assets.json: pictures: no picture \"dragon\" in the asset list"}},
        {"a screen the app shows is not listed",
         [](const UnitFolder& u) {
             u.edit("layout/screens.json", [](json& s) {
                 auto& listed = s["screens"];
                 for (std::size_t n = 0; n < listed.size(); ++n) {
                     if (listed[n] == "onePageGlossary") {
                         listed.erase(n);
                         break;
                     }
                 }
                 // What stood on the removed screen moves to another one. Left where it was, it
                 // would be reported as standing on a screen that is not listed, and this case is
                 // about a single fault.
                 for (auto& i : s["instances"]) {
                     if (i["screen"] == "onePageGlossary") {
                         i["screen"] = "glossary";
                     }
                 }
                 for (auto& l : s["glossaryLists"]) {
                     // A list need not name a screen, so the key is read with a default rather
                     // than assumed.
                     if (l.value("screen", "") == "onePageGlossary") {
                         l["screen"] = "glossary";
                     }
                 }
             });
         },
         {"layout/screens.json: screens: no \"onePageGlossary\", a screen the app shows"}},
        {"an instance on a screen that is not listed, and a screen the app has not",
         [](const UnitFolder& u) {
             u.edit("layout/screens.json", [](json& s) {
                 s["screens"].push_back("quiz2");
                 s["instances"][0]["screen"] = "nowhere";
             });
         },
         {"layout/screens.json: instances[0].screen: \"nowhere\" is not in the list \"screens\" "
          "(instance \"homeButton\")",
          "layout/screens.json: screens: \"quiz2\" is no screen of the app"}},
        // Faults of the files' JSON are said in plain words, with the line and column or the
        // key path, never in the JSON library's terms.
        {"a layout file that is not valid JSON, and one cut short",
         [&](const UnitFolder& u) {
             // The second comma is the 18th character of the third line. The text of store.json
             // has 17 characters, so it ends at column 18, the first position with nothing in it.
             write(u, "layout/menu.json", "{\n  \"instances\": [\n    {\"name\": \"a\",,\n");
             write(u, "store.json", "{\"publisher\": \"x\"");
         },
         {"layout/menu.json: not valid JSON at line 3, column 18: unexpected \",\"",
          "store.json: not valid JSON at line 1, column 18: the text ends before what it "
          "opened is closed"}},
        {"an empty file",
         [&](const UnitFolder& u) { write(u, "store.json", " \n"); },
         {"store.json: not valid JSON: the file is empty"}},
        {"values of the wrong kind and a missing key",
         [](const UnitFolder& u) {
             u.edit("layout/menu.json", [](json& m) { m["instances"][3]["rect"][0] = "ten"; });
             u.edit("layout/screens.json", [](json& s) {
                 s["instances"][1]["children"] = json{{"a", 1}};
             });
             u.edit("layout/lesson.json", [](json& l) {
                 // Leaves a list with a single cell, so the first index that cannot be found is 1.
                 l["answerGrid"]["cells"] = json::array({{1, 2}});
             });
             u.edit("store.json", [](json& s) { s.erase("publisher"); });
         },
         {"layout/menu.json: instances[3].rect[0]: expected a number, found a text",
          "layout/screens.json: instances[1].children: expected a list, found an object",
          "layout/lesson.json: answerGrid.cells[1]: missing (the list has 1 entry)",
          "store.json: publisher: missing"}},
        {"a glossary entry without its meaning, and credits of the wrong kind",
         [](const UnitFolder& u) {
             // The glossary is changed first but named second: the faults come in the order in
             // which the app checks the files, and the expected list has to follow that order.
             u.edit("glossary.json", [](json& g) { g["pages"][7]["entries"][2].erase("english"); });
             u.edit("credits.json", [](json& c) { c["photos"] = "none"; });
         },
         {"credits.json: photos: expected a list, found a text",
          "glossary.json: pages[7].entries[2].english: missing"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, so that the changes of one do not show up in the next.
        UnitFolder unit;
        c.spoil(unit);
        const auto prefix = unit.path().string() + "/";
        const ProcessResult check =
            runApp(unitOptions(unit, {"--check-content", unit.path().string()}));
        EXPECT_EQ(check.exitCode(), 2) << check.err;
        const auto lines = nonEmptyLines(check.err);
        // One line is expected beyond the faults, and its text is not compared. The count is
        // asserted because the loop below indexes the lines, and it also catches a fault that
        // nobody expected.
        ASSERT_EQ(lines.size(), c.faults.size() + 1) << check.err;
        for (std::size_t i = 0; i < c.faults.size(); ++i) {
            EXPECT_NE(lines[i].find(prefix + c.faults[i]), std::string::npos)
                << lines[i] << "\nwanted: " << c.faults[i];
        }
        TempDir data;
        // The same folder again, now started normally. It has to stop before it answers any
        // command, and its message is held against the first expected fault only.
        const ProcessResult start = runApp(
            unitOptions(unit, {"--drive", "--data-dir", data.path().string()}), "state\nquit\n");
        EXPECT_EQ(start.exitCode(), 2) << start.err;
        EXPECT_TRUE(start.lines.empty());
        EXPECT_NE(start.err.find("cannot start: " + prefix + c.faults.front()), std::string::npos)
            << start.err;
    }
}

// The start looks only at the first bytes of each picture, to stay quick; the check of a
// folder draws every picture as the window would, so a picture cut short that still
// begins as an SVG is named there, and a file named for another fault is not named again.
TEST(UnitShape, TheCheckOfAFolderDrawsEveryPictureAndNamesOneThatCannotBeDrawn)
{
    UnitFolder unit;
    std::string splash;
    {
        std::ifstream in(fs::path(SU_SOURCE_CONTENT_DIR) / "pictures/splash.svg");
        splash.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Makes sure that keeping 120 characters really cuts the picture short.
    ASSERT_GT(splash.size(), 120u);
    // The pictures in the folder are links, so each is removed before its replacement is written;
    // otherwise the write would go through to the original in content/.
    fs::remove(unit.path("pictures/splash.svg"));
    std::ofstream(unit.path("pictures/splash.svg")) << splash.substr(0, 120);
    fs::remove(unit.path("pictures/star.svg"));
    std::ofstream(unit.path("pictures/star.svg")) << "no picture at all";

    const ProcessResult check =
        runApp(unitOptions(unit, {"--check-content", unit.path().string()}));
    EXPECT_EQ(check.exitCode(), 2) << check.err;
    const auto lines = nonEmptyLines(check.err);
    // Two faults and one further line. The star cannot be drawn either, but it has already been
    // named for not being an SVG, so it must not appear a second time.
    ASSERT_EQ(lines.size(), 3u) << check.err;
    const auto prefix = unit.path().string() + "/";
    EXPECT_NE(lines[0].find(prefix + "pictures/star.svg: is not an SVG picture"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(prefix + "pictures/splash.svg: cannot be drawn"), std::string::npos)
        << lines[1];
}

} // namespace
} // namespace su::test
