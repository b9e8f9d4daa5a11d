// Makes a large message store for timing the export, shaped like a real history:
//
//   palvo-generate-store --messages N --conversations M --seed S [--shape heavy] OUTDIR
//
// The everyday shape has a few busy contacts and about a fifth of the rows attachments; the
// heavy shape is a heavy user's history: the k-th busiest contact holds a share proportional to
// 1/k, and about half of all rows are attachments.
//
// writes OUTDIR/PalvoKVX.db (an existing store and OUTDIR/Downloaded are replaced) and the files
// of the downloaded attachments at OUTDIR/Downloaded/<ServerId>/<FileName>. The same arguments
// give the same files, byte for byte: every number comes from std::mt19937_64 through integer
// arithmetic of our own (the standard distributions differ between libraries), and rows are
// generated and inserted in a fixed order.
#include "store/Statement.h"
#include "store/Transaction.h"
#include "tests/fixtures/FixtureStore.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

// ---------------------------------------------------------------------------------------------
// Numbers. At most one draw per expression: the order in which operands are evaluated is left
// open, and compilers differ in it.

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    std::uint64_t next() { return engine_(); }

    // 0 <= result < n, for n > 0.
    std::uint64_t below(std::uint64_t n) {
        // Scales the upper 32 bits of a draw to n without dividing: a draw halfway up its range
        // with n = 100 gives 50. The product fits in 64 bits only while n is at most 2^32, hence
        // the other branch.
        if (n <= (std::uint64_t{1} << 32))
            return ((next() >> 32) * n) >> 32;
        // Reached for the heavy shape from 41 contacts on, where the weights sum to more than
        // 2^32. Both branches use one draw, so n does not shift the sequence.
        return next() % n;
    }

    // lo <= result <= hi.
    std::int64_t range(std::int64_t lo, std::int64_t hi) {
        // Both ends count, so range(4, 90) asks for below(87). hi must not be less than lo; where
        // they are equal the result is lo, and a draw is used all the same.
        return lo + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(hi - lo) + 1));
    }

    // percent(40) holds for the draws 0 to 39. Behind a && or || that decides early the draw is
    // not made, which moves every later number, so the order of such conditions matters.
    bool percent(unsigned p) { return below(100) < p; }
    bool permille(unsigned p) { return below(1000) < p; }

    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[below(N)];
    }

    // Index into weights, chosen in proportion to them.
    template <std::size_t N>
    std::size_t weighted(const std::array<unsigned, N>& weights) {
        unsigned total = 0;
        for (unsigned w : weights)
            total += w;
        // Walks down the weights, taking off each one passed. With kGroupSizeWeights and r = 60:
        // 60 - 36 = 24, 24 - 20 = 4, and 4 is less than 13, so the index is 2.
        std::uint64_t r = below(total);
        for (std::size_t i = 0; i < N; ++i) {
            if (r < weights[i])
                return i;
            r -= weights[i];
        }
        // Not reached while the weights sum to more than 0, because r is less than their sum.
        return N - 1;
    }

private:
    std::mt19937_64 engine_;
};

// The lowest digits of the value at a fixed width, filled from the right: hex(0x2f, 4) gives
// "002f", and hex(0xabc, 2) gives "bc", without the upper digit.
std::string hex(std::uint64_t value, int digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xf];
    return text;
}

// A random GUID in the version 4 form: the third block starts with 4 and the fourth with 8, 9, a
// or b. The digits a[12] and b[0] are left out to make room for these two. Each of the three draws
// has its own statement, which fixes their order.
std::string guid(Random& rnd) {
    const std::string a = hex(rnd.next(), 16);
    const std::string b = hex(rnd.next(), 16);
    return a.substr(0, 8) + "-" + a.substr(8, 4) + "-4" + a.substr(13, 3) + "-" +
           hex(8 + (rnd.next() & 3), 1) + b.substr(1, 3) + "-" + b.substr(4, 12);
}

// ---------------------------------------------------------------------------------------------
// Calendar, all UTC

constexpr std::int64_t kHistoryStart = 1640995200; // 2022-01-01 00:00:00, seconds
// The history spans 1520 days, or 131,328,000 seconds. Windows are laid out in seconds and turned
// into milliseconds where a row or contact gets its time.
constexpr std::int64_t kHistoryEnd = 1772323200;   // 2026-03-01 00:00:00
constexpr std::int64_t kDay = 86400;

// Month and day count from 1, as they are written in file names.
struct DateTime {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
};

// Calendar date from a count of days, with years that begin on 1 March so that the leap day comes
// last and the month lengths follow one formula. The time must not be negative, since the
// divisions round toward zero.
DateTime utc(std::int64_t milliseconds) {
    const std::int64_t seconds = milliseconds / 1000;
    // 719468 is the number of days from 1 March of year 0 to 1 January 1970, and 146097 the days
    // in 400 years, after which the calendar repeats.
    std::int64_t z = seconds / kDay + 719468;
    const std::int64_t era = z / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. Without this, late days of a long cycle
    // would fall into the following year.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months from March as 0: 153 days make five months of 31, 30, 31, 30 and 31 days, so mp 10
    // and 11 are January and February.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t secondOfDay = seconds % kDay;
    // January and February belong to the next calendar year, hence the added 1. For 2024-02-29,
    // day 19782: z = 739250, era 5, doe 8765, yoe 23, doy 365, mp 11, which gives month 2, day 365
    // - 337 + 1 = 29 and year 23 + 2000 + 1 = 2024.
    return {static_cast<int>(yoe + era * 400 + (month <= 2)), static_cast<int>(month),
            static_cast<int>(doy - (153 * mp + 2) / 5 + 1),   static_cast<int>(secondOfDay / 3600),
            static_cast<int>(secondOfDay / 60 % 60),          static_cast<int>(secondOfDay % 60)};
}

