#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <tuple>

#include <nlohmann/json.hpp>

#include "content/course_content.h"
#include "content/json_fields.h"
#include "content/layout_reader.h"
#include "content/wav_header.h"
#include "storage/atomic_file.h"

namespace su {

using nlohmann::json;

namespace {

// The content's files are read as carefully as the learner's progress: regular files of a
// bounded size only, so that a pipe, a device or a huge file in the content folder stops
// the start with a message instead of hanging it or filling the memory.
constexpr std::size_t kMaxJsonBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxPictureOrFontBytes = 32 * 1024 * 1024;
constexpr std::size_t kSignatureBytes = 64;

json readJsonFile(const std::filesystem::path& path)
{
    const ReadResult file = readSmallFile(path, kMaxJsonBytes);
    if (file.status != ReadStatus::ok) {
        throw std::runtime_error(path.string() + ": " + readFailure(file, kMaxJsonBytes));
    }
    try {
        return parseContentJson(file.bytes);
    } catch (const ContentError& e) {
        throw std::runtime_error(path.string() + ": " + e.what());
    }
}

// Where a fault of the content is reported: each names its file and key, and the check of
// a content folder goes on past it, so that one run finds every fault.
class Problems {
public:
    void add(const std::filesystem::path& file, const std::string& key, const std::string& what)
    {
        list.push_back(file.string() + ": " + (key.empty() ? "" : key + ": ") + what);
    }
    std::vector<std::string> list;
    // Whether the screens were read at all: a fault of the files they build on (styles,
    // credits, glossary) leaves them unread, and their list is then not checked either.
    bool screensRead = false;
};

std::string textAt(const json& object, const char* key, const std::string& where,
                   Problems& problems, const std::filesystem::path& file)
{
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) {
        problems.add(file, where + "." + key, "missing, or not a text");
        return {};
    }
    return object[key].get<std::string>();
}

// One phrase of a lesson; any further keys are left for later versions of the format.
PhraseEntry readPhrase(const json& p, const std::string& where, Problems& problems,
                       const std::filesystem::path& file)
{
    PhraseEntry entry;
    entry.text = textAt(p, "text", where, problems, file);
    entry.english = textAt(p, "english", where, problems, file);
    entry.sound = textAt(p, "sound", where, problems, file);
    entry.picture = textAt(p, "picture", where, problems, file);
    if (p.is_object() && p.contains("otherForm")) {
        const std::string at = where + ".otherForm";
        entry.other.text = textAt(p["otherForm"], "text", at, problems, file);
        entry.other.when = textAt(p["otherForm"], "when", at, problems, file);
        entry.other.sound = textAt(p["otherForm"], "sound", at, problems, file);
    }
    const json* d = p.is_object() && p.contains("distractors") ? &p["distractors"] : nullptr;
    if (d == nullptr || !d->is_array() || d->size() != entry.distractors.size()) {
        problems.add(file, where + ".distractors", "the three wrong pictures of its question");
        return entry;
    }
    for (std::size_t i = 0; i < entry.distractors.size(); ++i) {
        if (!(*d)[i].is_string()) {
            problems.add(file, where + ".distractors[" + std::to_string(i) + "]", "not a text");
            continue;
        }
        entry.distractors[i] = (*d)[i].get<std::string>();
    }
    return entry;
}

// The unit's lessons: one to eight, each of a title and four phrases.
LessonCatalogue readCatalogue(const json& course, Problems& problems,
                              const std::filesystem::path& file)
{
    std::vector<Lesson> lessons;
    if (!course.is_object() || !course.contains("lessons") || !course["lessons"].is_array()) {
        problems.add(file, "lessons", "missing, or not a list of lessons");
        return {};
    }
    const auto& all = course["lessons"];
    if (all.empty() || all.size() > static_cast<std::size_t>(kMaxLessons)) {
        problems.add(file, "lessons",
                     std::to_string(all.size()) + " lessons; a unit has 1 to " +
                         std::to_string(kMaxLessons));
    }
    for (std::size_t n = 0; n < all.size() && n < static_cast<std::size_t>(kMaxLessons); ++n) {
        const std::string where = "lessons[" + std::to_string(n) + "]";
        Lesson lesson;
        lesson.title = textAt(all[n], "title", where, problems, file);
        const json* phrases =
            all[n].is_object() && all[n].contains("phrases") ? &all[n]["phrases"] : nullptr;
        if (phrases == nullptr || !phrases->is_array() ||
            phrases->size() != static_cast<std::size_t>(kPhrasesPerLesson)) {
            problems.add(file, where + ".phrases",
                         "a lesson has four phrases, for the quiz's 2 x 2 grid");
            continue;
        }
        for (std::size_t k = 0; k < lesson.phrases.size(); ++k) {
            lesson.phrases[k] = readPhrase(
                (*phrases)[k], where + ".phrases[" + std::to_string(k) + "]", problems, file);
        }
        lessons.push_back(std::move(lesson));
    }
    return LessonCatalogue(std::move(lessons));
}

Substitutions lessonSubstitutions(const LessonCatalogue& catalogue, int n)
{
    Substitutions subs;
    const auto& lesson = catalogue.lesson(n);
    subs["lesson"] = std::to_string(n);
    subs["title"] = lesson.title;
    for (int k = 1; k <= kPhrasesPerLesson; ++k) {
        const auto& p = catalogue.phrase(n, k);
        const auto key = std::to_string(k);
        subs["text" + key] = p.text;
        subs["english" + key] = p.meaning();
        subs["picture" + key] = p.picture;
        // Statement button k carries the statement of the picture it answers.
        const int picture = kReadingAnswerKey.at(static_cast<std::size_t>(k) - 1);
        subs["statement" + key] = catalogue.phrase(n, picture).text;
    }
    return subs;
}

// Lesson n's screens from the lesson template, filled with its phrases.
std::vector<Placement> expandLesson(const json& layout, const LayoutReader& reader,
                                    const LessonCatalogue& catalogue, int n)
{
    std::vector<Placement> out;
    const auto subs = lessonSubstitutions(catalogue, n);
    const auto& instances = listAt(member(layout, "instances", ""), "instances");
    for (std::size_t i = 0; i < instances.size(); ++i) {
        const auto& item = instances[i];
        const auto path = indexPath("instances", i);
        if (optional(item, "each", std::string{}, path) != "phrase") {
            out.push_back(reader.readInstance(item, baseFrame(n), subs, path));
            continue;
        }
        const int step = optional(item, "step", kScreenStep, path);
        for (int k = 1; k <= kPhrasesPerLesson; ++k) {
            auto phraseSubs = subs;
            const auto& p = catalogue.phrase(n, k);
            phraseSubs["k"] = std::to_string(k);
            phraseSubs["text"] = p.text;
            phraseSubs["english"] = p.meaning();
            phraseSubs["picture"] = p.picture;
            for (std::size_t d = 0; d < 3; ++d) {
                phraseSubs["d" + std::to_string(d + 1)] = p.distractors[d];
            }
            out.push_back(
                reader.readInstance(item, baseFrame(n) + step * (k - 1), phraseSubs, path));
        }
    }
    return out;
}

int lastFrameOf(const Placement& placement)
{
    int last = placement.lastFrame;
    for (const auto& c : placement.children) {
        last = std::max(last, lastFrameOf(c));
    }
    return last;
}

// Lesson 1 is read now, which checks the template; the other lessons are read when first
// entered. Their pictures are looked up now all the same, so that a missing one still
// stops start-up: only the pictures change from lesson to lesson, and the reader notes
// every one it reads.
void readLessonTemplate(json layout, const LayoutReader& reader, const LessonCatalogue& catalogue,
                        CourseContent& out)
{
    const auto& grid = member(layout, "answerGrid", "");
    // A pair of numbers at `path`.
    const auto pair = [](const json& value, const std::string& path) {
        return std::pair{as<double>(entry(value, 0, path), indexPath(path, 0)),
                         as<double>(entry(value, 1, path), indexPath(path, 1))};
    };
    const auto& cells = member(grid, "cells", "answerGrid");
    for (std::size_t c = 0; c < 4; ++c) {
        const auto at = indexPath("answerGrid.cells", c);
        const auto [x, y] = pair(entry(cells, c, "answerGrid.cells"), at);
        out.answerCells[c] = {x, y};
    }
    const auto [ix, iy] = pair(member(grid, "iconOffset", "answerGrid"), "answerGrid.iconOffset");
    out.answerIconOffset = {ix, iy};
    auto first = expandLesson(layout, reader, catalogue, 1);
    for (const auto& placement : first) {
        out.lessonFrameCount =
            std::max(out.lessonFrameCount, lastFrameOf(placement) - baseFrame(1) + 1);
    }
    if (out.lessonFrameCount > kLessonTemplateFrames) {
        throw std::runtime_error("instances: a lesson's screens reach frame " +
                                 std::to_string(out.lessonFrameCount - 1) +
                                 " of the lesson; they may use frames 0 to " +
                                 std::to_string(kLessonTemplateFrames - 1));
    }
    out.instances.insert(out.instances.end(), std::make_move_iterator(first.begin()),
                         std::make_move_iterator(first.end()));
    for (int n = 2; n <= catalogue.lessonCount(); ++n) {
        for (int k = 1; k <= kPhrasesPerLesson; ++k) {
            const auto& p = catalogue.phrase(n, k);
            reader.notePicture(p.picture);
            for (const auto& d : p.distractors) {
                reader.notePicture(d);
            }
        }
    }
    auto kept = std::make_shared<const std::tuple<json, LayoutReader, LessonCatalogue>>(
        std::move(layout), reader, catalogue);
    out.lessonInstances = [kept](int n) {
        const auto& [lessonLayout, lessonReader, lessonCatalogue] = *kept;
        return expandLesson(lessonLayout, lessonReader, lessonCatalogue, n);
    };
}

// The glossary's texts: each entry of the glossary file becomes the list's entry
// template, placed in rows on its page of the strip or in one column on its own frame.
// The glossary file's pages, each with its entries, checked once where the glossary is
// read (so that a fault of it is named under its own file).
void checkGlossary(const json& glossary)
{
    const auto& pages = listAt(member(glossary, "pages", ""), "pages");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto path = indexPath("pages", i);
        optional(pages[i], "top", 0.0, path);
        optional(pages[i], "rowHeight", 0.0, path);
        const auto& entries = listAt(member(pages[i], "entries", path), keyPath(path, "entries"));
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const auto at = indexPath(keyPath(path, "entries"), k);
            for (const char* key : {"spanish", "english", "picture"}) {
                required<std::string>(entries[k], key, at);
            }
            optional(entries[k], "sound", std::string{}, at);
        }
    }
}

