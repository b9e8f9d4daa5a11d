// The archive's search data: each entry's text as a script string the page reads back exactly,
// its time counted from the one before, its place by conversation, part and anchor, pieces cut
// at their size with a part carried on into the next, and the register written last.
#include "archive/ArchiveSearchData.h"

#include <gtest/gtest.h>
#include <map>

namespace palvo {
namespace {

struct Written {
    std::map<std::string, std::string> files;
    std::vector<std::string> order;

    ArchiveSearchData::WriteFile writer() {
        return [this](const std::string& path, std::string_view bytes) {
            files[path] = bytes;
            order.push_back(path);
        };
    }
};

TEST(ArchiveSearchData, entriesWithTheirTimesAndPlacesInPiecesThenTheRegister) {
    Written written;
    ArchiveSearchData data(written.writer(), 60);

    // Two entries carried over from the conversation before, then a block in each of two
    // offsets, and an attachment.
    data.beginConversation();
    data.beginPart(0, 1, 1);
    data.textEntry("uten tid – ennå");
    data.textEntry("\"sitat\" \\ C:\\mappe\r\nlinje\tfane");
    data.blockTime(1709283600, 3600);
    data.textEntry("skille\x1F"
                   "og merke\x1E, linje\xE2\x80\xA8slutt");
    data.blockTime(1709287200, 7200);
    data.attachmentEntry("Blåbær.jpg");
    data.beginPart(0, 2, 5);
    data.textEntry("ødelagt \xC3 byte");
    data.beginConversation();
    data.beginPart(1, 1, 1);
    data.blockTime(1709280000, 3600);
    data.textEntry("eldre");

    const std::vector<ArchivedConversation> conversations = {
        {"Kari \"K\" Nordmann", "1", "Kari \"K\" Nordmann (1) ", 2, 5, 1, {}, {}},
        {"Ærlig & Co", "2", "(2) Ærlig & Co", 1, 1, 0, {}, {}}};
    data.finish(conversations, false);

    EXPECT_EQ(written.order,
              (std::vector<std::string>{"sok/stykke-1.js", "sok/stykke-2.js", "sok/samtaler.js"}));
    EXPECT_EQ(
        written.files["sok/stykke-1.js"],
        "palvoSok.stykke(1,\"uten tid – ennå\x1F\\\"sitat\\\" \\\\ C:\\\\mappe\\r\\nlinje\\x09fane"
        "\x1Fskille og merke , linje\\u2028slutt\",[,,1709283600],[0,1,1,3],[2,3600],3);\n");
    EXPECT_EQ(written.files["sok/stykke-2.js"],
              "palvoSok.stykke(2,\"\x1E"
              "Blåbær.jpg\x1F\xC3\xB8"
              "delagt \xEF\xBF\xBD byte\x1F"
              "eldre\",[1709287200,0,-7200],[0,1,4,1,0,2,5,1,1,1,1,1],"
              "[0,7200,2,3600],3);\n");
    EXPECT_EQ(written.files["sok/samtaler.js"],
              "palvoSok.samtaler({\"utc\":false,\"stykker\":2,\"samtaler\":["
              "[\"Kari \\\"K\\\" Nordmann\",\"samtaler/Kari%20%22K%22%20Nordmann%20%281%29%20/\"],"
              "[\"Ærlig & Co\",\"samtaler/%282%29%20%C3%86rlig%20%26%20Co/\"]]});\n");
}

TEST(ArchiveSearchData, anArchiveWithoutEntriesHasOnlyTheRegister) {
    Written written;
    ArchiveSearchData data(written.writer());
    data.beginConversation();
    data.beginPart(0, 1, 1);
    data.finish({{"Tom", "1", "Tom (1) ", 1, 0, 0, {}, {}}}, true);

    EXPECT_EQ(written.order, std::vector<std::string>{"sok/samtaler.js"});
    EXPECT_EQ(written.files["sok/samtaler.js"],
              "palvoSok.samtaler({\"utc\":true,\"stykker\":0,\"samtaler\":["
              "[\"Tom\",\"samtaler/Tom%20%281%29%20/\"]]});\n");
}

} // namespace
} // namespace palvo