// Zeros in front up to the width: pad(7, 2) gives "07". A longer number is left whole, not cut.
std::string pad(int value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

// In calendar order, because attachment() looks a name up by the month less one.
constexpr std::array kMonthNames{"januar"sv,    "februar"sv, "mars"sv,     "april"sv,
                                 "mai"sv,       "juni"sv,    "juli"sv,     "august"sv,
                                 "september"sv, "oktober"sv, "november"sv, "desember"sv};

// ---------------------------------------------------------------------------------------------
// Contacts

constexpr std::array kFirstNames{
    "Kari"sv,     "Ola"sv,    "Ingrid"sv,     "Bjørn"sv,    "Åse"sv,    "Håkon"sv,    "Sølvi"sv,
    "Øystein"sv,  "Ståle"sv,  "Kjærsti"sv,    "Marit"sv,    "Lars"sv,   "Silje"sv,    "Jørgen"sv,
    "Tove"sv,     "Sigrid"sv, "Eirik"sv,      "Ragnhild"sv, "Knut"sv,   "Åsmund"sv,   "Hege"sv,
    "Torbjørn"sv, "Liv"sv,    "Morten"sv,     "Synnøve"sv,  "Pål"sv,    "Ingeborg"sv, "Espen"sv,
    "Bodil"sv,    "Geir"sv,   "Anne-Grete"sv, "Trond"sv,    "Vigdis"sv, "Nils"sv,     "Astrid"sv,
    "Jon Ove"sv,  "Gro"sv,    "Ørjan"sv,      "Mette"sv,    "Rune"sv,   "Tuva"sv,     "Sindre"sv,
    "Nora"sv,     "Emil"sv,   "Ådne"sv,       "Hanne"sv};

// pick() draws an index below the length of the list, so a name added, removed or moved changes
// what a given seed produces. The same holds for the other lists.
constexpr std::array kLastNames{
    "Nordmann"sv,  "Hansen"sv,    "Johansen"sv,    "Olsen"sv,   "Larsen"sv,  "Andersen"sv,
    "Pedersen"sv,  "Nilsen"sv,    "Kristiansen"sv, "Jensen"sv,  "Karlsen"sv, "Berg"sv,
    "Haugen"sv,    "Hagen"sv,     "Johannessen"sv, "Eriksen"sv, "Dahl"sv,    "Lie"sv,
    "Sæther"sv,    "Løvås"sv,     "Ødegård"sv,     "Bråten"sv,  "Strøm"sv,   "Sørensen"sv,
    "Bakken"sv,    "Solberg"sv,   "Næss"sv,        "Rønning"sv, "Grønli"sv,  "Kværne"sv,
    "Aasen"sv,     "Hætta"sv,     "Fjær"sv,        "Ås"sv,      "Lunde"sv,   "Moen"sv,
    "Halvorsen"sv, "Bjørnstad"sv, "Sandvær"sv,     "Mæland"sv,  "Øvrebø"sv,  "Våge"sv};

constexpr std::array kCompanies{
    "Nordmann Regnskap AS"sv,      "Fjord & Fjell Eiendom AS"sv, "Bygg & Anlegg Sørlandet AS"sv,
    "Hansen & Sønner AS"sv,        "Trøndelag Rør AS"sv,         "Vestlandsbanken"sv,
    "Lillehammer Møbelfabrikk"sv,  "Nordlys Elektro AS"sv,       "Havbruk Lofoten AS"sv,
    "Grønn Energi Øst AS"sv,       "Kystverftet AS"sv,           "Ås Tannlegesenter"sv,
    "Bryggen Advokatfirma DA"sv,   "Solberg Transport AS"sv,     "Bakeriet på Hjørnet"sv,
    "Sørvis Maskin & Utstyr AS"sv, "Mjøsa Revisjon AS"sv,        "Fjellheim Hotell"sv};

constexpr std::array kMunicipalities{
    "Bærum kommune"sv,     "Tromsø kommune"sv,       "Ås kommune"sv,      "Bodø kommune"sv,
    "Lørenskog kommune"sv, "Sør-Varanger kommune"sv, "Målselv kommune"sv, "Bergen kommune"sv,
    "Trondheim kommune"sv, "Stavanger kommune"sv,    "Ålesund kommune"sv, "Færder kommune"sv,
    "Hå kommune"sv,        "Sørfold kommune"sv};

constexpr std::array kHealthTrusts{
    "Helse Bergen HF"sv,          "Oslo universitetssykehus HF"sv,
    "St. Olavs hospital HF"sv,    "Helse Førde HF"sv,
    "Sørlandet sykehus HF"sv,     "Universitetssykehuset Nord-Norge HF"sv,
    "Helse Stavanger HF"sv,       "Akershus universitetssykehus HF"sv,
    "Helse Møre og Romsdal HF"sv, "Nordlandssykehuset HF"sv,
    "Vestre Viken HF"sv,          "Sykehuset Østfold HF"sv};

// Filled in stages: makeContacts() sets the number, names, organization and weight,
// spreadMessages() the rows, layOutConversation() the times and the archived mark. Rows refer to a
// conversation by its position in the vector, so the vector must not be sorted.
struct Conversation {
    std::string number;
    // The pointers lead into the constant lists or to kNothing, which last as long as the program,
    // so copying a Conversation is harmless to them.
    const std::string_view* firstName = nullptr; // nullptr: NULL in the store
    const std::string_view* lastName = nullptr;
    const std::string_view* organization = nullptr;
    unsigned weight = 1;
    std::uint32_t rows = 0;
    std::int64_t created = 0; // ms: first message, or when the contact was added
    // In milliseconds; the same as created where the conversation has no rows.
    std::int64_t lastActivity = 0;
    bool archived = false;
};

constexpr std::string_view kNothing = ""sv; // an empty text, not NULL

std::string contactNumber(Random& rnd) {
    // Mostly mobile numbers (4 and 9), some landlines.
    static constexpr std::array kLeading{'4', '9', '4', '9', '9', '4', '2', '5', '7', '3'};
    // The country code and eight digits, 11 characters in all. Six of the ten leading digits in
    // the list are 4 or 9, so about 60 percent of the numbers start with one of these.
    std::string number = "+47";
    number += rnd.pick(kLeading);
    for (int i = 0; i < 7; ++i)
        number += static_cast<char>('0' + rnd.below(10));
    return number;
}

enum class Shape { everyday, heavy };

// Makes the same draws for both shapes until the weights are replaced at the end, so one seed and
// count give the same numbers, names and organizations whichever shape is asked for.
std::vector<Conversation> makeContacts(Random& rnd, std::uint32_t count, Shape shape) {
    std::vector<Conversation> contacts(count);
    std::unordered_set<std::string> numbers;
    for (Conversation& contact : contacts) {
        // Draws until the number is new. Six possible first digits and seven free ones make 60
        // million numbers, and main() allows 10 million conversations, so there are free ones left
        // to find.
        do
            contact.number = contactNumber(rnd);
        while (!numbers.insert(contact.number).second);

        // One draw settles both names: 0 to 2 leaves both NULL, 3 and 4 give a first name with an
        // empty last name, and 5 to 99 give both.
        const std::uint64_t names = rnd.below(100);
        if (names >= 3)
            contact.firstName = &rnd.pick(kFirstNames);
        if (names >= 5)
            contact.lastName = &rnd.pick(kLastNames);
        else if (names >= 3)
            contact.lastName = &kNothing;

        // Drawn for the nameless too, though they get a health trust whatever it is. For the
        // others: 8 percent empty, 4 percent NULL, 50 percent companies, 26 percent municipalities
        // and 12 percent health trusts.
        const std::uint64_t organization = rnd.below(100);
        if (names < 3 || organization >= 88) // the nameless ones always have an organization
            contact.organization = &rnd.pick(kHealthTrusts);
        else if (organization < 8)
            contact.organization = &kNothing;
        else if (organization < 12)
            contact.organization = nullptr;
        else if (organization < 62)
            contact.organization = &rnd.pick(kCompanies);
        else
            contact.organization = &rnd.pick(kMunicipalities);

        // A few very busy contacts, some regular ones, most of them quiet.
        const std::uint64_t activity = rnd.below(1000);
        // Of 1000 contacts about 5 are very busy, 50 busy, 245 regular and 700 quiet. A weight
        // means something only against the sum of all weights.
        if (activity < 5)
            contact.weight = static_cast<unsigned>(rnd.range(2000, 6000));
        else if (activity < 55)
            contact.weight = static_cast<unsigned>(rnd.range(200, 1000));
        else if (activity < 300)
            contact.weight = static_cast<unsigned>(rnd.range(20, 100));
        else
            contact.weight = static_cast<unsigned>(rnd.range(1, 5));
    }
    // Overwrites the weights drawn above: rank 1 gets 1,000,000,000, rank 2 gets 500,000,000 and
    // rank 3 gets 333,333,333. The large numerator keeps the shares apart in integers even at rank
    // 10,000,000, where the weight is 100.
    if (shape == Shape::heavy) {
        // The contacts come in random order, so their place in it can be their rank.
        for (std::uint32_t rank = 1; rank <= count; ++rank)
            contacts[rank - 1].weight = std::max(1u, 1'000'000'000u / rank);
    }
    return contacts;
}

// Every conversation gets one row while there are enough, the rest go by weight.
void spreadMessages(Random& rnd, std::vector<Conversation>& contacts, std::uint64_t messages) {
    // Without contacts the weights would sum to 0 and there would be no conversation to count a
    // row in.
    if (contacts.empty())
        return;
    std::uint64_t rest = messages;
    // With fewer messages than contacts all of them go by weight, and some contacts end up with no
    // rows.
    if (messages >= contacts.size()) {
        for (Conversation& contact : contacts)
            contact.rows = 1;
        rest -= contacts.size();
    }
    // Running sums turn a draw into a contact by binary search. Weights 5, 1 and 3 give 5, 6 and
    // 9, and r runs from 0 to 8.
    std::vector<std::uint64_t> cumulative;
    cumulative.reserve(contacts.size());
    std::uint64_t total = 0;
    for (const Conversation& contact : contacts)
        cumulative.push_back(total += contact.weight);
    for (std::uint64_t i = 0; i < rest; ++i) {
        const std::uint64_t r = rnd.below(total);
        // Finds the first sum above r: in that example r = 4 hits contact 0 and r = 5 hits contact
        // 1. With lower_bound r = 5 would also hit contact 0, giving it one chance too many.
        const auto hit = std::upper_bound(cumulative.begin(), cumulative.end(), r);
        ++contacts[static_cast<std::size_t>(hit - cumulative.begin())].rows;
    }
}

// ---------------------------------------------------------------------------------------------
// Timeline: the rows of every conversation in sessions, laid out before any text is made

enum class Kind : std::uint8_t { Text, File, Caption };

// A row before it has any content. All rows are held at once, up to 500 million, so this stays
// small; texts and file names are drawn only when the row is inserted.
struct Row {
    std::int64_t time; // ms
    std::uint32_t conversation;
    std::uint32_t group; // index into the group values plus one; 0: no group
    std::uint8_t direction;
    Kind kind;
};

// Per mille of units that are an attachment group rather than a text, so that about a fifth of
// all rows are files; a heavy history has about half. Groups have 2.9 rows on average.
constexpr unsigned kGroupPermille = 88;
// Of 1000 units, 257 groups of 2.89 rows make about 743 rows, against 743 single text rows. The
// captions within groups take the share of files slightly below half.
constexpr unsigned kHeavyGroupPermille = 257;
// The weight at index i is for a group of i + 1 rows. They add up to 100, so each reads as a
// percentage.
constexpr std::array<unsigned, 8> kGroupSizeWeights{36, 20, 13, 9, 7, 6, 5, 4};

// Plans one conversation from its row count: a window of time, units that fill the count, sessions
// that hold the units, then a time for each row. Appends exactly contact.rows rows to the list
// shared by all conversations, and the groups' GUIDs to theirs.
void layOutConversation(Random& rnd, std::uint32_t index, Conversation& contact, Shape shape,
                        std::vector<Row>& rows, std::vector<std::string>& groups) {
    const std::uint32_t count = contact.rows;
    const std::int64_t span = kHistoryEnd - kHistoryStart;
    std::int64_t length;
    // More than 200 rows, or 40 percent of the rest, get a window of at least two thirds of the
    // history. The others share evenly between up to 540 days and up to 45 days.
    if (count > 200 || rnd.percent(40))
        length = span - rnd.range(0, span / 3);
    else if (rnd.percent(50))
        length = rnd.range(2, 540) * kDay;
    else
        length = rnd.range(1, 45) * kDay;
    // Starting no later than span - length keeps the end of the window within the history. This is
    // not negative, as the longest of the short windows is 540 days of 1520.
    const std::int64_t start = kHistoryStart + rnd.range(0, span - length);
    contact.created = (start - rnd.range(0, 30 * kDay)) * 1000;
    contact.lastActivity = contact.created;
    // Stops here because the code below reads this conversation's first row, which would not
    // exist.
    if (count == 0)
        return;

    // Units: 0 a text row, else an attachment group of that many rows.
    std::vector<std::uint8_t> units;
    for (std::uint32_t placed = 0; placed < count;) {
        std::uint32_t size = 0;
        // The last group is cut to the rows still to place: with 3 left, a drawn size of 8 becomes
        // 3. The row counts therefore add up to the number of messages asked for.
        if (rnd.permille(shape == Shape::heavy ? kHeavyGroupPermille : kGroupPermille))
            size = std::min<std::uint32_t>(
                static_cast<std::uint32_t>(rnd.weighted(kGroupSizeWeights) + 1), count - placed);
        units.push_back(static_cast<std::uint8_t>(size));
        placed += std::max<std::uint32_t>(size, 1);
    }

    // Sessions of a few units each, their starts spread over the conversation's window.
    std::vector<std::size_t> sessionSizes;
    // About 70 percent of the sessions have 1 to 4 units, the others 5 to 14. The last one takes
    // what is left.
    for (std::size_t placed = 0; placed < units.size();) {
        const std::size_t size =
            static_cast<std::size_t>(rnd.percent(70) ? rnd.range(1, 4) : rnd.range(5, 14));
        sessionSizes.push_back(std::min(size, units.size() - placed));
        placed += sessionSizes.back();
    }
    std::vector<std::int64_t> sessionStarts;
    for (std::size_t i = 0; i < sessionSizes.size(); ++i)
        sessionStarts.push_back(start + rnd.range(0, length));
    // In time order, so that the loop below can move forward from one session to the next. The
    // sizes were drawn independently of the starts, so they need no sorting along.
    std::sort(sessionStarts.begin(), sessionStarts.end());

    // Busy conversations answer faster, so that the history stays about inside its window.
    const std::int64_t gapCap =
        std::max<std::int64_t>(5, length / (4 * static_cast<std::int64_t>(count)));
    std::int64_t last = 0;
    std::size_t unit = 0;
    for (std::size_t session = 0; session < sessionSizes.size(); ++session) {
        // From here on times are in milliseconds. Where the previous session ran past this start,
        // the session moves to between 20 seconds and 10 minutes after the last row, which keeps a
        // conversation's times strictly rising.
        std::int64_t time = sessionStarts[session] * 1000 + rnd.range(0, 999);
        if (time <= last)
            time = last + rnd.range(20'000, 600'999);
        std::uint8_t direction = static_cast<std::uint8_t>(rnd.below(2));
        for (std::size_t u = 0; u < sessionSizes[session]; ++u, ++unit) {
            if (u > 0) {
                // Pauses within a session: 55 percent up to a minute and a half, 30 percent up to
                // 15 minutes, the others up to an hour.
                const std::uint64_t kind = rnd.below(100);
                std::int64_t gap = kind < 55   ? rnd.range(4, 90)
                                   : kind < 85 ? rnd.range(90, 900)
                                               : rnd.range(900, 3600);
                // The cap holds a busy conversation together: 10,000 rows in 30 days give
                // 2,592,000 / 40,000 = 64 seconds, so a drawn pause of 900 seconds becomes 64. The
                // cap does not go below 5 seconds.
                time = last + std::min(gap, gapCap) * 1000 + rnd.range(0, 999);
                // Slightly more often than not the other side writes next. The change comes
                // between units, so all rows of one attachment group share a direction.
                if (rnd.percent(55))
                    direction ^= 1;
            }
            const std::uint8_t size = units[unit];
            if (size == 0) {
                rows.push_back({time, index, 0, direction, Kind::Text});
                last = time;
                continue;
            }
            groups.push_back(guid(rnd));
            // The size after the push is the index plus one, which leaves 0 free to mean no group.
            const auto group = static_cast<std::uint32_t>(groups.size());
            // A quarter of the groups with two rows or more have a caption, at the front or the
            // end with equal chance. It takes the place of a file, so the size of the group
            // stands.
            int caption = -1; // position of a text row in the group, if any
            if (size >= 2 && rnd.percent(25))
                caption = rnd.percent(50) ? 0 : size - 1;
            for (int r = 0; r < size; ++r) {
                // Files of one group follow each other within 0.1 to 1.2 seconds, and no two of
                // them share a time.
                if (r > 0)
                    time += rnd.range(100, 1200);
                rows.push_back(
                    {time, index, group, direction, r == caption ? Kind::Caption : Kind::File});
            }
            last = time;
        }
    }
    // This conversation's rows are the last count in the list, so this index is its first row.
    contact.created = std::min(contact.created, rows[rows.size() - count].time);
    contact.lastActivity = last;
    // Only conversations silent since before 2024 can be archived, and about 30 percent of these
    // are. The 730 days reach exactly to 2024-01-01, as 2022 and 2023 are not leap years.
    contact.archived = last < (kHistoryStart + 2 * 365 * kDay) * 1000 && rnd.percent(30);
}

// ---------------------------------------------------------------------------------------------
// Texts

constexpr std::array kOpeners{
    "Hei!"sv,   "Hei igjen."sv, "God morgen."sv, "Takk for sist!"sv,
    "Hallo!"sv, "Heisann."sv,   "God kveld."sv,  "Hei, det gjelder saken vår."sv};

constexpr std::array kShortReplies{"Ok"sv,       "Ja"sv,          "Nei"sv,
                                   "Takk!"sv,    "Flott!"sv,      "Fint"sv,
                                   "Skal bli"sv, "Ja, takk."sv,   "Nei takk"sv,
                                   "Ring meg"sv, "Supert!"sv,     "Ok, da sier vi det."sv,
                                   "Mottatt."sv, "Jeg er enig"sv, "Takk for info"sv};

constexpr std::array kSubjects{"Jeg"sv,
                               "Vi"sv,
                               "Du"sv,
                               "Dere"sv,
                               "Legen"sv,
                               "Saksbehandleren"sv,
                               "Regnskapsføreren"sv,
                               "Styret"sv,
                               "Kommunen"sv,
                               "Sjefen"sv,
                               "Naboen"sv,
                               "Barna"sv,
                               "Håndverkeren"sv,
                               "Sykepleieren"sv,
                               "Rørleggeren"sv};

constexpr std::array kVerbs{"sender"sv,     "har fått"sv,    "ser på"sv,      "trenger"sv,
                            "må signere"sv, "skal levere"sv, "har glemt"sv,   "kan hente"sv,
                            "ringer om"sv,  "sjekker"sv,     "har bestilt"sv, "venter på"sv,
                            "godkjenner"sv, "følger opp"sv,  "har lest"sv,    "skal gå gjennom"sv};

// The length of a phrase matters as well as its place: messageText() adds sentences until it has
// enough bytes, so a longer phrase can change how many draws follow and with them the rest of the
// store.
constexpr std::array kObjects{"fakturaen"sv,
                              "kontrakten"sv,
                              "møtereferatet"sv,
                              "timelisten"sv,
                              "søknaden"sv,
                              "nøklene til hytta"sv,
                              "rapporten for tredje kvartal"sv,
                              "reguleringsplanen"sv,
                              "svaret fra banken"sv,
                              "timeavtalen"sv,
                              "resepten"sv,
                              "byggesøknaden"sv,
                              "tilbudet fra rørleggeren"sv,
                              "pakken fra Posten"sv,
                              "årsoppgjøret"sv,
                              "strømregningen"sv,
                              "vaktlisten"sv,
                              "legeerklæringen"sv,
                              "kvitteringene"sv,
                              "prøvesvarene"sv,
                              "tegningene av tilbygget"sv};

// The phrases bring their own space in front, so sentence() adds none and a sentence without a
// time ends directly in its mark.
constexpr std::array kTimes{""sv,
                            " i dag"sv,
                            " i morgen"sv,
                            " på fredag"sv,
                            " neste uke"sv,
                            " før helgen"sv,
                            " i kveld"sv,
                            " etter lunsj"sv,
                            " innen 15. mars"sv,
                            " så snart som mulig"sv,
                            " i løpet av dagen"sv,
                            " på mandag kl. 09.00"sv,
                            " senest torsdag"sv,
                            " etter påske"sv};

constexpr std::array kSentences{
    "Kan du ringe meg når du har tid?"sv,
    "Det går helt fint."sv,
    "Tusen takk for hjelpen!"sv,
    "Jeg er på vei, er der om ti minutter."sv,
    "Husk at møtet er flyttet til rom 3.14."sv,
    "Ha en fin helg!"sv,
    "Beklager sent svar."sv,
    "Vi snakkes i morgen."sv,
    "Er det greit for deg?"sv,
    "Jeg har lagt ved det du ba om."sv,
    "Gi beskjed hvis noe er uklart."sv,
    "Kjøreturen over fjellet tok lengre tid enn ventet på grunn av snøvær."sv,
    "Kan vi flytte timen til etter påske?"sv,
    "Prøvesvarene er klare, ta kontakt med fastlegen."sv,
    "Husk å ta med legitimasjon."sv,
    "Vær så snill og bekreft mottak."sv,
    "Ønsker dere en god jul og et godt nytt år!"sv,
    "Sjekk e-posten din, jeg sendte den i går."sv,
    "Blir det ferje eller bro?"sv,
    "Høres bra ut!"sv,
    "Parkeringen bak bygget er stengt på grunn av asfaltering."sv,
    "Fristen for å klage på vedtaket er tre uker."sv,
    "Jeg står på venteliste, men håper å få svar før sommeren."sv,
    "Været i Tromsø er helt utrolig i dag, sol og minus to."sv};

// Texts with characters that a page must escape.
constexpr std::array kMarkupSentences{
    "Prisen er < 5 000 kr & inkl. mva."sv,
    "Merk dokumentet med \"KONFIDENSIELT\"."sv,
    "Se <vedlegg 2> for detaljer."sv,
    "Holm & Sønn AS har sendt tilbud."sv,
    "Skriv \"ja\" hvis du er enig."sv,
    "Beløpet må være > 0 før du sender."sv,
    "A&O er at vi holder fristen."sv,
    "Bruk <b>fet</b> skrift i overskriften."sv,
    "R&D-avdelingen ringer deg."sv,
    "Temperaturen var < -20 grader i natt, så \"vinter\" er et mildt ord."sv};

constexpr std::array kSignOffs{"Mvh"sv, "Hilsen"sv, "Vennlig hilsen"sv, "Med vennlig hilsen"sv};

constexpr std::array kCaptions{"Her er bildene fra befaringen."sv,
                               "Se vedlagt."sv,
                               "Dokumentene du ba om."sv,
                               "Kvitteringene fra turen & hotellet."sv,
                               "Oppdatert versjon, se side 3."sv,
                               "Bilder fra hytta i helgen!"sv,
                               "Signert kontrakt."sv,
                               "Til orientering."sv};

// About 1.5 percent of the sentences hold markup characters, 34 percent are ready-made, and the
// remaining 64 percent are put together from subject, verb, object and time.
std::string sentence(Random& rnd) {
    if (rnd.permille(15))
        return std::string(rnd.pick(kMarkupSentences));
    if (rnd.percent(35))
        return std::string(rnd.pick(kSentences));
    // Each part is drawn in a statement of its own. Joined in one expression with +, the draws
    // could come in a different order under another compiler.
    std::string text(rnd.pick(kSubjects));
    text += ' ';
    text += rnd.pick(kVerbs);
    text += ' ';
    text += rnd.pick(kObjects);
    text += rnd.pick(kTimes);
    // The full stop is listed three times to make it three of five.
    static constexpr std::array kEnds{'.', '.', '.', '!', '?'};
    text += rnd.pick(kEnds);
    return text;
}

std::string messageText(Random& rnd) {
    const std::uint64_t kind = rnd.below(100);
    if (kind < 12)
        return std::string(rnd.pick(kShortReplies));
    // Lengths are in bytes, so å, ø and æ count double. The nested range makes shorter texts more
    // common, and its lower end of 40 stays above the 20 that the outer range needs. 70 percent of
    // all texts fall here, 14 percent have a target of 200 to 500 and 4 percent up to 1000.
    const std::size_t target =
        static_cast<std::size_t>(kind < 82   ? rnd.range(20, rnd.range(40, 200))
                                 : kind < 96 ? rnd.range(200, 500)
                                             : rnd.range(500, 1000));
    const bool paragraphs = target > 120 && rnd.percent(35);
    std::string text;
    if (rnd.percent(30)) {
        text = rnd.pick(kOpeners);
        text += paragraphs ? "\n" : " ";
    }
    // The target is a lower bound: the sentence that reaches it is kept whole, so a text can run
    // over by most of a sentence.
    while (text.size() < target) {
        text += sentence(rnd);
        // In a text with paragraphs about a third of the joints are line breaks, half of them with
        // a blank line between.
        if (text.size() < target)
            text += paragraphs && rnd.percent(35) ? (rnd.percent(50) ? "\n\n" : "\n") : " ";
    }
    // The name is any first name from the list, not that of the contact.
    if (rnd.percent(8)) {
        text += "\n";
        text += rnd.pick(kSignOffs);
        text += ' ';
        text += rnd.pick(kFirstNames);
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Attachments

struct Attachment {
    std::string fileName;
    // Points to a string literal, so it stays valid when the Attachment is moved or assigned.
    std::string_view mimeType;
    std::string payload;
};

// Chooses the file name first and takes the type and description from its extension, so the three
// agree. The time is that of the row, so dates within names match when the file was sent.
Attachment attachment(Random& rnd, std::int64_t time) {
    const DateTime t = utc(time);
    const std::string y = std::to_string(t.year);
    const std::string m = pad(t.month, 2);
    const std::string d = pad(t.day, 2);
    const std::string hms = pad(t.hour, 2) + pad(t.minute, 2) + pad(t.second, 2);
    Attachment a;
    std::string_view description;
    // Each value is 5 percent, and labels that share a branch add up: 0 to 2 make the full camera
    // names 15 percent. The default branch takes the value 19.
    switch (rnd.below(20)) {
    case 0:
    case 1:
    case 2:
        a.fileName = "IMG_" + y + m + d + "_" + hms + ".jpg";
        break;
    case 3:
    case 4:
        a.fileName = "IMG_" + y + "_" + m + d + ".jpg";
        break;
    case 5:
        a.fileName = "IMG_" + pad(static_cast<int>(rnd.range(1, 9999)), 4) + ".JPG";
        break;
    case 6:
        // The time has dots between its parts, since Windows allows no colon in a file name.
        a.fileName = "Skjermbilde " + y + "-" + m + "-" + d + " kl. " + pad(t.hour, 2) + "." +
                     pad(t.minute, 2) + "." + pad(t.second, 2) + ".png";
        break;
    case 7:
    case 8:
        a.fileName = "Faktura " + y + "-" + m + ".pdf";
        break;
    case 9:
        a.fileName = "Faktura " + std::to_string(rnd.range(10000, 99999)) + ".pdf";
        break;
    case 10:
        a.fileName =
            rnd.percent(50) ? "Møtereferat.docx" : "Møtereferat " + d + "." + m + "." + y + ".docx";
        break;
    case 11:
        // Months count from 1 and the list from 0.
        a.fileName = "Timeliste " +
                     std::string(kMonthNames[static_cast<std::size_t>(t.month - 1)]) + " " + y +
                     ".xlsx";
        break;
    case 12: {
        static constexpr std::array kDocuments{"Kontrakt – signert.pdf"sv,
                                               "Tilbud Fjord & Fjell.pdf"sv,
                                               "Søknad om permisjon.docx"sv,
                                               "Reguleringsplan_Sørbyen.pdf"sv,
                                               "Epikrise.pdf"sv,
                                               "Henvisning.pdf"sv,
                                               "Innkalling til time.pdf"sv,
                                               "Vedtak om byggetillatelse.pdf"sv};
        a.fileName = rnd.pick(kDocuments);
        break;
    }
    case 13:
        // A report carries the year before the one it is sent in.
        a.fileName = "Årsrapport " + std::to_string(t.year - 1) + ".pdf";
        break;
    case 14:
        a.fileName = "Budsjett " + y + " v" + std::to_string(rnd.range(1, 5)) + ".xlsx";
        break;
    case 15:
        a.fileName = "Lydmelding " + pad(t.hour, 2) + pad(t.minute, 2) + ".m4a";
        break;
    case 16:
        a.fileName = "VID_" + y + m + d + "_" + hms + ".mp4";
        break;
    case 17:
        a.fileName = rnd.percent(50) ? "Kvitteringer.zip" : "Bilder fra hytta.zip";
        break;
    case 18:
        a.fileName = "Notat " + d + "." + m + ".txt";
        break;
    default:
        a.fileName =
            "Scan_" + y + m + d + "_" + pad(static_cast<int>(rnd.range(1, 999)), 3) + ".pdf";
        break;
    }
    const std::string_view name = a.fileName;
    // Searches for the last dot because names such as "Møtereferat 29.02.2024.docx" have several.
    // The view points into a.fileName, which must not change while it is in use.
    const std::string_view extension = name.substr(name.rfind('.') + 1);
    // The comparison heeds case, and the switch above makes names of both spellings.
    if (extension == "jpg" || extension == "JPG") {
        a.mimeType = "image/jpeg";
        description = "Bilde";
    } else if (extension == "png") {
        a.mimeType = "image/png";
        description = "Skjermbilde";
    } else if (extension == "pdf") {
        a.mimeType = "application/pdf";
        description = "PDF-dokument";
    } else if (extension == "docx") {
        a.mimeType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
        description = "Word-dokument";
    } else if (extension == "xlsx") {
        a.mimeType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
        description = "Regneark";
    } else if (extension == "m4a") {
        a.mimeType = "audio/mp4";
        description = "Lydmelding";
    } else if (extension == "mp4") {
        a.mimeType = "video/mp4";
        description = "Video";
    } else if (extension == "zip") {
        a.mimeType = "application/zip";
        description = "Arkiv";
    } else {
        // Only txt is left for this branch. An extension added to the switch needs a branch of its
        // own, or it is stored as plain text.
        a.mimeType = "text/plain";
        description = "Notat";
    }
    a.payload = rnd.percent(60) ? "fil" : std::string(description);
    return a;
}

// The content is plain text whatever the type says: a header that names the file, its server ID
// and time, then sentences. The server ID makes files with the same name differ.
std::string attachmentBytes(Random& rnd, const Attachment& a, const std::string& serverId,
                            std::int64_t time) {
    const DateTime t = utc(time);
    std::string bytes = "Palvo KVX vedlegg\nFilnavn: " + a.fileName +
                        "\nType: " + std::string(a.mimeType) + "\nServerId: " + serverId +
                        "\nMottatt: " + std::to_string(t.year) + "-" + pad(t.month, 2) + "-" +
                        pad(t.day, 2) + " " + pad(t.hour, 2) + ":" + pad(t.minute, 2) + ":" +
                        pad(t.second, 2) + " UTC\n\n";
    const auto target = static_cast<std::size_t>(rnd.range(200, 700));
    // Where the header alone reaches the target, no sentence is added and no further draw is made.
    while (bytes.size() < target)
        bytes += sentence(rnd) + "\n";
    return bytes;
}

// Marks the text as UTF-8. From a plain std::string, Windows would read the bytes in the current
// code page and spoil names such as "Møtereferat.docx".
fs::path utf8Path(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// ---------------------------------------------------------------------------------------------
// Store

void bindTextOrNull(palvo::Statement& statement, int index, const std::string_view* value) {
    // A null pointer becomes NULL, while a pointer to an empty text is bound as text, so the store
    // holds both cases.
    if (value)
        statement.bindText(index, *value);
    else
        statement.bindNull(index);
}

// Filled and checked by main(); generate() relies on its limits.
struct Options {
    std::uint64_t messages = 0;
    std::uint64_t conversations = 0;
    std::uint64_t seed = 0;
    Shape shape = Shape::everyday;
    fs::path folder;
};

struct Totals {
    std::uint64_t attachments = 0;
    std::uint64_t downloaded = 0;
};

// All stages draw from the one generator, so their order is part of the result: contacts, row
// counts, timelines, then contents in the order of insertion. A draw added anywhere changes
// everything after it.
Totals generate(const Options& options) {
    Random rnd(options.seed);
    std::vector<Conversation> contacts =
        makeContacts(rnd, static_cast<std::uint32_t>(options.conversations), options.shape);
    spreadMessages(rnd, contacts, options.messages);

    std::vector<Row> rows;
    // The conversations' row counts add up to this number, so the list does not have to grow.
    rows.reserve(options.messages);
    std::vector<std::string> groups;
    for (std::uint32_t i = 0; i < contacts.size(); ++i)
        layOutConversation(rnd, i, contacts[i], options.shape, rows, groups);
    // The client stores rows as they come: in time order over all conversations.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        // Times within one conversation differ, so time and conversation together leave no ties.
        // std::sort may place equal elements in any order, which would otherwise make the result
        // depend on the library.
        return a.time != b.time ? a.time < b.time : a.conversation < b.conversation;
    });
    // Sorts positions instead of the contacts, because the rows refer to contacts by position.
    // Equal creation times fall back on the position, again to leave no ties.
    std::vector<std::uint32_t> order(contacts.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return contacts[a].created != contacts[b].created
                   ? contacts[a].created < contacts[b].created
                   : a < b;
    });

    const fs::path store = options.folder / "PalvoKVX.db";
    const fs::path downloaded = options.folder / "Downloaded";
    fs::create_directories(options.folder);
    // The side files must go with the database: SQLite could apply a journal or WAL left by an
    // earlier store to the new one.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        fs::remove(fs::path(store.string() + suffix));
    // Folders are named by server ID, so those from a run with another seed would stay beside the
    // new ones.
    fs::remove_all(downloaded);

    palvo::test::FixtureStore db(store);
    // Trades durability for speed: nothing waits for the disk and the rollback journal is in
    // memory. A crash can leave a damaged store, which the next run removes before it starts. The
    // negative cache size is in KiB, here 256 MiB.
    db.run("PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY; PRAGMA cache_size = -262144;");
    // One transaction for all rows, since a commit for each insert would take most of the time.
    palvo::Transaction transaction(db.handle());
    {
        // Waits until all timelines are laid out, because the last activity and the archived mark
        // come from them. The block ends the statement's life before the commit.
        palvo::Statement insert(
            db.handle(), "INSERT INTO ConversationEntities (ContactNumber, ContactFirstName, "
                         "ContactLastName, ContactOrganization, LastActivityUnixTime, "
                         "UnreadCount, IsArchived) VALUES (?, ?, ?, ?, ?, ?, ?)");
        for (std::uint32_t i : order) {
            const Conversation& c = contacts[i];
            insert.bindText(1, c.number);
            bindTextOrNull(insert, 2, c.firstName);
            bindTextOrNull(insert, 3, c.lastName);
            bindTextOrNull(insert, 4, c.organization);
            insert.bindInteger(5, c.lastActivity);
            insert.bindInteger(6, 0);
            insert.bindInteger(7, c.archived ? 1 : 0);
            insert.step();
            // Makes the prepared statement ready for the next row without compiling the SQL again.
            insert.reset();
        }
    }
    Totals totals;
    {
        palvo::Statement insert(db.handle(),
                                "INSERT INTO MessageEntities (MessageGuid, ContactNumber, "
                                "TimeStampUnixTime, Direction, Payload, AttachmentGroup, FileName, "
                                "ServerId, MimeType, DeliveryState, IsRead) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const Row& row : rows) {
            const std::string messageGuid = guid(rnd);
            insert.bindText(1, messageGuid);
            insert.bindText(2, contacts[row.conversation].number);
            insert.bindInteger(3, row.time);
            insert.bindInteger(4, row.direction);
            insert.bindInteger(10, row.direction == 0 ? 3 : 0);
            insert.bindInteger(11, 1);
            // Declared outside the branches so that the bound texts still exist when step() runs,
            // whether or not binding copies them.
            std::string payload;
            Attachment file;
            std::string serverId;
            // Every column is bound anew for every row: a column a row leaves out is NULL.
            if (row.group != 0)
                insert.bindText(6, groups[row.group - 1]);
            else
                insert.bindNull(6);
            if (row.kind == Kind::File) {
                file = attachment(rnd, row.time);
                // 16 hexadecimal digits from one draw, used both in the row and as the folder name
                // of the downloaded file.
                serverId = hex(rnd.next(), 16);
                insert.bindText(5, file.payload);
                insert.bindText(7, file.fileName);
                insert.bindText(8, serverId);
                insert.bindText(9, file.mimeType);
                ++totals.attachments;
                // About a third of the attachments get a file; the others exist only as rows.
                if (rnd.below(3) == 0) {
                    // Only one of the arguments draws numbers, so the order in which they are
                    // evaluated does not matter.
                    palvo::test::writeFile(downloaded / serverId / utf8Path(file.fileName),
                                           attachmentBytes(rnd, file, serverId, row.time));
                    ++totals.downloaded;
                }
            } else {
                payload =
                    row.kind == Kind::Caption ? std::string(rnd.pick(kCaptions)) : messageText(rnd);
                insert.bindText(5, payload);
                // SQLite keeps bound values over a reset, so without these two lines a text row
                // would take the name and server ID of the file row before it.
                insert.bindNull(7);
                insert.bindNull(8);
                insert.bindText(9, "text/plain");
            }
            insert.step();
            insert.reset();
        }
    }
    transaction.commit();
    return totals;
}

// Takes digits only, to the very end: "12x" stops early, "-1" and "" do not parse, and a number
// above 64 bits is an error. After a false result value may have been changed, so callers must not
// use it.
bool parseNumber(std::string_view text, std::uint64_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

constexpr const char* kUsage =
    "usage: palvo-generate-store --messages N --conversations M --seed S [--shape heavy] OUTDIR\n"
    "       palvo-generate-store --help\n";

} // namespace

// Exits with 0 on success or help, 1 where the generation fails and 2 for wrong arguments, which
// are found before any file is touched.
int main(int argc, char** argv) {
    Options options;
    bool haveMessages = false, haveConversations = false, haveSeed = false, haveFolder = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // Points to the number that the option sets, or nowhere if the argument is not such an
        // option. An option given twice keeps its last value.
        std::uint64_t* target = arg == "--messages"        ? &options.messages
                                : arg == "--conversations" ? &options.conversations
                                : arg == "--seed"          ? &options.seed
                                                           : nullptr;
        if (target) {
            if (i + 1 == argc || !parseNumber(argv[i + 1], *target)) {
                std::cerr << "palvo-generate-store: " << arg << " needs a whole number\n" << kUsage;
                return 2;
            }
            (arg == "--messages"        ? haveMessages
             : arg == "--conversations" ? haveConversations
                                        : haveSeed) = true;
            // Steps over the value, which would otherwise be taken for the folder.
            ++i;
        } else if (arg == "--shape" && i + 1 < argc &&
                   (argv[i + 1] == "heavy"sv || argv[i + 1] == "everyday"sv)) {
            // An unknown or absent shape does not get here and ends in the usage text, since
            // "--shape" cannot be a folder either.
            options.shape = argv[++i] == "heavy"sv ? Shape::heavy : Shape::everyday;
        } else if (!arg.starts_with("--") && !haveFolder) {
            options.folder = argv[i];
            haveFolder = true;
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    // Flags rather than a test for 0, because 0 is a valid seed and a valid number of messages.
    if (!haveMessages || !haveConversations || !haveSeed || !haveFolder) {
        std::cerr << kUsage;
        return 2;
    }
    // The limits keep conversation positions, row counts and group numbers within the 32 bits that
    // Row and Conversation give them.
    if (options.conversations > 10'000'000 || options.messages > 500'000'000 ||
        (options.messages > 0 && options.conversations == 0)) {
        std::cerr << "palvo-generate-store: up to 10,000,000 conversations and 500,000,000 "
                     "messages, and messages need at least one conversation\n";
        return 2;
    }
    // Errors from the file system and the store end up here, so a failed run gives a message and a
    // nonzero exit code.
    try {
        const Totals totals = generate(options);
        std::cout << (options.folder / "PalvoKVX.db").string() << ": " << options.messages
                  << " messages, " << options.conversations << " conversations, "
                  << totals.attachments << " attachments, " << totals.downloaded
                  << " downloaded files\n";
    } catch (const std::exception& error) {
        std::cerr << "palvo-generate-store: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