void addGlossaryList(const json& glossary, const json& list, const LayoutReader& reader,
                     Placement* holder, std::vector<Placement>& topLevel, const std::string& path)
{
    const bool paged = optional(list, "paged", false, path);
    const double listTop = optional(list, "top", 100.0, path);
    const double listRowHeight = optional(list, "rowHeight", 30.0, path);
    const auto& parts = listAt(member(list, "parts", path), keyPath(path, "parts"));
    int firstFrame = 0;
    int lastFrame = 0;
    if (holder == nullptr) {
        const auto at = keyPath(path, "frames");
        const auto& frames = member(list, "frames", path);
        firstFrame = as<int>(entry(frames, 0, at), indexPath(at, 0));
        lastFrame = as<int>(entry(frames, 1, at), indexPath(at, 1));
    }
    int page = 0;
    int row = 0;
    int entryNumber = 0;
    for (const auto& p : glossary.at("pages")) {
        const double top = paged ? p.value("top", 120.0) : listTop;
        const double rowHeight = paged ? p.value("rowHeight", 150.0) : listRowHeight;
        if (paged) {
            row = 0;
        }
        for (const auto& e : p.at("entries")) {
            Substitutions subs;
            subs["n"] = std::to_string(++entryNumber);
            subs["spanish"] = e.at("spanish").get<std::string>();
            subs["english"] = e.at("english").get<std::string>();
            subs["picture"] = e.at("picture").get<std::string>();
            for (std::size_t i = 0; i < parts.size(); ++i) {
                Placement placement =
                    reader.readInstance(parts[i], 0, subs, indexPath(keyPath(path, "parts"), i));
                placement.x += paged ? kStageWidth * page : 0;
                placement.y += paged ? top + rowHeight * row : listTop + rowHeight * row;
                if (holder != nullptr) {
                    placement.firstFrame = holder->firstFrame;
                    placement.lastFrame = holder->lastFrame;
                    holder->children.push_back(std::move(placement));
                } else {
                    placement.firstFrame = firstFrame;
                    placement.lastFrame = lastFrame;
                    topLevel.push_back(std::move(placement));
                }
            }
            ++row;
        }
        ++page;
    }
}

