/*
 * Checks the filter catalogue. CategoryByName accepts exact category names, and ListFilters lists
 * a category's entries. FindFilter looks a name up without regard to letter case; "AnyOne" gives
 * the first entry, and an empty name asks the user through the installed UI. CopyFilterList writes
 * a backtick-separated list into a caller's buffer, cut after the last whole name.
 */
#include "FilterCatalogue.h"
#include "HelpUi.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace TaloHelp;

namespace {

std::string FirstName(const char* category) {
    // CategoryByName is dereferenced unchecked, so this only takes category names it knows.
    std::vector<TFilterEntry> filters = ListFilters(*CategoryByName(category));
    return filters.empty() ? "" : filters.front().FriendlyName;
}

} // namespace

TEST(FilterCatalogue, CategoryNames) {
    for (const char* name : {"Audio Input", "Audio Compressor", "Audio Renderer", "LegacyAm Filter",
                             "Midi Renderer", "Video Input", "Video Compressor", "Active Movie"})
        EXPECT_TRUE(CategoryByName(name).has_value()) << name;
    // Names must match exactly: a plural, a part or an empty name is refused.
    for (const char* name : {"", "Video Compressors", "Audio"})
        EXPECT_FALSE(CategoryByName(name).has_value()) << name;
}

TEST(FilterCatalogue, CompressorsOfTheSettingsToolArePresent) {
    // The settings tool's defaults must name real entries; the tool offers what is listed.
    EXPECT_TRUE(FindFilter("Video Compressor", "DivX Codec 4.0").has_value());
    EXPECT_TRUE(FindFilter("Audio Compressor", "MPEG Layer-2").has_value());
    EXPECT_EQ(FindFilter("Video Compressor", "DivX Codec 4.0")->Entry.Encoder, "mpeg4");
}

TEST(FilterCatalogue, Lookups) {
    const struct {
        const char* category;
        const char* wanted;
        std::string found; // "" for nothing
    } cases[] = {
        {"Video Compressor", "Motion JPEG", "Motion JPEG"},
        {"Video Compressor", "MOTION jpeg", "Motion JPEG"},
        {"Audio Compressor", "pcm", "PCM"},
        {"Video Compressor", "AnyOne", FirstName("Video Compressor")},
        {"Audio Compressor", "anyone", FirstName("Audio Compressor")},
        {"LegacyAm Filter", "axmpegav", "AXMPEGAV"},
        {"Video Compressor", "PCM", ""},
        {"Video Compressor", "Indeo Video 5.10", ""},
        {"Video Compresor", "Motion JPEG", ""},
        {"Video Input", "AnyOne", ""},
    };
    // Lookups ignore letter case, and "AnyOne" in either case gives the category's first entry. A
    // name from another category, a misspelt category or an empty category gives nothing.
    for (const auto& c : cases) {
        std::optional<TFoundFilter> found = FindFilter(c.category, c.wanted);
        EXPECT_EQ(found ? found->Entry.FriendlyName : "", c.found)
            << c.category << " / " << c.wanted;
        if (found) {
            // A lookup by name never counts as the user's choice.
            EXPECT_FALSE(found->ChosenByUser);
        }
    }
}

TEST(FilterCatalogue, EveryListedNameIsFoundAgain) {
    for (const char* category : {"Audio Compressor", "Video Compressor", "LegacyAm Filter",
                                 "Audio Renderer", "Audio Input", "Active Movie"})
        for (const TFilterEntry& filter : ListFilters(*CategoryByName(category))) {
            std::optional<TFoundFilter> found = FindFilter(category, filter.FriendlyName);
            ASSERT_TRUE(found.has_value()) << category << " / " << filter.FriendlyName;
            EXPECT_EQ(found->Entry.FriendlyName, filter.FriendlyName);
        }
}

TEST(FilterCatalogue, EmptyNameLetsTheUserChoose) {
    TScriptedHelpUi scripted;
    TScopedHelpUi installed(scripted);
    scripted.Answer("Motion JPEG");
    std::optional<TFoundFilter> chosen = FindFilter("Video Compressor", "");
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->Entry.Encoder, "mjpeg");
    EXPECT_TRUE(chosen->ChosenByUser);
    EXPECT_EQ(scripted.ChoiceLists().at(0),
              FilterListText(ListFilters(TFilterCategory::VideoCompressor)));

    // Only one answer was given, so the second call is cancelled. Video Input has no entries, so
    // no third list is shown.
    EXPECT_FALSE(FindFilter("Video Compressor", "").has_value()); // cancelled
    EXPECT_FALSE(FindFilter("Video Input", "").has_value());      // nothing to choose from
    EXPECT_EQ(scripted.ChoiceLists().size(), 2u);
}

TEST(FilterCatalogue, ListCutAfterTheLastWholeName) {
    const struct {
        const char* list;
        size_t limit;
        const char* written;
    } cases[] = {
        {"ab`cd`", 10, "ab`cd`"}, {"ab`cd`", 6, "ab`cd`"}, {"ab`cd`", 5, "ab`"},
        {"ab`cd`", 3, "ab`"},     {"ab`cd`", 2, ""},       {"", 10, ""},
    };
    // For "ab`cd`", a limit of 6 holds the whole list. A limit of 5 stops after "ab`", since "cd`"
    // would not fit whole, and 2 cannot hold even "ab`".
    for (const auto& c : cases) {
        char buffer[16];
        // The '#' filler shows that nothing is written past the count, not even a terminating
        // zero.
        std::memset(buffer, '#', sizeof buffer);
        const size_t written = CopyFilterList(c.list, buffer, c.limit);
        EXPECT_EQ(std::string(buffer, written), c.written) << c.list << " in " << c.limit;
        EXPECT_EQ(buffer[written], '#') << "no terminating zero, nothing beyond";
    }
}

TEST(FilterCatalogue, LongListNeverPassesByte1023) {
    std::string list;
    for (int i = 0; list.size() < 3000; ++i)
        list += "Compressor number " + std::to_string(i) + '`';
    std::vector<char> buffer(2048, '#');
    // With the default limit, about 3000 bytes of names are cut to at most 1023, ending on a
    // backtick, and the rest of the buffer is untouched.
    const size_t written = CopyFilterList(list, buffer.data());
    EXPECT_LE(written, 1023u);
    EXPECT_EQ(buffer[written - 1], '`');
    EXPECT_EQ(std::string(buffer.data(), written), list.substr(0, written));
    for (size_t i = written; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], '#') << i;
}

TEST(FilterCatalogue, MpegMakingAndExtractionArePossible) {
    EXPECT_TRUE(FindCFilter());
}
