#include "archive/ArchiveEdition.h"

#include "archive/ArchiveAbout.h"
#include "archive/ArchiveFrame.h"
#include "archive/ArchiveSearchPage.h"
#include "export/Sha256.h"
#include "platform/DownloadedFolder.h"
#include "platform/Error.h"
#include "platform/FileReader.h"
#include "platform/FileSystem.h"
#include "platform/StagedFile.h"
#include "platform/WellFormedUtf8.h"
#include "resources/ArchiveResources.h"
#include "resources/LogoBase64.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <utility>

namespace palvo {

namespace {

constexpr const char* fromPart = "../../";

std::int64_t systemNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The bytes of standard base64 (the logo's, made at build time).
std::string decodedBase64(std::string_view text) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const std::size_t value = alphabet.find(c);
        if (value == std::string_view::npos)
            continue; // the padding
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

// Lines as the archive's files hold them: well-formed UTF-8, each ending in CR LF.
void appendEncoded(std::string& bytes, const PageLines& lines) {
    for (const std::string& line : lines) {
        platform::appendWellFormedUtf8(bytes, line);
        bytes += "\r\n";
    }
}

struct DigestStopped {};

// The digest of the store, read read-only beside the export; a stop ends the reading.
std::string storeDigestOf(const std::string& storeFile, const std::atomic<bool>& stop) {
    Sha256 hash;
    try {
        const int code = platform::readFile(storeFile, [&](std::string_view piece) {
            if (stop.load())
                throw DigestStopped{};
            hash.update(piece);
        });
        if (code)
            return fileErrorText("Cannot read", storeFile, code);
    } catch (const DigestStopped&) {
        return {};
    }
    return hexOf(hash.finish());
}

} // namespace

std::string archiveFolderOf(const std::string& outputPath) {
    return outputPath + platform::pathSeparator + "Palvo-arkiv";
}

ArchiveEdition::ArchiveEdition(std::string dbPath, const std::string& outputPath,
                               ArchiveSettings settings, AttachmentCopies& copies)
    : dbPath_(std::move(dbPath)), folder_(archiveFolderOf(outputPath)),
      settings_(std::move(settings)), copies_(copies),
      search_([this](const std::string& relativePath, std::string_view bytes) {
          writeFile(relativePath, bytes);
      }),
      markup_(settings_.clock, fromPart),
      checksums_(pathOf("sjekksummer.sha256"), [this] { return prepareFolder(); }) {
    if (!settings_.now)
        settings_.now = systemNow;
    settings_.clock.appendTime(madeAt_, settings_.now());
    if (!settings_.storeFile.empty())
        storeDigest_ = std::async(std::launch::async, storeDigestOf, settings_.storeFile,
                                  std::cref(stopDigest_));
}

std::string selectionText(const ArchiveSettings& settings) {
    std::string text;
    if (settings.conversations.empty()) {
        text = "alle samtaler";
    } else {
        text = settings.conversations.size() == 1 ? "samtalen med " : "samtalene med ";
        for (std::size_t at = 0; at < settings.conversations.size(); ++at) {
            if (at > 0)
                text += at + 1 == settings.conversations.size() ? " og " : ", ";
            text += settings.conversations[at];
        }
    }
    if (settings.since && settings.until)
        text += ", fra " + *settings.since + " til og med " + *settings.until;
    else if (settings.since)
        text += ", fra og med " + *settings.since;
    else if (settings.until)
        text += ", til og med " + *settings.until;
    else
        text += ", alle datoer";
    return text;
}

bool ArchiveEdition::exports(const std::string& contactNumber) const {
    if (contactNumber.empty())
        return false;
    return settings_.conversations.empty() ||
           std::find(settings_.conversations.begin(), settings_.conversations.end(),
                     contactNumber) != settings_.conversations.end();
}

std::function<bool(std::int64_t)> ArchiveEdition::blockChoice() const {
    if (!settings_.since && !settings_.until)
        return {};
    return [this](std::int64_t milliseconds) {
        const std::string day = settings_.clock.dateOf(milliseconds);
        return (!settings_.since || day >= *settings_.since) &&
               (!settings_.until || day <= *settings_.until);
    };
}

ArchiveEdition::~ArchiveEdition() {
    stopDigest_.store(true);
}

std::string ArchiveEdition::pathOf(const std::string& relativePath) const {
    std::string path = folder_;
    path += platform::pathSeparator;
    for (const char c : relativePath)
        path += c == '/' ? platform::pathSeparator : c;
    return path;
}

int ArchiveEdition::prepareFolder() {
    const int failure = platform::createFolders(folder_);
    if (!std::exchange(folderPrepared_, true))
        platform::removeStaleStagedFiles(folder_);
    return failure;
}

void ArchiveEdition::beginConversation(const std::string& contactTitle,
                                       const std::string& contactNumber) {
    current_ = ArchivedConversation{};
    current_.title = contactTitle;
    current_.number = contactNumber;
    current_.folder = folderNames_.nameFor(contactTitle, "");
    parts_.clear();
    spool_.reset();
    lines_.clear();
    entryNumber_ = 0;
    search_.beginConversation();
    beginPage();
}

void ArchiveEdition::take(const BlockEntry& entry) {
    switch (entry.kind) {
    case BlockEntry::Kind::open: {
        // A part ends only where a block begins, so that no block is split.
        if (tally_.entries >= settings_.partSize)
            endPart();
        const std::int32_t offset = markup_.openBlock(lines_, entry.direction, entry.milliseconds);
        if (settings_.search)
            search_.blockTime(entry.milliseconds / 1000, offset);
        if (!tally_.first)
            tally_.first = entry.milliseconds;
        tally_.last = entry.milliseconds;
        return;
    }
    case BlockEntry::Kind::text:
    case BlockEntry::Kind::attachment:
        takeEntry(entry);
        return;
    case BlockEntry::Kind::close:
        markup_.closeBlock(lines_);
        return;
    }
}

void ArchiveEdition::takeEntry(const BlockEntry& entry) {
    std::string id = "m";
    id += std::to_string(++entryNumber_);
    ++tally_.entries;
    if (entry.kind == BlockEntry::Kind::text) {
        if (settings_.search)
            search_.textEntry(entry.text);
        markup_.entry(lines_, entry, id);
        return;
    }
    ++tally_.attachments;
    if (settings_.search)
        search_.attachmentEntry(entry.text);
    if (!entry.downloaded) {
        markup_.entry(lines_, entry, id);
        return;
    }
    const CopyLink link = copies_.linkFor(entry.serverId, entry.text);
    const ArchiveMarkup::Copy copy{link.href, platform::fileSize(platform::attachmentPath(
                                                  dbPath_, entry.serverId, entry.text))};
    markup_.entry(lines_, entry, id, &copy);
    linked_.add(lines_, link.copy, entry.text, id);
}

void ArchiveEdition::beginPage() {
    markup_.beginPage();
    tally_ = Tally{};
    search_.beginPart(static_cast<std::int32_t>(conversations_.size()),
                      static_cast<std::int32_t>(parts_.size()) + 1, entryNumber_ + 1);
}

void ArchiveEdition::endPart() {
    markup_.endPage(lines_);
    // The part shows each copy as it ended.
    copies_.finishPage();
    linked_.settle(
        lines_, [this](std::size_t copy) { return copies_.failureOf(copy); },
        [](std::string& line, const LinkedCopies::Link& link, const CopyFailure& failure) {
            ArchiveMarkup::notCopied(line, link.id, link.fileName, failure);
        });
    for (const CopyDigest& copy : copies_.pageDigests())
        checksums_.add(copy.relativePath, copy.digest);
    if (!parts_.empty() && !parts_.back().spooled) {
        Part& previous = parts_.back();
        if (!spool_) {
            prepareFolder();
            spool_ = std::make_unique<platform::ScratchFile>(folder_);
        }
        previous.spoolOffset = spool_->size();
        previous.spoolLength = previous.body.size();
        if (spool_->append(previous.body) != 0)
            throw Error("Stream write error");
        previous.spooled = true;
        std::string().swap(previous.body); // an assignment would keep the buffer
    }
    Part part;
    appendEncoded(part.body, lines_);
    part.entries = tally_.entries;
    part.attachments = tally_.attachments;
    part.first = tally_.first;
    part.last = tally_.last;
    parts_.push_back(std::move(part));
    lines_.clear();
    beginPage();
}

void ArchiveEdition::endConversation() {
    endPart();
    const auto parts = static_cast<std::int32_t>(parts_.size());
    current_.parts = parts;
    for (std::int32_t part = 1; part <= parts; ++part) {
        const Part& content = parts_[static_cast<std::size_t>(part - 1)];
        writePart(part, parts, content);
        current_.entries += content.entries;
        current_.attachments += content.attachments;
        if (!current_.first)
            current_.first = content.first;
        if (content.last)
            current_.last = content.last;
    }
    parts_.clear();
    conversations_.push_back(std::move(current_));
}

void ArchiveEdition::writePart(std::int32_t part, std::int32_t parts, const Part& content) {
    const std::string title = parts == 1
                                  ? current_.title
                                  : current_.title + " \xE2\x80\x93 del " + std::to_string(part) +
                                        " av " + std::to_string(parts);
    PageLines head;
    appendArchiveHead(head, title, fromPart);
    appendArchiveHeader(head, current_.title, "Din samtale med", fromPart);
    std::string& extent = head.add("<p class=\"omfang\">");
    if (parts > 1)
        extent += "Del " + std::to_string(part) + " av " + std::to_string(parts) + ", ";
    if (content.first) {
        extent += dateRangeText(settings_.clock, *content.first, *content.last);
        extent += ", ";
    }
    extent += countText(content.entries - content.attachments, "melding", "meldinger");
    extent += ", ";
    extent += countText(content.attachments, "vedlegg", "vedlegg");
    extent += "</p>";
    std::string& zone = head.add("<p class=\"sone\">Tider: ");
    zone += settings_.clock.zoneLabel();
    zone += "</p>";
    appendPartNavigation(head, part, parts, fromPart, settings_.search);
    head.add("</header>");
    head.add("<main>");

    PageLines foot;
    foot.add("</main>");
    if (parts > 1)
        appendPartNavigation(foot, part, parts, fromPart, settings_.search);
    appendArchiveFooter(foot, madeAt_, settings_.program, fromPart);

    const std::string relative = "samtaler/" + current_.folder + "/" + partFileName(part);
    const std::string conversationFolder = pathOf("samtaler/" + current_.folder);
    PageFileWriter file(
        pathOf(relative),
        [&conversationFolder, part] {
            const int failure = platform::createFolders(conversationFolder);
            if (part == 1)
                platform::removeStaleStagedFiles(conversationFolder);
            return failure;
        },
        PageFileWriter::Encoding::utf8);
    Sha256 hash;
    file.observeBytes([&hash](std::string_view bytes) { hash.update(bytes); });
    file.write(head);
    if (content.spooled) {
        std::string body;
        if (spool_->read(content.spoolOffset, content.spoolLength, body) != 0)
            throw Error("Stream write error");
        file.writeBytes(body);
    } else {
        file.writeBytes(content.body);
    }
    file.finish(foot);
    checksums_.add(relative, hexOf(hash.finish()));
}

void ArchiveEdition::writeFile(const std::string& relativePath, const PageLines& lines) {
    std::string bytes;
    appendEncoded(bytes, lines);
    writeFile(relativePath, bytes);
}

void ArchiveEdition::writeFile(const std::string& relativePath, std::string_view bytes) {
    const std::size_t slash = relativePath.rfind('/');
    PageFileWriter file(
        pathOf(relativePath),
        [this, &relativePath, slash] {
            const int failure = prepareFolder();
            if (failure != 0 || slash == std::string::npos)
                return failure;
            return platform::createFolders(pathOf(relativePath.substr(0, slash)));
        },
        PageFileWriter::Encoding::utf8);
    file.writeBytes(bytes);
    file.finish({});
    Sha256 hash;
    hash.update(bytes);
    checksums_.add(relativePath, hexOf(hash.finish()));
}

void ArchiveEdition::finish() {
    ArchiveDescription description;
    description.madeAt = madeAt_;
    description.program = settings_.program;
    description.storeFile = settings_.storeFile;
    description.storeSize = platform::fileSize(settings_.storeFile);
    description.storeDigest = storeDigest_.valid() ? storeDigest_.get() : std::string();
    description.zone = settings_.clock.zoneLabel();
    description.conversations = static_cast<std::int64_t>(conversations_.size());
    for (const ArchivedConversation& conversation : conversations_) {
        description.messages += conversation.entries - conversation.attachments;
        description.attachments += conversation.attachments;
    }
    const CopyTotals& copies = copies_.totals();
    description.filesCopied = copies.filesCopied;
    description.bytesCopied = copies.bytesCopied;
    description.upToDate = copies.upToDate;
    description.notCopied = copies.failed;
    description.partSize = settings_.partSize;
    description.selection = selectionText(settings_);
    description.search = settings_.search;

    writeFile("stil.css", archiveStyleSheet());
    writeFile("arkiv.js", archiveScript());
    writeFile("logo.png", decodedBase64(logoPngBase64));
    if (settings_.search) {
        search_.finish(conversations_, settings_.clock.utc);
        writeFile("sok.js", archiveSearchScript());
        writeFile("sok.htm", searchPage(madeAt_, settings_.program, settings_.clock.zoneLabel()));
    }
    writeFile("index.htm", overviewPage(conversations_, settings_.clock, madeAt_, settings_.program,
                                        settings_.search));
    writeFile("om-arkivet.htm", aboutPage(description));
    checksums_.finish();
}

} // namespace palvo