// The sound of each glossary entry, in the order of the entries: a recording of the
// course phrase that the entry names (the phrase, its other form, or both one after the
// other), or none.
std::vector<std::string> readGlossarySounds(const json& glossary, const LessonCatalogue& catalogue)
{
    std::vector<std::string> sounds;
    for (int n = 1; n <= catalogue.lessonCount(); ++n) {
        for (int k = 1; k <= kPhrasesPerLesson; ++k) {
            const auto& phrase = catalogue.phrase(n, k);
            sounds.push_back(phrase.sound);
            if (phrase.hasOtherForm()) {
                sounds.push_back(phrase.other.sound);
                sounds.push_back(phrase.bothFormsSound());
            }
        }
    }
    std::vector<std::string> out;
    for (const auto& p : glossary.at("pages")) {
        for (const auto& e : p.at("entries")) {
            const std::string sound = e.value("sound", "");
            if (!sound.empty() && std::find(sounds.begin(), sounds.end(), sound) == sounds.end()) {
                throw std::runtime_error("the entry \"" + e.at("spanish").get<std::string>() +
                                         "\" names the sound \"" + sound +
                                         "\", which no phrase of the course has");
            }
            out.push_back(sound);
        }
    }
    return out;
}

// An asset must be there, a regular file of a sensible size and of its kind; it is
// decoded when first drawn or played, so the start stays quick.
void checkAsset(const std::string& file, const std::vector<std::string>& signatures,
                const char* kind)
{
    const ReadResult head = readFileHead(file, kMaxPictureOrFontBytes, kSignatureBytes);
    if (head.status != ReadStatus::ok) {
        throw std::runtime_error(readFailure(head, kMaxPictureOrFontBytes));
    }
    const auto start = head.bytes.find_first_not_of(" \t\r\n");
    for (const auto& sig : signatures) {
        if (head.bytes.compare(0, sig.size(), sig) == 0 ||
            (start != std::string::npos && head.bytes.compare(start, sig.size(), sig) == 0)) {
            return;
        }
    }
    throw std::runtime_error(std::string("is not ") + kind);
}

// A sound's header is read in full: a sound the mixer could not play, or one that would
// decode to far more than a phrase, stops the start instead of failing at its first play.
// Most headers stand in the first few kilobytes, which are read first; the whole span the
// header may stand in is read only when it is not found there, and gives the verdict.
void checkSound(const std::string& file)
{
    constexpr std::size_t kUsualHeaderBytes = 4096;
    std::string why;
    for (const std::size_t span : {kUsualHeaderBytes, kWavHeaderSearchBytes}) {
        const ReadResult head = readFileHead(file, kMaxSoundFileBytes, span);
        if (head.status != ReadStatus::ok) {
            throw std::runtime_error(readFailure(head, kMaxSoundFileBytes));
        }
        if (parseWavHeader(head.bytes, head.size, why)) {
            return;
        }
        if (head.size <= span) {
            break; // the whole file was read: more would find nothing else
        }
    }
    throw std::runtime_error(why);
}

Placement* findSpec(std::vector<Placement>& placements, const std::string& name)
{
    for (auto& s : placements) {
        if (s.name == name) {
            return &s;
        }
        if (auto* inner = findSpec(s.children, name)) {
            return inner;
        }
    }
    return nullptr;
}

// A font of the content folder, or the system's font of the family the asset list names
// when the folder leaves it out (an installed copy takes DejaVu Sans from the system rather
// than ship copies of it).
std::string findFont(const std::filesystem::path& dir, const json& family, bool bold,
                     const SystemFontFinder& systemFonts)
{
    const auto relative = required<std::string>(family, bold ? "bold" : "regular", "fonts.Verdana");
    std::error_code ec;
    const auto own = dir / relative;
    if (std::filesystem::exists(own, ec)) {
        return own.string();
    }
    const auto system = optional(family, "system", std::string(), "fonts.Verdana");
    if (systemFonts && !system.empty()) {
        if (auto found = systemFonts(system, bold)) {
            return *found;
        }
        throw std::runtime_error("font " + own.string() + " not found, and the system has no " +
                                 system + (bold ? " Bold" : "") + " (install the DejaVu fonts)");
    }
    throw std::runtime_error("font " + own.string() + " not found");
}

// The credit links, and the names and photo captions that the credits screen fills in.
Substitutions readCredits(const json& credits, CourseContent& out)
{
    const auto& links = listAt(member(credits, "links", ""), "links");
    for (std::size_t i = 0; i < links.size(); ++i) {
        out.creditLinks.push_back(as<std::string>(links[i], indexPath("links", i)));
    }
    Substitutions names;
    const auto& named = objectAt(member(credits, "names", ""), "names");
    for (auto it = named.begin(); it != named.end(); ++it) {
        names[it.key()] = as<std::string>(it.value(), keyPath("names", it.key()));
    }
    const auto& photos = listAt(member(credits, "photos", ""), "photos");
    for (std::size_t i = 0; i < photos.size(); ++i) {
        names["photo" + std::to_string(i + 1)] = as<std::string>(photos[i], indexPath("photos", i));
    }
    return names;
}

// An instance of a screen outside the lessons names its screen; it stands on the frame
// that the screen list gives the screen.
json onItsFrame(const json& item, const UnitFrames& frames, const std::string& path)
{
    if (!objectAt(item, path).contains("screen")) {
        return item;
    }
    const std::string screen = required<std::string>(item, "screen", path);
    const auto frame = frames.frameOf(screen);
    if (!frame) {
        contentFault(keyPath(path, "screen"),
                     "\"" + screen + "\" is not in the list \"screens\" (instance \"" +
                         optional(item, "name", std::string{}, path) + "\")");
    }
    json placed = item;
    placed.erase("screen");
    placed["frames"] = {*frame, *frame};
    return placed;
}

// One instance, or for an item made for each lesson ("each": "lesson") one for each
// lesson of the unit, spaced by "spacing" and filled with the lesson's number and title.
// Such an item may apply only to units of some sizes ("lessons": [fewest, most]).
void readScreenItem(const json& item, const LayoutReader& reader, const Substitutions& names,
                    CourseContent& out, const std::string& path)
{
    if (optional(item, "each", std::string{}, path) != "lesson") {
        out.instances.push_back(
            reader.readInstance(onItsFrame(item, out.frames, path), 0, names, path));
        return;
    }
    const int count = out.catalogue.lessonCount();
    if (item.contains("lessons")) {
        const auto at = keyPath(path, "lessons");
        const auto& sizes = item["lessons"];
        if (count < as<int>(entry(sizes, 0, at), indexPath(at, 0)) ||
            count > as<int>(entry(sizes, 1, at), indexPath(at, 1))) {
            return;
        }
    }
    const auto spacingAt = keyPath(path, "spacing");
    const auto& spacing = member(item, "spacing", path);
    const double dx = as<double>(entry(spacing, 0, spacingAt), indexPath(spacingAt, 0));
    const double dy = as<double>(entry(spacing, 1, spacingAt), indexPath(spacingAt, 1));
    for (int n = 1; n <= count; ++n) {
        Substitutions subs = names;
        subs["lesson"] = std::to_string(n);
        subs["title"] = out.catalogue.lesson(n).title;
        Placement placement =
            reader.readInstance(onItsFrame(item, out.frames, path), 0, subs, path);
        placement.x += dx * (n - 1);
        placement.y += dy * (n - 1);
        out.instances.push_back(std::move(placement));
    }
}

// The screens outside the lessons, in the order of their frames after the lessons.
void readScreenList(const json& layout, CourseContent& out)
{
    if (!layout.contains("screens")) {
        return;
    }
    const auto& screens = listAt(layout["screens"], "screens");
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const std::string name = as<std::string>(screens[i], indexPath("screens", i));
        if (out.frames.frameOf(name)) {
            throw std::runtime_error("screens: \"" + name + "\" is listed twice");
        }
        out.frames.afterLessons.push_back(name);
    }
}

// The screens outside the lessons, with the glossary's texts placed into their lists.
void readScreenLayout(const json& layout, const json& glossary, const LayoutReader& reader,
                      const Substitutions& names, CourseContent& out)
{
    readScreenList(objectAt(layout, ""), out);
    const auto& instances = listAt(member(layout, "instances", ""), "instances");
    for (std::size_t i = 0; i < instances.size(); ++i) {
        readScreenItem(instances[i], reader, names, out, indexPath("instances", i));
    }
    if (!layout.contains("glossaryLists")) {
        return;
    }
    const auto& lists = listAt(layout["glossaryLists"], "glossaryLists");
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const auto path = indexPath("glossaryLists", i);
        const auto& list = lists[i];
        Placement* holder = nullptr;
        if (objectAt(list, path).contains("into")) {
            const auto into = required<std::string>(list, "into", path);
            holder = findSpec(out.instances, into);
            if (holder == nullptr) {
                contentFault(keyPath(path, "into"),
                             "no instance \"" + into + "\" for the glossary");
            }
        }
        addGlossaryList(glossary, onItsFrame(list, out.frames, path), reader, holder, out.instances,
                        path);
    }
}

// The files of every sound the course plays, the slow recording of every phrase and every
// picture the screens draw, each of which must have an entry in the asset list.
void listAssetFiles(const json& assets, const std::vector<std::string>& pictures,
                    CourseContent& out, Problems& problems, const std::filesystem::path& file)
{
    const auto& dir = out.dir;
    std::vector<std::string> soundNames = out.catalogue.soundAssets();
    for (int n = 1; n <= out.catalogue.lessonCount(); ++n) {
        for (const auto& phrase : out.catalogue.lesson(n).phrases) {
            soundNames.push_back(slowSound(phrase.sound));
        }
    }
    for (const auto& name : soundNames) {
        if (name.empty() || name == slowSound("")) {
            continue; // a phrase without its sound, already noted
        }
        const auto& sounds = objectAt(member(assets, "sounds", ""), "sounds");
        if (!sounds.contains(name)) {
            problems.add(file, "sounds", "no sound \"" + name + "\" in the asset list");
            continue;
        }
        out.soundFiles.push_back(
            (dir / as<std::string>(sounds[name], keyPath("sounds", name))).string());
    }
    for (const auto& name : pictures) {
        std::string listed;
        for (const char* group : {"pictures", "icons"}) {
            if (assets.contains(group) && objectAt(assets[group], group).contains(name)) {
                listed = as<std::string>(assets[group][name], keyPath(group, name));
            }
        }
        if (listed.empty()) {
            problems.add(file, "pictures", "no picture \"" + name + "\" in the asset list");
            continue;
        }
        out.pictureFiles.push_back((dir / listed).string());
    }
}

// Every listed file must be there and of its kind; each fault names its file.
void checkAssetFiles(const CourseContent& out, Problems& problems)
{
    const auto check = [&problems](const std::string& file, auto&& test) {
        try {
            test(file);
        } catch (const std::exception& e) {
            problems.add(file, "", e.what());
        }
    };
    for (const auto& file : out.soundFiles) {
        check(file, checkSound);
    }
    for (const auto& file : out.pictureFiles) {
        check(file, [](const std::string& f) {
            checkAsset(f, {"<svg", "<?xml"}, "an SVG picture");
        });
    }
    for (const auto& file : {out.fontRegular, out.fontBold}) {
        check(file, [](const std::string& f) {
            checkAsset(f, {std::string("\0\1\0\0", 4), "OTTO", "true"}, "a TrueType font");
        });
    }
}

// Runs one step of the loading, which reads `file`; a fault stops the step, is noted under
// the file's name (unless it names a file itself) and lets the next steps go on.
template <class Step>
bool loadStep(const std::filesystem::path& file, Problems& problems, Step&& step)
{
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        const std::string what = e.what();
        if (what.rfind(file.string(), 0) == 0) {
            problems.list.push_back(what);
        } else {
            problems.add(file, "", what);
        }
        return false;
    }
}

// The screens' layouts: the main menu and the screens beside the lessons, then the
// lessons' template, each fault noted under its file.
void readLayouts(const std::filesystem::path& layout, const json& glossary, LayoutReader& reader,
                 const Substitutions& names, CourseContent& out, Problems& problems)
{
    problems.screensRead = true;
    for (const char* file : {"menu.json", "screens.json"}) {
        loadStep(layout / file, problems, [&] {
            readScreenLayout(readJsonFile(layout / file), glossary, reader, names, out);
        });
    }
    loadStep(layout / "lesson.json", problems, [&] {
        readLessonTemplate(readJsonFile(layout / "lesson.json"), reader, out.catalogue, out);
    });
}

// Reads the whole folder, noting every fault it finds; the content is complete only when
// there is none.
CourseContent readContent(const std::filesystem::path& dir, const SystemFontFinder& systemFonts,
                          Problems& problems)
{
    CourseContent out;
    out.dir = dir;
    const auto at = [&dir](const char* name) { return dir / name; };
    loadStep(at("course.json"), problems, [&] {
        out.catalogue = readCatalogue(readJsonFile(at("course.json")), problems, at("course.json"));
        out.frames.lessonCount = out.catalogue.lessonCount();
    });
    json assets;
    const bool listed = loadStep(at("assets.json"), problems, [&] {
        assets = readJsonFile(at("assets.json"));
        const auto& verdana = member(member(assets, "fonts", ""), "Verdana", "fonts");
        out.fontRegular = findFont(dir, verdana, false, systemFonts);
        out.fontBold = findFont(dir, verdana, true, systemFonts);
    });
    LayoutReader reader;
    const auto layout = dir / "layout";
    bool styled = loadStep(layout / "styles.json", problems, [&] {
        reader.addStyles(member(readJsonFile(layout / "styles.json"), "styles", ""));
    });
    Substitutions names;
    styled = loadStep(at("credits.json"), problems,
                      [&] { names = readCredits(readJsonFile(at("credits.json")), out); }) &&
             styled;
    // A course with faults of its own would only add faults of the glossary that follow.
    const bool courseSound = problems.list.empty();
    json glossary;
    styled = loadStep(at("glossary.json"), problems,
                      [&] {
                          glossary = readJsonFile(at("glossary.json"));
                          checkGlossary(glossary);
                      }) &&
             styled;
    if (styled && courseSound) {
        loadStep(at("glossary.json"), problems,
                 [&] { out.glossarySounds = readGlossarySounds(glossary, out.catalogue); });
    }
    if (styled && out.catalogue.lessonCount() > 0) {
        readLayouts(layout, glossary, reader, names, out, problems);
    }
    loadStep(at("store.json"), problems, [&] {
        out.storePublisher = required<std::string>(readJsonFile(at("store.json")), "publisher", "");
    });
    if (listed) {
        loadStep(at("assets.json"), problems, [&] {
            listAssetFiles(assets, reader.pictures(), out, problems, at("assets.json"));
        });
        checkAssetFiles(out, problems);
    }
    return out;
}

} // namespace

std::string storeLink(const std::string& publisher)
{
    return "market://search?q=pub:" + publisher;
}

std::optional<int> UnitFrames::frameOf(const std::string& screen) const
{
    for (std::size_t i = 0; i < afterLessons.size(); ++i) {
        if (afterLessons[i] == screen) {
            return firstFrameAfterLessons(lessonCount) + static_cast<int>(i);
        }
    }
    return std::nullopt;
}

std::optional<CourseContent> loadCourseContent(const std::filesystem::path& dir, std::string& error,
                                               const SystemFontFinder& systemFonts)
{
    Problems problems;
    CourseContent out = readContent(dir, systemFonts, problems);
    if (!problems.list.empty()) {
        error = problems.list.front();
        return std::nullopt;
    }
    return out;
}

std::vector<std::string> checkCourseContent(const std::filesystem::path& dir,
                                            const SystemFontFinder& systemFonts,
                                            const ContentCheck& alsoCheck)
{
    Problems problems;
    CourseContent content = readContent(dir, systemFonts, problems);
    if (alsoCheck && problems.screensRead) {
        // The caller's checks see only the files that passed the folder's own: a file is
        // named once.
        std::erase_if(content.pictureFiles, [&](const std::string& file) {
            return std::any_of(problems.list.begin(), problems.list.end(),
                               [&](const std::string& p) { return p.rfind(file + ": ", 0) == 0; });
        });
        for (auto& p : alsoCheck(content)) {
            problems.list.push_back(std::move(p));
        }
    }
    return problems.list;
}

} // namespace su
